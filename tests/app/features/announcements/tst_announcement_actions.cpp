// Announcements as the teacher sends one through the real window: "New"
// opens the form, the title and message are typed, urgent is switched on
// and "Send" stores one announcement for the teacher's class, sent now, and
// brings the list back showing it.
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

QString text(const json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

} // namespace

class TestAnnouncementActions : public QObject {
    Q_OBJECT

private slots:
    void sendAnnouncement_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Pyjama day on Friday");
        QTest::newRow("af") << QStringLiteral("af") << QStringLiteral("Slaapklere-dag op Vrydag");
    }
    void sendAnnouncement() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        ScreenHarness h({.language = language});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        QVERIFY(h.waitFor(QStringLiteral("announcementsScreen")));
        QVERIFY(h.waitFor(QStringLiteral("newAnnouncement")));
        QVERIFY(h.click(QStringLiteral("newAnnouncement")));
        QVERIFY(h.waitFor(QStringLiteral("createAnnouncementScreen")));
        // A teacher's notice goes to the teacher's class only, as the form says.
        QVERIFY(h.waitFor(QStringLiteral("classNotice")));
        if (language == QLatin1String("af"))
            QVERIFY(!h.showsText(QStringLiteral("Class Notice")));
        else
            QVERIFY(h.showsText(QStringLiteral("Class Notice")));
        QVERIFY(h.typeInto(QStringLiteral("titleField"), title));
        QVERIFY(h.typeInto(QStringLiteral("messageField"), QStringLiteral("Children may come in their pyjamas.")));
        QVERIFY(h.scrollTo(QStringLiteral("urgentSwitch")));
        QVERIFY(h.click(QStringLiteral("urgentSwitch")));
        h.clearRequests();
        QVERIFY(h.scrollTo(QStringLiteral("sendAnnouncement")));
        QVERIFY(h.click(QStringLiteral("sendAnnouncement")));

        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("announcements")).isEmpty());
        QList<json> rows;
        KESTRIN_TRY_VERIFY(
            !(rows = ScreenHarness::server().store().query("SELECT * FROM announcements WHERE title = ?", {title}))
                 .isEmpty());
        QCOMPARE(rows.size(), 1);
        const json &row = rows.first();
        QCOMPARE(text(row["body"]), QStringLiteral("Children may come in their pyjamas."));
        QCOMPARE(text(row["class_id"]), QString::fromLatin1(standin::StandinServer::kDemoClassId));
        QCOMPARE(text(row["created_by"]), demoUserId(DemoUser::Teacher));
        QVERIFY2(row["is_urgent"] == 1 || row["is_urgent"] == true, row.dump().c_str());
        QVERIFY2(!text(row["sent_at"]).isEmpty(), row.dump().c_str());

        // Sent, the form closes onto the list, which shows the new notice.
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("createAnnouncementScreen")) == nullptr ||
                           !h.find(QStringLiteral("createAnnouncementScreen"))->isVisible());
        KESTRIN_TRY_VERIFY(h.showsText(title));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestAnnouncementActions)
#include "tst_announcement_actions.moc"
