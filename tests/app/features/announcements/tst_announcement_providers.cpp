// The announcements and incidents lists with what their notifiers add and
// remove, and the device's set of cleared announcements: its order, its
// duplicates, its preference and that every user of the device shares it.
#include "../../core/sync/sync_fixture.h"

#include "core/backend/backend_client_provider.h"
#include "core/db/app_database.h"
#include "core/sync/reachability.h"
#include "data/repositories/incidents_repository.h"
#include "features/announcements/announcement_providers.h"
#include "providers/shared_preferences.h"

#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// A store that keeps values in memory and saves nothing when told to fail.
class MemoryPreferences : public SharedPreferences {
public:
    // Public so that a test can seed the stored list before a container reads it and look
    // afterwards at what was written.
    QHash<QString, QStringList> lists;
    bool failWrites = false;
    int writes = 0;

    // Only string lists are held: a plain string given to setString is accepted but still reads
    // back as absent.
    std::optional<QString> getString(const QString &) const override { return std::nullopt; }
    // A missing key answers nullopt, which keeps "never stored" apart from a stored empty list.
    std::optional<QStringList> getStringList(const QString &k) const override {
        if (!lists.contains(k))
            return std::nullopt;
        return lists.value(k);
    }
    bool containsKey(const QString &k) const override { return lists.contains(k); }
    QCoro::Task<bool> setString(const QString &, const QString &) override { co_return !failWrites; }
    // A refused write is counted too and leaves the earlier list in place, so the stored value and
    // the one the notifier holds can differ.
    QCoro::Task<bool> setStringList(const QString &k, const QStringList &v) override {
        ++writes;
        if (failWrites)
            co_return false;
        lists.insert(k, v);
        co_return true;
    }
    // Removal succeeds even while failWrites is set, and also for a key that is not there.
    QCoro::Task<bool> remove(const QString &k) override {
        lists.remove(k);
        co_return true;
    }
};

const QString kKey = QString::fromLatin1(kClearedAnnouncementsKey);

// Builds a container over the fixture's own database, client and monitor and puts it in place of
// the fixture's present one, which is destroyed. A reference taken from the old container dangles
// afterwards, so take `*f.container` after this call and not before.
void withPreferences(SyncFixture &f, std::shared_ptr<SharedPreferences> prefs) {
    f.container = std::make_unique<ProviderContainer>(std::vector<Override>{
        appDatabaseProvider.overrideWithValue(f.db),
        supabaseClientProvider.overrideWithValue(f.client.get()),
        reachabilityMonitorProvider.overrideWithValue(std::shared_ptr<ReachabilityMonitor>(f.monitor)),
        sharedPreferencesProvider.overrideWithValue(prefs),
    });
}

// Waits for the provider's first value. The subscription is local to this call, so a test that
// needs the provider watched afterwards listens for itself, as announcementCreateAndRemove does.
template<class P>
typename P::ValueType settled(ProviderContainer &c, const P &provider) {
    Subscription watching = c.listen(provider, [](const auto *, const auto &) {});
    return await(c.future(provider));
}

// A report dated ten minutes back (600 seconds). It names no reporter: that has to come from the
// signed-in user when the notifier creates the incident.
IncidentReport aReport(const QString &childId) {
    IncidentReport r;
    r.childId = childId;
    r.classId = QString::fromLatin1(standin::StandinServer::kDemoClassId);
    r.severity = QStringLiteral("minor");
    r.occurredAt = QDateTime::currentDateTime().addSecs(-600);
    r.description = QStringLiteral("Tripped on the step");
    r.actionTaken = QStringLiteral("Cleaned the graze");
    return r;
}

} // namespace

