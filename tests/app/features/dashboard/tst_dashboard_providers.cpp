// The dashboard's counters over the stand-in with the demo school: whose
// figures each asks for (the school, or the class of class-scoped staff), on
// the wire; nothing asked without a school; and the billing summary that the
// dashboard shares with the billing hub.
#include "../auth/auth_fixture.h"

#include "features/billing/billing_providers.h"
#include "features/dashboard/dashboard_providers.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using ::testing::AuthFixture;
using ::testing::await;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kTeacherId = QString::fromLatin1(standin::StandinServer::kDemoTeacherId);

enum class Who { Teacher, TeacherWithoutClass, Headmaster, Owner };

// The settled value of an asynchronous provider, watched while it loads.
template<class P>
typename P::ValueType settled(ProviderContainer &c, const P &provider) {
    Subscription watching = c.listen(provider, [](const auto *, const auto &) {});
    return await(c.future(provider));
}

// The one counter named, read to its value; the attendance as its total.
int measure(ProviderContainer &c, const QString &which) {
    if (which == "children")
        return settled(c, dashboardChildrenCountProvider);
    if (which == "incidents")
        return settled(c, dashboardIncidentCountProvider);
    if (which == "unread")
        return settled(c, dashboardUnreadProvider);
    return settled(c, dashboardAttendanceProvider).total;
}

// The REST requests to `table`, and their raw queries.
QStringList queriesTo(const AuthFixture &f, const QString &table) {
    QStringList out;
    for (const auto &r : f.requests(QStringLiteral("/rest/v1/") + table))
        if (r.path == QStringLiteral("/rest/v1/") + table)
            out << QUrl::fromPercentEncoding(r.query.toUtf8());
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Who)

class TestDashboardProviders : public QObject {
    Q_OBJECT

private slots:
    // Class-scoped staff count their class, everyone else the school; the
    // unread count is always the school's, whatever the role.
    void scopeByRole_data() {
        QTest::addColumn<Who>("who");
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("classScoped");
        const struct {
            const char *which;
            const char *table;
        } counters[] = {{"children", "children"}, {"incidents", "incidents"}, {"attendance", "daily_logs"},
                        {"unread", "message_threads"}};
        for (const auto &c : counters) {
            const bool unread = QLatin1String(c.which) == QLatin1String("unread");
            QTest::addRow("%s, teacher", c.which) << Who::Teacher << c.which << c.table << !unread;
            QTest::addRow("%s, teacher without a class", c.which)
                << Who::TeacherWithoutClass << c.which << c.table << false;
            QTest::addRow("%s, headmaster", c.which) << Who::Headmaster << c.which << c.table << false;
            QTest::addRow("%s, owner", c.which) << Who::Owner << c.which << c.table << false;
        }
    }
    void scopeByRole() {
        QFETCH(Who, who);
        QFETCH(QString, which);
        QFETCH(QString, table);
        QFETCH(bool, classScoped);
        AuthFixture f;
        if (who == Who::TeacherWithoutClass)
            f.server.store().exec("UPDATE user_roles SET class_id = NULL WHERE user_id = ?", {kTeacherId});
        f.signIn(who == Who::Headmaster ? ::testing::kHeadmaster
                 : who == Who::Owner    ? QStringLiteral("owner@demo.kestrin.test")
                                        : ::testing::kTeacher);
        f.server.clearRequests();
        const int got = measure(*f.container, which);

        const QStringList queries = queriesTo(f, table);
        QVERIFY2(!queries.isEmpty(), qPrintable(table));
        const QString query = queries.first();
        QVERIFY2(query.contains(QStringLiteral("school_id=eq.") + kSchool), qPrintable(query));
        QCOMPARE(query.contains(QStringLiteral("class_id=eq.")), classScoped);
        if (classScoped)
            QVERIFY2(query.contains(QStringLiteral("class_id=eq.") + kButterflies), qPrintable(query));

        // The figure is what the stand-in holds for that scope.
        if (which == "children") {
            const QString sql = classScoped
                                    ? QStringLiteral("SELECT count(*) AS n FROM children WHERE school_id = ? AND "
                                                     "is_active = 1 AND class_id = ?")
                                    : QStringLiteral("SELECT count(*) AS n FROM children WHERE school_id = ? AND is_active = 1");
            QVariantList args{kSchool};
            if (classScoped)
                args << kButterflies;
            const auto rows = f.server.store().query(sql, args);
            QCOMPARE(got, int(rows.first().begin()->get<qint64>()));
        } else {
            QVERIFY2(got > 0, qPrintable(QString::number(got)));
        }
    }

