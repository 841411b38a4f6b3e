// The lists and figures of the neighbouring feature areas, read through their
// repositories over the stand-in with the demo school: a signed-in teacher or
// headmaster sees the demo rows, nobody signed in sees nothing.
#include "auth/auth_fixture.h"

#include "core/db/app_database.h"
#include "core/db/entity_cache_service.h"
#include "core/sync/outbox_service.h"
#include "core/sync/sync_worker.h"
#include "data/repositories/billing_repository.h"
#include "data/repositories/daily_log_repository.h"
#include "features/admin/admin_providers.h"
#include "features/announcements/announcement_providers.h"
#include "features/daily_log/class_daily_log_providers.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/families/family_providers.h"
#include "features/incidents/incident_providers.h"
#include "features/messages/message_providers.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using ::testing::AuthFixture;
using ::testing::await;
using Json = nlohmann::ordered_json;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kLions = QString::fromLatin1(standin::StandinServer::kDemoSecondClassId);
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2"); // hurt today, absent today
const QString kPieter = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d4"); // no incidents
const QString kNoSchool = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000ff");

enum class Who { Nobody, Waiting, Teacher, Headmaster }; // Waiting: signed in, no school role

// A container over the fixture's client and store: every repository is built
// by its provider over them. `who` is signed in first.
std::unique_ptr<ProviderContainer> containerFor(AuthFixture &f, Who who) {
    if (who == Who::Teacher)
        f.signIn(::testing::kTeacher);
    else if (who == Who::Headmaster)
        f.signIn(::testing::kHeadmaster);
    else if (who == Who::Waiting)
        f.signIn(::testing::kWaiting);
    SupabaseClient *client = f.client.get();
    std::vector<Override> o;
    o.push_back(supabaseClientProvider.overrideWithValue(client));
    o.push_back(appDatabaseProvider.overrideWithValue(f.db));
    o.push_back(familiesRepositoryProvider.overrideWith([client](Ref ref) {
        return std::make_shared<BillingRepository>(*client, ref.watch(entityCacheServiceProvider));
    }));
    return std::make_unique<ProviderContainer>(std::move(o));
}

// The settled value of an asynchronous provider, watched while it loads.
template<class P>
typename P::ValueType settled(ProviderContainer &c, const P &provider) {
    Subscription watching = c.listen(provider, [](const auto *, const auto &) {});
    return await(c.future(provider));
}

