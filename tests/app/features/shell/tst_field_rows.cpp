// Fields side by side keep equal, fixed shares of their row: thirty
// characters typed into one neither widen it nor shrink its neighbour, in
// every form of the app that sets two fields next to each other.
#include "screen_harness.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

#include <functional>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Ids spliced into the /child/ and /families/ locations below; each must name a row the server
// holds, or the form never opens.
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kKhumaloFamily = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");

// One form with two fields in a row. `open` runs after any sign-in and must leave the form on
// screen. Its steps are joined with &&, so the first that fails skips the rest and fails the row.
struct PairCase {
    std::optional<DemoUser> user; // none: signed out
    std::function<bool(ScreenHarness &)> open;
    QString left, right;
    QString typed; // into the left field
};

// Where the field lies in the window.
QRectF placeOf(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// Layout may split a row into fractions of a pixel: 300.0 and 300.5 count as equal, 300 and 301 do
// not.
bool sameWidth(const QRectF &a, const QRectF &b) { return qAbs(a.width() - b.width()) < 1; }

} // namespace

// Lets a test data column carry a PairCase. The macro specialises a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(PairCase)

class TestFieldRows : public QObject {
    Q_OBJECT

private slots:
    // Runs once, after the last row. No row presses a save button, so none relies on what another
    // typed.
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    void pairedFieldsKeepTheirShares_data() {
        QTest::addColumn<PairCase>("c");
        // The literal has 32 characters (three tens and two spaces); left(30) cuts it to end in
        // "Uvwxyzab".
        const QString thirty = QStringLiteral("Abcdefghij Klmnopqrst Uvwxyzabcd").left(30);
        QTest::newRow("sign-up name") << PairCase{
            std::nullopt,
            [](ScreenHarness &h) {
                // With no user there is no sign-in to wait for, so the first screen gets time to
                // settle before its button is clicked.
                h.settle(300);
                return h.click(QStringLiteral("signUpButton")) && h.waitFor(QStringLiteral("signUpScreen"));
            },
            QStringLiteral("firstNameField"), QStringLiteral("surnameField"), thirty};
        QTest::newRow("parent name") << PairCase{
            DemoUser::Owner,
            [](ScreenHarness &h) {
                return h.push(QStringLiteral("/families/") + kKhumaloFamily) &&
                       h.click(h.scrollTo(QStringLiteral("parentsSectionAction"))) &&
                       h.waitFor(QStringLiteral("parentFirstName"));
            },
            QStringLiteral("parentFirstName"), QStringLiteral("parentLastName"), thirty};
        QTest::newRow("class age group and capacity") << PairCase{
            DemoUser::Headmaster,
            [](ScreenHarness &h) {
                return h.push(QStringLiteral("/admin/classes")) && h.click(h.waitFor(QStringLiteral("addClassButton"))) &&
                       h.waitFor(QStringLiteral("ageGroupField"));
            },
            QStringLiteral("ageGroupField"), QStringLiteral("capacityField"), thirty};
        QTest::newRow("child name") << PairCase{
            DemoUser::Headmaster,
            [](ScreenHarness &h) {
                return h.push(QStringLiteral("/child/") + kAmahle) && h.click(h.waitFor(QStringLiteral("editChild"))) &&
                       h.waitFor(QStringLiteral("lastNameField"));
            },
            QStringLiteral("firstNameField"), QStringLiteral("lastNameField"), thirty};
        // Typed here are digits and spaces, as suits a phone number, still 30 characters: 12 + 1 +
        // 12 + 1 + 4.
        QTest::newRow("school phone and e-mail") << PairCase{
            DemoUser::Headmaster,
            [](ScreenHarness &h) {
                return h.push(QStringLiteral("/admin/school-settings")) &&
                       h.click(h.waitFor(QStringLiteral("editSchoolButton"))) &&
                       h.waitFor(QStringLiteral("schoolEmailField"));
            },
            QStringLiteral("schoolPhoneField"), QStringLiteral("schoolEmailField"),
            QStringLiteral("012 345 6789 012 345 6789 0123")};
    }

    void pairedFieldsKeepTheirShares() {
        QFETCH(PairCase, c);
        // Guards the data: a shorter text might fit the field and prove nothing.
        QCOMPARE(int(c.typed.size()), 30);
        ScreenHarness h;
        if (c.user)
            QVERIFY(h.signInQuickly(*c.user));
        QVERIFY(c.open(h));
        h.settle(300); // a sheet's opening transition
        // `open` waited for one field at most, so both are looked up here; the same two items are
        // measured again after typing.
        QQuickItem *left = h.waitFor(c.left);
        QQuickItem *right = h.waitFor(c.right);
        QVERIFY(left && right);
        const QRectF leftBefore = placeOf(left), rightBefore = placeOf(right);
        QVERIFY2(sameWidth(leftBefore, rightBefore),
                 qPrintable(QStringLiteral("%1 and %2 wide").arg(leftBefore.width()).arg(rightBefore.width())));
        QVERIFY(qAbs(leftBefore.top() - rightBefore.top()) < 1); // side by side
        // With level tops, this rules out stacked or overlapping fields: a left field from 0 to
        // 300 passes beside one starting at 316.
        QVERIFY(leftBefore.right() <= rightBefore.left());

        QVERIFY(h.typeInto(left, c.typed));
        // Gives the layout time to react; measured at once, a field about to widen could still
        // show its old size.
        h.settle(100);
        const QRectF leftAfter = placeOf(left), rightAfter = placeOf(right);
        QVERIFY2(sameWidth(leftAfter, rightAfter),
                 qPrintable(QStringLiteral("%1 and %2 wide after typing").arg(leftAfter.width()).arg(rightAfter.width())));
        // Equal widths alone would pass if both fields grew or moved together, so each whole
        // rectangle is held against its own earlier one.
        QCOMPARE(leftAfter, leftBefore);
        QCOMPARE(rightAfter, rightBefore);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestFieldRows)
#include "tst_field_rows.moc"
