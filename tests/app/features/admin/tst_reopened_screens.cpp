// Administration screens opened again show the school as it is now: what
// another user changed at the backend since a screen was last open appears
// when it is opened again (the rows held show at once, then the backend's).
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const char *const kSchool = standin::StandinServer::kDemoSchoolId;
const char *const kButterflies = standin::StandinServer::kDemoClassId;

QString text(const json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

QString newestAuditId() {
    const auto rows = ScreenHarness::server().store().query(
        QStringLiteral("SELECT id FROM audit_log WHERE school_id = ? ORDER BY rowid DESC LIMIT 1"),
        {QString::fromLatin1(kSchool)});
    return rows.isEmpty() ? QString() : text(rows.first()["id"]);
}

int visibleCount(ScreenHarness &h, const QString &name) {
    int n = 0;
    for (QQuickItem *item : h.findAll(name))
        if (item->isVisible())
            ++n;
    return n;
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestReopenedScreens : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }

    // A child enrolled by somebody else while the list was closed is listed
    // when the list is opened again.
    void manageChildrenShowsChildrenAddedElsewhere() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/children")));
        QVERIFY(h.waitFor(QStringLiteral("manageChildrenScreen")));
        QQuickItem *count = h.waitFor(QStringLiteral("childCount"));
        QVERIFY(count);
        KESTRIN_TRY_COMPARE(count->property("text").toString(), QStringLiteral("14 children"));
        QVERIFY(h.back());
        KESTRIN_TRY_VERIFY(h.location() != QStringLiteral("/admin/children"));
        h.settle();

        ScreenHarness::server().store().insertRow(
            QStringLiteral("children"), json{{"school_id", kSchool},
                                             {"class_id", kButterflies},
                                             {"first_name", "Ayanda"},
                                             {"last_name", "Mokoena"},
                                             {"date_of_birth", "2023-03-03"}});

        QVERIFY(h.push(QStringLiteral("/admin/children")));
        count = h.waitFor(QStringLiteral("childCount"));
        QVERIFY(count);
        KESTRIN_TRY_COMPARE(count->property("text").toString(), QStringLiteral("15 children"));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Ayanda Mokoena")));
        NO_WARNINGS(h);
    }

    // A change made after the log was first read appears when it is opened again.
    void auditLogShowsLaterChanges() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/audit")));
        QVERIFY(h.waitFor(QStringLiteral("auditLogScreen")));
        QVERIFY(h.waitFor(QStringLiteral("auditTile_") + newestAuditId()));
        const int before = visibleCount(h, QStringLiteral("auditTile_") + newestAuditId());
        QCOMPARE(before, 1);
        QVERIFY(h.back());
        KESTRIN_TRY_VERIFY(h.location() != QStringLiteral("/admin/audit"));
        h.settle();

        ScreenHarness::server().store().insertRow(
            QStringLiteral("classes"), json{{"school_id", kSchool}, {"name", "Dolphins"}, {"color", "#7A9CC6"}});
        const QString added = newestAuditId();
        QVERIFY(!added.isEmpty());

        QVERIFY(h.push(QStringLiteral("/admin/audit")));
        QVERIFY(h.waitFor(QStringLiteral("auditLogScreen")));
        QVERIFY(h.waitFor(QStringLiteral("auditTile_") + added));
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestReopenedScreens)
#include "tst_reopened_screens.moc"