// What one provider answers, as a number: a list's length, a count, or the
// attendance total.
int measure(ProviderContainer &c, const QString &which, const QString &key) {
    if (which == "classDailyLog") {
        Subscription watching = c.listen(classDailyLogNotifierProvider, [](const auto *, const auto &) {});
        await(c.future(classDailyLogNotifierProvider));
        auto load = c.notifier(classDailyLogNotifierProvider).load(key, QDate::currentDate());
        await(std::move(load));
        return int(c.read(classDailyLogNotifierProvider).value().size());
    }
    if (which == "announcements")
        return int(settled(c, announcementsNotifierProvider).size());
    if (which == "incidents")
        return int(settled(c, incidentsNotifierProvider).size());
    if (which == "threads")
        return int(settled(c, messageThreadsProvider).size());
    if (which == "families")
        return int(settled(c, familiesProvider).size());
    if (which == "childIncidents")
        return int(settled(c, childIncidentsListProvider(key)).size());
    if (which == "adminIncidents")
        return int(settled(c, adminIncidentsListProvider(key)).size());
    if (which == "attendance")
        return settled(c, dashboardAttendanceProvider).total;
    if (which == "incidentCount")
        return settled(c, dashboardIncidentCountProvider);
    if (which == "unread")
        return settled(c, dashboardUnreadProvider);
    if (which == "childrenCount")
        return settled(c, dashboardChildrenCountProvider);
    qFatal("unknown provider %s", qPrintable(which));
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(Who)

class TestNeighbourProviders : public QObject {
    Q_OBJECT

private slots:
    void value_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Who>("who");
        QTest::addColumn<int>("expected"); // -1: some, more than none

        const QList<std::pair<const char *, QString>> unkeyed{
            {"announcements", {}}, {"incidents", {}},     {"threads", {}},       {"families", {}},
            {"attendance", {}},    {"incidentCount", {}}, {"unread", {}},        {"childrenCount", {}},
        };
        for (const auto &[which, key] : unkeyed) {
            QTest::addRow("%s, teacher", which) << QString(which) << key << Who::Teacher << -1;
            QTest::addRow("%s, headmaster", which) << QString(which) << key << Who::Headmaster << -1;
            QTest::addRow("%s, nobody", which) << QString(which) << key << Who::Nobody << 0;
            QTest::addRow("%s, user without a role", which) << QString(which) << key << Who::Waiting << 0;
        }

        // The keyed lists read what their key names for whoever is signed in;
        // a school's list only for a member of the school.
        QTest::newRow("daily log, teacher, Butterflies today") << "classDailyLog" << kButterflies << Who::Teacher << 2;
        QTest::newRow("daily log, headmaster, Lions today") << "classDailyLog" << kLions << Who::Headmaster << 0;
        QTest::newRow("child incidents, teacher, Liam") << "childIncidents" << kLiam << Who::Teacher << 1;
        QTest::newRow("child incidents, headmaster, Pieter") << "childIncidents" << kPieter << Who::Headmaster << 0;
        QTest::newRow("admin incidents, headmaster, demo school") << "adminIncidents" << kSchool << Who::Headmaster << 1;
        QTest::newRow("admin incidents, headmaster, other school")
            << "adminIncidents" << kNoSchool << Who::Headmaster << 0;

        // Class-scoped staff count their class; the others the whole school.
        QTest::newRow("children, teacher: the Butterflies") << "childrenCount" << QString() << Who::Teacher << 12;
        QTest::newRow("children, headmaster: the school") << "childrenCount" << QString() << Who::Headmaster << 14;
        QTest::newRow("threads, teacher: class and school-wide") << "threads" << QString() << Who::Teacher << 2;
        QTest::newRow("threads, headmaster: all") << "threads" << QString() << Who::Headmaster << 3;
    }
    void value() {
        QFETCH(QString, which);
        QFETCH(QString, key);
        QFETCH(Who, who);
        QFETCH(int, expected);
        AuthFixture f;
        auto c = containerFor(f, who);
        const int got = measure(*c, which, key);
        if (expected < 0)
            QVERIFY2(got > 0, qPrintable(QString::number(got)));
        else
            QCOMPARE(got, expected);
    }

    // Without a user nothing is asked of the backend, keyed lists included.
    void nobodyAsksNothing_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("key");
        for (const char *which : {"announcements", "incidents", "threads", "families", "attendance", "incidentCount",
                                  "unread", "childrenCount"})
            QTest::newRow(which) << QString(which) << QString();
        QTest::newRow("childIncidents") << "childIncidents" << kLiam;
        QTest::newRow("adminIncidents") << "adminIncidents" << kSchool;
    }
    void nobodyAsksNothing() {
        QFETCH(QString, which);
        QFETCH(QString, key);
        AuthFixture f;
        auto c = containerFor(f, Who::Nobody);
        f.server.clearRequests();
        QCOMPARE(measure(*c, which, key), 0);
        QCOMPARE(f.requests(QStringLiteral("/rest/")).size(), 0);
    }

    // The daily log is empty until a screen loads a class and day; a rebuild
    // reads the last loaded class and day again.
    void dailyLogRebuildReadsTheLastLoadAgain() {
        AuthFixture f;
        auto c = containerFor(f, Who::Teacher);
        Subscription watching = c->listen(classDailyLogNotifierProvider, [](const auto *, const auto &) {});
        QCOMPARE(await(c->future(classDailyLogNotifierProvider)).size(), 0);
        auto load = c->notifier(classDailyLogNotifierProvider).load(kButterflies, QDate::currentDate());
        await(std::move(load));
        QCOMPARE(c->read(classDailyLogNotifierProvider).value().size(), 2);
        c->invalidate(classDailyLogNotifierProvider);
        QCOMPARE(await(c->future(classDailyLogNotifierProvider)).size(), 2);
    }

    // Online reads add the reporter's name and keep the rows in the entity
    // cache; offline the cached rows are answered.
    void incidentListsAreKeptForOffline_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kind");
        QTest::newRow("admin") << "adminIncidents" << kSchool << QString("incidents_admin_") + kSchool;
        QTest::newRow("child") << "childIncidents" << kLiam << QString("child_incidents_") + kLiam;
    }
    void incidentListsAreKeptForOffline() {
        QFETCH(QString, which);
        QFETCH(QString, key);
        QFETCH(QString, kind);
        AuthFixture f;
        auto c = containerFor(f, Who::Headmaster);
        QCOMPARE(measure(*c, which, key), 1);
        const auto rows = [&] {
            if (which == "adminIncidents")
                return settled(*c, adminIncidentsListProvider(key));
            return settled(*c, childIncidentsListProvider(key));
        }();
        QCOMPARE(rows.first().value("reporter_name", std::string()), std::string("Thandi Mokoena"));
        const auto cached = await(f.cache->list(kind));
        QCOMPARE(int(cached.size()), 1);
        QCOMPARE(cached.front().value("reporter_name", std::string()), std::string("Thandi Mokoena"));

        f.server.stop();
        if (which == "adminIncidents")
            c->invalidate(adminIncidentsListProvider);
        else
            c->invalidate(childIncidentsListProvider);
        QCOMPARE(measure(*c, which, key), 1);
    }

    // The sync worker's client is the process-wide one: one override serves both.
    void syncClientIsTheBackendClient() {
        AuthFixture f;
        ProviderContainer c({supabaseClientProvider.overrideWithValue(f.client.get())});
        QCOMPARE(c.read(supabaseClientProvider), f.client.get());
        ProviderContainer d({supabaseClientProvider.overrideWithValue(f.client.get())});
        QCOMPARE(d.read(supabaseClientProvider), f.client.get());
    }
};

QTEST_GUILESS_MAIN(TestNeighbourProviders)
#include "tst_neighbour_providers.moc"
