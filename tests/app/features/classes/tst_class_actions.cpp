// A class's day as the teacher meets it through the real window: a card of
// the class list opens the class; "Log Today" opens its daily log, where
// "All present" stores today's present row for every child of the class.
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QDate>
#include <QSet>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);

QString text(const json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

QList<json> rows(const char *sql, const QVariantList &params = {}) {
    return ScreenHarness::server().store().query(QString::fromLatin1(sql), params);
}

// The children of the class with a present row for today.
QSet<QString> presentToday() {
    QSet<QString> out;
    for (const json &r : rows("SELECT child_id FROM daily_logs WHERE class_id = ? AND log_date = ? AND is_present = 1",
                              {kButterflies, QDate::currentDate().toString(Qt::ISODate)}))
        out << text(r["child_id"]);
    return out;
}

QSet<QString> classChildren() {
    QSet<QString> out;
    for (const json &r : rows("SELECT id FROM children WHERE class_id = ? AND is_active = 1", {kButterflies}))
        out << text(r["id"]);
    return out;
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestClassActions : public QObject {
    Q_OBJECT

private slots:
    // The headmaster sees every class; a tap on the Butterflies' card opens it
    // with its children.
    void openAClass() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/classes")));
        QVERIFY(h.waitFor(QStringLiteral("classListScreen")));
        QVERIFY(h.waitFor(QStringLiteral("classCard-") + kButterflies));
        QVERIFY(h.click(QStringLiteral("classCard-") + kButterflies));
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/classes/") + kButterflies);
        QVERIFY(h.waitFor(QStringLiteral("classDetailScreen")));
        QQuickItem *name = h.waitFor(QStringLiteral("className"));
        QVERIFY(name);
        KESTRIN_TRY_COMPARE(name->property("text").toString(), QStringLiteral("Butterflies"));
        QVERIFY(h.waitFor(QStringLiteral("classChildren")));
        NO_WARNINGS(h);
    }

    // A class page pushed with its own back button (a class opened in the
    // classes branch from elsewhere): the button shows, and goes back to the
    // branch's list.
    void aClassPageGoesBack() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/home")));
        QVERIFY(h.push(QStringLiteral("/classes/") + kButterflies, true));
        QQuickItem *back = h.waitFor(QStringLiteral("classBack"));
        QVERIFY(back);
        KESTRIN_TRY_VERIFY(back->isVisible());
        QVERIFY(h.click(back));
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/classes"));
        // Without it (the class list's own), none.
        QVERIFY(h.push(QStringLiteral("/classes/") + kButterflies));
        QVERIFY(h.waitFor(QStringLiteral("className")));
        QQuickItem *none = h.find(QStringLiteral("classBack"));
        QVERIFY(none && !none->isVisible());
        NO_WARNINGS(h);
    }

    // From the class, "Log Today" and then "All present" (in Afrikaans: "Almal
    // teenwoordig" is what the teacher sees): every child of the class is
    // marked present for today.
    void markAllPresent() {
        const QSet<QString> children = classChildren();
        QVERIFY(!children.isEmpty());
        ScreenHarness::server().store().exec("DELETE FROM daily_logs WHERE class_id = ? AND log_date = ?",
                                             {kButterflies, QDate::currentDate().toString(Qt::ISODate)});
        QVERIFY(presentToday().isEmpty());

        ScreenHarness h({.language = QStringLiteral("af")});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/classes/") + kButterflies));
        QVERIFY(h.click(h.waitFor(QStringLiteral("classLogToday"))));
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/daily-log/") + kButterflies);
        QQuickItem *all = h.waitFor(QStringLiteral("allPresent"));
        QVERIFY(all);
        QCOMPARE(all->property("text").toString(), QStringLiteral("Almal teenwoordig"));
        h.clearRequests();
        QVERIFY(h.click(all));
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("daily_logs")).isEmpty());
        KESTRIN_TRY_COMPARE(presentToday(), classChildren());
        // The "Present" counter follows: all of the class.
        QQuickItem *present = h.waitFor(QStringLiteral("stat_present"));
        QVERIFY(present);
        const QString everyone = QStringLiteral("%1/%1").arg(classChildren().size());
        KESTRIN_TRY_VERIFY(h.showsText(present, everyone));
        for (const json &r : rows("SELECT * FROM daily_logs WHERE class_id = ? AND log_date = ?",
                                  {kButterflies, QDate::currentDate().toString(Qt::ISODate)}))
            QVERIFY2(!text(r["arrival_time"]).isEmpty(), r.dump().c_str());
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestClassActions)
#include "tst_class_actions.moc"
