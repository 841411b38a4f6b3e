// The repositories read "now" from the container's clock: with clockProvider
// set to a fixed moment, the days and time stamps they send are that
// moment's, whatever the machine's clock says.
#include "../../core/sync/sync_fixture.h"

#include "core/backend/backend_client_provider.h"
#include "data/repositories/announcements_repository.h"
#include "data/repositories/billing_repository.h"
#include "data/repositories/children_repository.h"
#include "data/repositories/daily_log_repository.h"
#include "data/repositories/dashboard_repository.h"
#include "data/repositories/message_repository.h"
#include "support/clock.h"

#include <QTest>
#include <QUrl>

using namespace kestrin;
using namespace kestrin::testing;
using standin::StandinServer;

namespace {

// Late in the evening, so that a UTC day or the machine's own day would show.
const QDateTime kMoment(QDate(2025, 3, 4), QTime(23, 30));
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");
const QString kZaraTuitionLine = QStringLiteral("5c4f2a10-0000-4000-8000-000000000403");

// A request to the table whose body or decoded query holds `text`.
bool anyRequestCarries(const StandinServer &server, const QString &table, const QString &text) {
    // Every logged request is looked at and one match is enough, so other requests to the same or
    // another table, before or after it, do not matter.
    for (const auto &r : server.requests()) {
        // The path must match in full, so `rpc/record_payment` is looked up as
        // `/rest/v1/rpc/record_payment`, and a longer path that merely starts with the table's
        // name does not count.
        if (r.path != QStringLiteral("/rest/v1/") + table)
            continue;
        // The body is compared as it was sent, but a query may carry a colon as `%3A`. Without the
        // decoding, `gte.2025-03-04T00:00:00` could be missed in a request that does hold it.
        if (QString::fromUtf8(r.body).contains(text) || QUrl::fromPercentEncoding(r.query.toUtf8()).contains(text))
            return true;
    }
    return false;
}

} // namespace

class TestRepositoryClock : public QObject {
    Q_OBJECT

private slots:
    // Expected time stamps leave the closing quote open, so that a fraction of a second or an
    // offset may follow the seconds. The enrollment date closes it, because nothing may follow the
    // day.
    void repositoriesTellTimeByTheInjectedClock_data() {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");

        // The day's count starts at local midnight: 23:30 on 4 March must become a lower bound of
        // 00:00:00 on that same day.
        QTest::newRow("dashboard: today's incidents") << "dashboard" << "incidents"
                                                      << "occurred_at=gte.2025-03-04T00:00:00";
        QTest::newRow("children: enrollment date") << "children" << "children" << "\"enrollment_date\":\"2025-03-04\"";
        QTest::newRow("announcements: sent at") << "announcements" << "announcements"
                                                << "\"sent_at\":\"2025-03-04T23:30:00";
        QTest::newRow("daily log: arrival time") << "dailyLog" << "daily_logs" << "\"arrival_time\":\"2025-03-04T23:30:00";
        QTest::newRow("billing: paid at") << "billing" << "rpc/record_payment" << "\"p_paid_at\":\"2025-03-04T23:30:00";
        // Read marks go out in UTC.
        QTest::newRow("messages: read at") << "messages" << "messages" << "\"read_at\":\"2025-03-04T21:30:00";
    }

    void repositoriesTellTimeByTheInjectedClock() {
        QFETCH(QString, repository);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        // `kMoment` is a local time, and the UTC row holds it as a fixed text: 23:30 less two
        // hours is 21:30. With another offset on that date the text would not fit, so the test is
        // skipped.
        if (QDateTime(kMoment).offsetFromUtc() != 2 * 3600)
            QSKIP("the stamps below are South African times (TZ=Africa/Johannesburg)");

        SyncFixture f;
        // School-wide notices and payments are the owner's to write.
        const bool owner = repository == "announcements" || repository == "billing";
        // The sign-in comes before the container is built and the log is cleared, so its requests
        // are not among those searched.
        await(f.client->auth().signInWithPassword(owner ? "owner@demo.kestrin.test" : "headmaster@demo.kestrin.test",
                                                  f.server.demoPassword()));
        auto clock = std::make_shared<FixedClock>(kMoment);
        std::shared_ptr<ReachabilityMonitor> monitor = f.monitor;
        // Database, client and monitor are the fixture's own; the clock is the one replaced by a
        // fixed value. The container gets a bare pointer to the client, so `f` must outlive `c`,
        // which the order of declaration ensures.
        ProviderContainer c({appDatabaseProvider.overrideWithValue(f.db),
                             supabaseClientProvider.overrideWithValue(f.client.get()),
                             reachabilityMonitorProvider.overrideWithValue(monitor),
                             clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))});
        const QString school = StandinServer::kDemoSchoolId;
        const QString butterflies = StandinServer::kDemoClassId;
        f.server.clearRequests();

        if (repository == "dashboard") {
            await(c.read(dashboardRepositoryProvider)->getTodayIncidentCount(school, std::nullopt));
        } else if (repository == "children") {
            // No enrollment date is given, so the one in the request and the one in the returned
            // child both have to come from the repository.
            NewChild n;
            n.schoolId = school;
            n.firstName = "Sipho";
            n.lastName = "Ndlovu";
            n.dateOfBirth = QDate(2021, 8, 9);
            const Child child = await(c.read(childrenRepositoryProvider)->createChild(n));
            QCOMPARE(child.enrollmentDate, kMoment.date());
        } else if (repository == "announcements") {
            NewAnnouncement n{school, std::nullopt, "Hats", "Bring hats", false,
                              StandinServer::kDemoOwnerId, QStringList{}};
            await(c.read(announcementsRepositoryProvider)->createAnnouncement(n));
        } else if (repository == "dailyLog") {
            // The day is passed in, so it proves nothing about the clock. The arrival time is not,
            // and that is what the expected text looks for.
            await(c.read(dailyLogRepositoryProvider)->markPresent(kZara, butterflies, kMoment.date(), std::nullopt, school));
            // The local copy is stamped with the same moment.
            const auto &t = f.db->dailyLogsCache();
            const auto rows = await(f.db->select(t, {}));
            // Without this check an empty table would pass, because the loop below would compare
            // nothing.
            QVERIFY(!rows.empty());
            for (const auto &row : rows)
                QCOMPARE(row.updatedAt, kMoment);
        } else if (repository == "billing") {
            // The input holds no time of payment, so `p_paid_at` has to be filled in on the way
            // out.
            billing::PaymentInput input;
            input.amount = 100;
            input.assignmentId = kZaraTuitionLine;
            input.finalAmount = 3500;
            await(c.read(billingRepositoryProvider)->recordPayment(input));
        } else if (repository == "messages") {
            await(c.read(messageRepositoryProvider)->markThreadRead(StandinServer::kDemoClassId,
                                                                    StandinServer::kDemoHeadmasterId));
        }
        QVERIFY2(anyRequestCarries(f.server, table, expected), qPrintable(expected));
    }
};

QTEST_GUILESS_MAIN(TestRepositoryClock)
#include "tst_repository_clock.moc"
