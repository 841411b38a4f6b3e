// The school renamed by somebody else: Home, shown again after another
// screen, shows the new name in its header without the profile being opened
// and without a new sign-in.
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);

QString chipText(ScreenHarness &h) {
    QQuickItem *chip = h.find(QStringLiteral("schoolChip"));
    return chip && chip->isVisible() ? chip->property("text").toString() : QString();
}

} // namespace

class TestHomeSchoolRenamed : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }

    void homeShownAgainShowsTheNewName_data() {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("headmaster, classes") << int(DemoUser::Headmaster) << QStringLiteral("/classes");
        QTest::newRow("teacher, calendar") << int(DemoUser::Teacher) << QStringLiteral("/calendar");
    }
    void homeShownAgainShowsTheNewName() {
        QFETCH(int, user);
        QFETCH(QString, elsewhere);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser(user)));
        QVERIFY(h.go(QStringLiteral("/home")));
        KESTRIN_TRY_COMPARE(chipText(h), QStringLiteral("Sunbird Preschool"));
        QVERIFY(h.go(elsewhere));
        KESTRIN_TRY_COMPARE(h.location(), elsewhere);
        h.settle();

        ScreenHarness::server().store().exec(
            QStringLiteral("UPDATE schools SET name = 'Sunbird Early Learning' WHERE id = ?"), {kSchool});

        QVERIFY(h.go(QStringLiteral("/home")));
        KESTRIN_TRY_COMPARE(chipText(h), QStringLiteral("Sunbird Early Learning"));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestHomeSchoolRenamed)
#include "tst_home_school_renamed.moc"
