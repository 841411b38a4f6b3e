// Realtime channels against the stand-in backend: join, change events,
// heartbeat, reconnect and access-token updates.
#include "standin_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using json = nlohmann::ordered_json;
using testing::await;
using testing::waitUntil;

namespace {
const QString S1 = "11111111-1111-4111-8111-111111111111";
const QString S2 = "22222222-2222-4222-8222-222222222222";
[[maybe_unused]] int g_childNumber = 0;
} // namespace

class TestRealtimeClient : public QObject {
    Q_OBJECT

#if KESTRIN_HAVE_STANDIN
    std::unique_ptr<testing::StandinServer> m_server;
    // Declared after the server, so it is also destroyed before it if cleanup has not already done
    // so.
    std::unique_ptr<SupabaseClient> m_client;
    QList<PostgresChangePayload> m_changes;
    QList<RealtimeSubscribeStatus> m_statuses;

    // Registers the listener before subscribing, so that it is in place when the join starts. The
    // callbacks write to members of this test object, which outlives the client.
    RealtimeChannel *subscribeToSchool(const QString &name) {
        RealtimeChannel *channel = m_client->channel(name);
        channel->onPostgresChanges("INSERT", "public", "children", "school_id=eq." + S1,
                                   [this](const PostgresChangePayload &p) { m_changes.append(p); });
        channel->subscribe([this](RealtimeSubscribeStatus s, const QString &) { m_statuses.append(s); });
        return channel;
    }

    // Waits for the insert to finish and returns the new first name, the key that received and
    // receivedCount look for.
    QString addChild(const QString &schoolId) {
        const QString firstName = QString("Child%1").arg(++g_childNumber);
        await(m_client->from("children").insert(json{{"school_id", schoolId.toStdString()},
                                                     {"first_name", firstName.toStdString()},
                                                     {"last_name", "Test"},
                                                     {"date_of_birth", "2021-01-01"}}).execute());
        return firstName;
    }

    // Counts by name instead of taking the size of m_changes, so a change delivered twice shows as
    // 2. A record without a first name counts as an empty name and matches no child.
    int receivedCount(const QString &firstName) const {
        int n = 0;
        for (const auto &c : m_changes)
            if (c.newRecord.value("first_name", std::string()) == firstName.toStdString())
                ++n;
        return n;
    }
    bool received(const QString &firstName) const { return receivedCount(firstName) > 0; }
#endif

private slots:
    void init() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        m_server = std::make_unique<testing::StandinServer>();
        QVERIFY(m_server->start());
        m_server->store().exec("INSERT INTO schools (id, name) VALUES (?, ?)", {S1, "Sunflower"});
        m_server->store().exec("INSERT INTO schools (id, name) VALUES (?, ?)", {S2, "Acorn"});
        const QString lead = m_server->createUser("lead@example.org", "correct horse");
        // The lead keeps both schools' children (and so may add them and hear of them).
        for (const QString &school : {S1, S2})
            m_server->store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'headmaster')", {lead, school});
        auto options = testing::clientOptions(*m_server, std::make_shared<MemorySecretStore>());
        // Short times keep the tests quick: three heartbeats take about 300 ms, and a reconnect is
        // tried after 50 ms whatever the number of the attempt.
        options.realtime.heartbeatIntervalMs = 100;
        options.realtime.pushTimeoutMs = 2000;
        options.realtime.backoffMs = [](int) { return 50; };
        m_client = std::make_unique<SupabaseClient>(options);
        await(m_client->start());
        await(m_client->auth().signInWithPassword("lead@example.org", "correct horse"));
        // The same test object serves every test function, so the lists may still hold what the
        // previous test received.
        m_changes.clear();
        m_statuses.clear();