    // No user, or a user without a school role: zero, and nothing asked.
    void nothingWithoutASchool_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("signedIn");
        for (const char *which : {"children", "incidents", "unread", "attendance"}) {
            QTest::addRow("%s, nobody", which) << which << false;
            QTest::addRow("%s, without a role", which) << which << true;
        }
    }
    void nothingWithoutASchool() {
        QFETCH(QString, which);
        QFETCH(bool, signedIn);
        AuthFixture f;
        if (signedIn)
            f.signIn(::testing::kWaiting);
        f.server.clearRequests();
        QCOMPARE(measure(*f.container, which), 0);
        // Only the user's own profile and roles are read, no figure.
        for (const auto &r : f.requests(QStringLiteral("/rest/")))
            QVERIFY2(r.path == QStringLiteral("/rest/v1/user_profiles") || r.path == QStringLiteral("/rest/v1/user_roles"),
                     qPrintable(r.path));
        if (!signedIn)
            QCOMPARE(f.requests(QStringLiteral("/rest/")).size(), 0);
        if (which == "attendance")
            QCOMPARE(settled(*f.container, dashboardAttendanceProvider), AttendanceSummary::kZero);
    }

    // Offline: the figures last read; with none kept, the backend's error
    // (a figure that was never read is not 0).
    void offlineKeepsTheLastFigures() {
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        QCOMPARE(settled(*f.container, currentUserProvider).has_value(), true);
        const int children = settled(*f.container, dashboardChildrenCountProvider);
        const int incidents = settled(*f.container, dashboardIncidentCountProvider);
        const int unread = settled(*f.container, dashboardUnreadProvider);
        const AttendanceSummary attendance = settled(*f.container, dashboardAttendanceProvider);
        QVERIFY(children > 0);
        f.server.stop();
        f.container->invalidate(dashboardChildrenCountProvider);
        f.container->invalidate(dashboardIncidentCountProvider);
        f.container->invalidate(dashboardUnreadProvider);
        f.container->invalidate(dashboardAttendanceProvider);
        QCOMPARE(settled(*f.container, dashboardChildrenCountProvider), children);
        QCOMPARE(settled(*f.container, dashboardIncidentCountProvider), incidents);
        QCOMPARE(settled(*f.container, dashboardUnreadProvider), unread);
        QCOMPARE(settled(*f.container, dashboardAttendanceProvider), attendance);
    }

    void offlineWithNothingKeptIsTheError() {
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        QCOMPARE(settled(*f.container, currentUserProvider).has_value(), true);
        f.server.stop();
        QVERIFY_THROWS_EXCEPTION(NetworkException, settled(*f.container, dashboardChildrenCountProvider));
        QVERIFY_THROWS_EXCEPTION(NetworkException, settled(*f.container, dashboardIncidentCountProvider));
        QVERIFY_THROWS_EXCEPTION(NetworkException, settled(*f.container, dashboardUnreadProvider));
        QVERIFY_THROWS_EXCEPTION(NetworkException, settled(*f.container, dashboardAttendanceProvider));
    }

    // The dashboard's billing summary is the billing hub's provider itself:
    // a refresh through either name reloads the one summary both show.
    void billingSummaryIsTheHubsOwn() {
        QCOMPARE(static_cast<const ProviderBase *>(&dashboardBillingSummaryProvider),
                 static_cast<const ProviderBase *>(&billingSummaryProvider));

        AuthFixture f;
        f.signIn(QStringLiteral("owner@demo.kestrin.test"));
        ProviderContainer &c = *f.container;
        int hubChanges = 0;
        Subscription hub = c.listen(billingSummaryProvider, [&hubChanges](const auto *, const auto &) { ++hubChanges; });
        const billing::BillingSummary first = await(c.future(billingSummaryProvider));
        QVERIFY(first.overdueCount > 0);
        QCOMPARE(await(c.future(dashboardBillingSummaryProvider)), first);

        // A payment in full through REST, then the dashboard's refresh.
        f.server.store().exec("UPDATE fee_assignments SET status = 'paid' WHERE id = ?",
                              {QStringLiteral("5c4f2a10-0000-4000-8000-000000000403")});
        f.server.clearRequests();
        hubChanges = 0;
        c.invalidate(dashboardBillingSummaryProvider);
        const billing::BillingSummary after = await(c.future(billingSummaryProvider));
        QCOMPARE(after.overdueCount, first.overdueCount - 1);
        QVERIFY(hubChanges >= 2); // reloading, then the new summary
        QVERIFY(!f.requests(QStringLiteral("/rest/v1/fee_assignments")).isEmpty());
    }
};

QTEST_MAIN(TestDashboardProviders)
#include "tst_dashboard_providers.moc"