// Each test that needs storage or a server builds its own SyncFixture and then a container with
// the preferences it wants, so cleared ids and incidents do not carry over from one test to the
// next.
class TestAnnouncementProviders : public QObject {
    Q_OBJECT

private slots:
    void clearedIdsAfterAChange_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("clear into an empty set") << QStringList{} << "a" << true << QStringList{"a"};
        QTest::newRow("clear goes last") << QStringList{"b", "a"} << "c" << true << QStringList{"b", "a", "c"};
        // The place matters here: clearing "b" again must give b, a and not a, b, so an id already
        // in the set is not moved to the end.
        QTest::newRow("clear of a cleared id keeps its place")
            << QStringList{"b", "a"} << "b" << true << QStringList{"b", "a"};
        QTest::newRow("unclear takes it out") << QStringList{"b", "a", "c"} << "a" << false << QStringList{"b", "c"};
        QTest::newRow("unclear of an unknown id") << QStringList{"b"} << "x" << false << QStringList{"b"};
        // The first of two equal ids keeps its place: a, b, a with "c" added becomes a, b, c.
        QTest::newRow("stored duplicates count once")
            << QStringList{"a", "b", "a"} << "c" << true << QStringList{"a", "b", "c"};
    }
    void clearedIdsAfterAChange() {
        QFETCH(QStringList, before);
        QFETCH(QString, id);
        QFETCH(bool, cleared);
        QFETCH(QStringList, after);
        QCOMPARE(clearedIdsAfter(before, id, cleared), after);
    }

    // Read once from the preference (duplicates dropped, absent = empty),
    // written whole after each change, shared by whoever signs in next.
    void clearedSetIsTheDevicesPreference() {
        SyncFixture f;
        auto prefs = std::make_shared<MemoryPreferences>();
        // The repeated "old-1" must be gone on the first read, before any change has been made.
        prefs->lists.insert(kKey, {"old-1", "old-2", "old-1"});
        withPreferences(f, prefs);
        ProviderContainer &c = *f.container;
        QCOMPARE(c.read(staffClearedAnnouncementIdsProvider), (QStringList{"old-1", "old-2"}));

        // Clearing adds "new-1" at the end; clearing "old-2", which is already in the set, changes
        // nothing. The preference then holds old-1, old-2, new-1, and taking "old-1" out leaves
        // old-2, new-1 in both the state and the preference.
        await(c.notifier(staffClearedAnnouncementIdsProvider).clear("new-1"));
        await(c.notifier(staffClearedAnnouncementIdsProvider).clear("old-2"));
        QCOMPARE(prefs->lists.value(kKey), (QStringList{"old-1", "old-2", "new-1"}));
        await(c.notifier(staffClearedAnnouncementIdsProvider).unclear("old-1"));
        QCOMPARE(c.read(staffClearedAnnouncementIdsProvider), (QStringList{"old-2", "new-1"}));
        QCOMPARE(prefs->lists.value(kKey), (QStringList{"old-2", "new-1"}));

        // Another user on this device: the same set, the key untouched.
        await(f.client->auth().signOut());
        // The container stays the same across the change of user, so this shows that signing in
        // neither resets nor reloads the set to something else.
        f.signInAs(QStringLiteral("headmaster@demo.kestrin.test"));
        QCOMPARE(c.read(staffClearedAnnouncementIdsProvider), (QStringList{"old-2", "new-1"}));
        // The new container starts without state and can know the set only from `prefs`. It also
        // ends the life of `c`, which is why the next line goes through f.container.
        withPreferences(f, prefs); // the next start of the app
        QCOMPARE(f.container->read(staffClearedAnnouncementIdsProvider), (QStringList{"old-2", "new-1"}));
    }

    void absentPreferenceIsAnEmptySet() {
        SyncFixture f;
        auto prefs = std::make_shared<MemoryPreferences>();
        withPreferences(f, prefs);
        QVERIFY(f.container->read(staffClearedAnnouncementIdsProvider).isEmpty());
        // Reading must not store an empty list as a side effect.
        QVERIFY(!prefs->containsKey(kKey));
    }

    void failedWriteReachesTheCallerAndKeepsTheChange() {
        SyncFixture f;
        auto prefs = std::make_shared<MemoryPreferences>();
        prefs->failWrites = true;
        withPreferences(f, prefs);
        ProviderContainer &c = *f.container;
        // The write error comes out of the awaited clear() itself, so the caller can tell the user
        // about it.
        QVERIFY_THROWS_EXCEPTION(PreferencesWriteError,
                                 await(c.notifier(staffClearedAnnouncementIdsProvider).clear("a")));
        // The state is not rolled back: "a" counts as cleared in this container although the
        // preference holds nothing for it.
        QCOMPARE(c.read(staffClearedAnnouncementIdsProvider), QStringList{"a"});
    }

    // A report goes in front of the list held and is answered, online and offline.
    void incidentCreatePutsTheReportFirst_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("unreachable") << false;
    }
    void incidentCreatePutsTheReportFirst() {
        QFETCH(bool, online);
        SyncFixture f;
        withPreferences(f, std::make_shared<MemoryPreferences>());
        ProviderContainer &c = *f.container;
        // Kept until the end of the test, so the provider stays watched while the report is added
        // to its list.
        Subscription watching = c.listen(incidentsNotifierProvider, [](const auto *, const auto &) {});
        const QList<Incident> before = await(c.future(incidentsNotifierProvider));
        // The server goes away only after the first load, so both rows of the table start from a
        // list that was really fetched.
        if (!online)
            f.server.setUnreachable(true);
        const std::optional<Incident> created =
            await(c.notifier(incidentsNotifierProvider).create(aReport(demoChildId(f.server))));
        // Even without a server the caller gets an incident back, with an id already given to it.
        QVERIFY(created);
        QVERIFY(!created->id.isEmpty());
        const AsyncValue<QList<Incident>> state = c.read(incidentsNotifierProvider);
        QCOMPARE(state.value().size(), before.size() + 1);
        QCOMPARE(state.value().first().id, created->id);
        f.server.setUnreachable(false);
        const auto stored = f.backendRows("incidents", "id = ?", {created->id});
        // Nothing waits for a sync after the server is back, so the unreachable row expects 0
        // stored incidents although the list already shows the report.
        QCOMPARE(stored.size(), online ? 1 : 0);
        // aReport() sets no reporter and no test step signs anyone in, so the teacher's id comes
        // from the fixture's own sign-in by way of create().
        if (online)
            QCOMPARE(QString::fromStdString(stored.first()["reported_by"].get<std::string>()),
                     QString::fromLatin1(standin::StandinServer::kDemoTeacherId));
    }

    void createWithoutAUserDoesNothing() {
        SyncFixture f;
        await(f.client->auth().signOut());
        withPreferences(f, std::make_shared<MemoryPreferences>());
        ProviderContainer &c = *f.container;
        QVERIFY(settled(c, incidentsNotifierProvider).isEmpty());
        // Forgets what loading the list may have asked for, so the final check sees only the calls
        // made by the two creates.
        f.server.clearRequests();
        QVERIFY(!await(c.notifier(incidentsNotifierProvider).create(aReport("c"))));
        await(c.notifier(announcementsNotifierProvider).create("T", "B", std::nullopt, false, std::nullopt));
        QVERIFY(f.restCalls().isEmpty());
    }

    void announcementCreateAndRemove() {
        SyncFixture f;
        f.signInAs(QStringLiteral("owner@demo.kestrin.test"));
        withPreferences(f, std::make_shared<MemoryPreferences>());
        ProviderContainer &c = *f.container;
        // The size before is compared with the size after, so the test does not depend on how many
        // notices the demo data has.
        const QList<Announcement> before = settled(c, announcementsNotifierProvider);
        Subscription watching = c.listen(announcementsNotifierProvider, [](const auto *, const auto &) {});
        await(c.notifier(announcementsNotifierProvider)
                  .create("Outing", "Friday we visit the farm", std::nullopt, true, std::nullopt));
        // Read without a further wait: the list must already hold the new notice when create()
        // completes. Its id is taken from the front, where new notices go.
        QList<Announcement> now = c.read(announcementsNotifierProvider).value();
        QCOMPARE(now.size(), before.size() + 1);
        const QString id = now.first().id;
        QCOMPARE(f.backendRows("announcements", "id = ?", {id}).size(), 1);
        await(c.notifier(announcementsNotifierProvider).remove(id));
        // The same holds for remove(): once it completes, the notice is gone from the list and
        // from the server.
        now = c.read(announcementsNotifierProvider).value();
        QCOMPARE(now.size(), before.size());
        QCOMPARE(f.backendRows("announcements", "id = ?", {id}).size(), 0);
    }
};

// A core application is enough, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestAnnouncementProviders)
#include "tst_announcement_providers.moc"