#endif
    }

    void cleanup() {
#if KESTRIN_HAVE_STANDIN
        // The client goes first, while its server still runs; the other way round it would see a
        // lost connection and could start to reconnect.
        m_client.reset();
        m_server.reset();
#endif
    }

    void joinDeliversMatchingChanges() {
#if KESTRIN_HAVE_STANDIN
        RealtimeChannel *channel = subscribeToSchool("school-" + S1);
        QCOMPARE(channel->topic(), "realtime:school-" + S1);
        QVERIFY(waitUntil([&] { return m_statuses.contains(RealtimeSubscribeStatus::Subscribed); }));
        QCOMPARE(channel->state(), RealtimeChannel::State::Joined);
        // Joined is not yet enough to add rows: the test also waits for isReady, so that the
        // insert is not made before changes are being delivered.
        QVERIFY(waitUntil([&] { return channel->isReady(); }));

        // The other school's child is added first, so once the later one has arrived, a wrongly
        // delivered earlier one should be in the list too.
        const QString other = addChild(S2);
        const QString mine = addChild(S1);
        QVERIFY(waitUntil([&] { return received(mine); }));
        QVERIFY(!received(other));
        const auto &change = m_changes.last();
        QCOMPARE(change.eventType, QString("INSERT"));
        QCOMPARE(change.schema, QString("public"));
        QCOMPARE(change.table, QString("children"));
        QVERIFY(change.oldRecord.empty());

        channel->unsubscribe();
        QCOMPARE(channel->state(), RealtimeChannel::State::Closed);
        const QString afterLeave = addChild(S1);
        // There is no event to wait for when nothing should come, so a fixed time is given for a
        // stray change to show up.
        QTest::qWait(200);
        QVERIFY(!received(afterLeave));
#endif
    }

    void heartbeatsAreAnswered() {
#if KESTRIN_HAVE_STANDIN
        // The spy is set up before the subscription opens the socket, so it misses no heartbeat.
        QSignalSpy beats(&m_client->realtime(), &RealtimeClient::heartbeatAcknowledged);
        subscribeToSchool("heartbeat");
        QVERIFY(waitUntil([&] { return beats.size() >= 3; }));
        QVERIFY(m_client->realtime().isConnected());
#endif
    }

    void reconnectsAndRejoinsAfterADrop() {
#if KESTRIN_HAVE_STANDIN
        // Signed in but never subscribed: no socket yet.
        QVERIFY(!m_client->realtime().hasSocket());
        RealtimeChannel *channel = subscribeToSchool("reconnect");
        QVERIFY(waitUntil([&] { return m_client->realtime().hasSocket(); }));
        QVERIFY(waitUntil([&] { return m_statuses.count(RealtimeSubscribeStatus::Subscribed) == 1; }));
        // Both spies start after the first join and count only what follows: one connection after
        // the first drop, two after the second. The Subscribed statuses include the first join and
        // so run one ahead, at 2 and 3.
        QSignalSpy dropped(&m_client->realtime(), &RealtimeClient::disconnected);
        QSignalSpy connected(&m_client->realtime(), &RealtimeClient::connected);
        m_server->dropRealtimeConnections();
        QVERIFY(waitUntil([&] { return dropped.size() == 1; }));
        QVERIFY(waitUntil([&] { return connected.size() == 1 && m_statuses.count(RealtimeSubscribeStatus::Subscribed) == 2; }));
        QCOMPARE(channel->state(), RealtimeChannel::State::Joined);
        QVERIFY(waitUntil([&] { return channel->isReady(); }));
        const QString name = addChild(S1);
        QVERIFY(waitUntil([&] { return received(name); }));

        // A second drop: the same socket opens again, and every change still
        // arrives once (its signals are not connected twice).
        m_server->dropRealtimeConnections();
        QVERIFY(waitUntil([&] { return dropped.size() == 2; }));
        QVERIFY(waitUntil([&] { return connected.size() == 2 && m_statuses.count(RealtimeSubscribeStatus::Subscribed) == 3; }));
        QVERIFY(waitUntil([&] { return channel->isReady(); }));
        const QString again = addChild(S1);
        QVERIFY(waitUntil([&] { return received(again); }));
        // Gives a second copy of a change time to arrive before the counts are checked; without
        // the wait a late duplicate would go unseen.
        QTest::qWait(200);
        QCOMPARE(receivedCount(name), 1);
        QCOMPARE(receivedCount(again), 1);
        QCOMPARE(connected.size(), 2);
#endif
    }

    void refreshedTokensReachJoinedChannels() {
#if KESTRIN_HAVE_STANDIN
        subscribeToSchool("token");
        QVERIFY(waitUntil([&] { return m_statuses.contains(RealtimeSubscribeStatus::Subscribed); }));
        const Session fresh = await(m_client->auth().refreshSession());
        // The new token must have reached the realtime client by the time the refresh returns,
        // without a new subscription.
        QCOMPARE(m_client->realtime().accessToken(), fresh.accessToken);
        // The channel keeps delivering under the new token, and a rejoin uses it.
        const QString name = addChild(S1);
        QVERIFY(waitUntil([&] { return received(name); }));
        await(m_client->auth().signOut());
        // Signing out does not leave the token empty: the realtime client goes back to the
        // publishable key.
        QCOMPARE(m_client->realtime().accessToken(), m_server->publishableKey());
#endif
    }
};

QTEST_GUILESS_MAIN(TestRealtimeClient)
#include "tst_realtime_client.moc"
