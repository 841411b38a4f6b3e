// The class fields of the staff screens show "No specific class" while no
// class is chosen: the edit sheet of a member without a class, and the
// invite form before a class is picked, in the language the user sees.
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kThandiRole = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000b2");

// The visible staff tile showing `name`.
QQuickItem *staffTileOf(ScreenHarness &h, const QString &name) {
    for (QQuickItem *tile : h.findAll(QStringLiteral("staffTile")))
        if (tile->isVisible() && h.showsText(tile, name))
            return tile;
    return nullptr;
}

// The text a visible dropdown field shows.
QString shownIn(ScreenHarness &h, const QString &field) {
    QQuickItem *item = h.find(field);
    if (!item || !item->isVisible())
        return {};
    auto *text = item->findChild<QObject *>(QStringLiteral("dropdownText"));
    return text ? text->property("text").toString() : QString();
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestStaffClassField : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }

    void noClassShowsTheNoClassEntry_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("noClass");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("No specific class");
        QTest::newRow("af") << QStringLiteral("af") << QStringLiteral("Geen spesifieke klas nie");
    }
    void noClassShowsTheNoClassEntry() {
        QFETCH(QString, language);
        QFETCH(QString, noClass);
        // The teacher's membership without a class.
        ScreenHarness::server().store().exec(QStringLiteral("UPDATE user_roles SET class_id = NULL WHERE id = ?"),
                                             {kThandiRole});
        ScreenHarness h({.language = language});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.waitFor(QStringLiteral("staffInviteScreen")));

        // The invite form starts with a class role and no class.
        KESTRIN_TRY_COMPARE(shownIn(h, QStringLiteral("inviteClassField")), noClass);

        QVERIFY(h.click(QStringLiteral("currentStaffTab")));
        QQuickItem *tile = nullptr;
        KESTRIN_TRY_VERIFY((tile = staffTileOf(h, QStringLiteral("Thandi Mokoena"))) != nullptr);
        QVERIFY(h.click(tile));
        QVERIFY(h.waitFor(QStringLiteral("staffClassField")));
        h.settle(300); // the sheet's opening transition
        KESTRIN_TRY_COMPARE(shownIn(h, QStringLiteral("staffClassField")), noClass);
        // Made headmaster and back to teacher: still no class, and it says so.
        QVERIFY(h.click(QStringLiteral("staffRole_headmaster")));
        KESTRIN_TRY_COMPARE(shownIn(h, QStringLiteral("staffClassField")), QString());
        QVERIFY(h.click(QStringLiteral("staffRole_teacher")));
        KESTRIN_TRY_COMPARE(shownIn(h, QStringLiteral("staffClassField")), noClass);
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestStaffClassField)
#include "tst_staff_class_field.moc"
