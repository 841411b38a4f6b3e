/*
 * Checks the path from a network reading to the app's online flag and refresh tick. Sources of
 * kinds (the interfaces, the system's reachability, a host plugin or a fake) are turned into lists
 * of network kinds, which a monitor hands out as an answer to a question and as change reports.
 * The later tests put such a monitor into a provider container and record what the online and
 * refresh providers emit. Answers and polls arrive through the event loop, so tests wait for them;
 * reports pushed into a fake or scripted monitor are compared straight after the push.
 */
#include "core/sync/connectivity_providers.h"
#include "core/sync/reachability.h"

#include "platform/connectivity.h"
#include "platform/platform_registry.h"

#include "log_capture.h"
#include "test_waits.h"

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using kestrin::testing::LogCapture;
using K = NetworkKind;
using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;

// Qt needs these declarations at global scope, ahead of the first use. The types serve as data
// columns, and ConnectionKinds is also read back from a signal spy's QVariant.
Q_DECLARE_METATYPE(QList<kestrin::NetworkKinds>)
Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(QList<bool>)
Q_DECLARE_METATYPE(kestrin::ConnectionKinds)

namespace {
// Keeps the fake under its concrete type, so that a test can push reports and count listeners
// while the container sees only the interface.
struct Fixture {
    std::shared_ptr<FakeReachabilityMonitor> monitor;
    std::unique_ptr<ProviderContainer> container;

    explicit Fixture(NetworkKinds initial) {
        monitor = std::make_shared<FakeReachabilityMonitor>(initial);
        // The override is built from a pointer to the interface, not to the fake. Both pointers
        // share ownership, so the monitor outlives a reset of the container.
        std::shared_ptr<ReachabilityMonitor> base = monitor;
        container = std::make_unique<ProviderContainer>(
            std::vector<Override>{reachabilityMonitorProvider.overrideWithValue(base)});
    }
};
} // namespace

class TestConnectivity : public QObject {
    Q_OBJECT

private slots:
    // One wifi, mobile or ethernet entry is enough, whatever stands beside it. A vpn neither
    // grants nor spoils the result: {vpn, wifi} is online, {vpn} alone is not, and an empty list
    // counts as offline.
    void onlineMeansWifiMobileOrEthernet_data() {
        QTest::addColumn<NetworkKinds>("kinds");
        QTest::addColumn<bool>("online");
        QTest::newRow("wifi") << NetworkKinds{K::wifi} << true;
        QTest::newRow("mobile") << NetworkKinds{K::mobile} << true;
        QTest::newRow("ethernet") << NetworkKinds{K::ethernet} << true;
        QTest::newRow("wifi and vpn") << NetworkKinds{K::vpn, K::wifi} << true;
        QTest::newRow("vpn only") << NetworkKinds{K::vpn} << false;
        QTest::newRow("bluetooth") << NetworkKinds{K::bluetooth} << false;
        QTest::newRow("satellite") << NetworkKinds{K::satellite} << false;
        QTest::newRow("other") << NetworkKinds{K::other} << false;
        QTest::newRow("none") << NetworkKinds{K::none} << false;
        QTest::newRow("empty") << NetworkKinds{} << false;
    }
    void onlineMeansWifiMobileOrEthernet() {
        QFETCH(NetworkKinds, kinds);
        QFETCH(bool, online);
        QCOMPARE(isOnline(kinds), online);
    }

    // Disconnected wins over the medium, and otherwise a known medium decides, even on a site
    // network. Only an unknown medium falls back on reachability: Online or Unknown gives
    // ethernet, which counts as online, while Local gives other, which counts as offline.
    void systemKindsFromReachabilityAndMedium_data() {
        QTest::addColumn<R>("reachability");
        QTest::addColumn<M>("medium");
        QTest::addColumn<NetworkKinds>("kinds");
        QTest::newRow("disconnected wifi") << R::Disconnected << M::WiFi << NetworkKinds{K::none};
        QTest::newRow("online wifi") << R::Online << M::WiFi << NetworkKinds{K::wifi};
        QTest::newRow("online ethernet") << R::Online << M::Ethernet << NetworkKinds{K::ethernet};
        QTest::newRow("online cellular") << R::Online << M::Cellular << NetworkKinds{K::mobile};
        QTest::newRow("online bluetooth") << R::Online << M::Bluetooth << NetworkKinds{K::bluetooth};
        QTest::newRow("online, unknown medium") << R::Online << M::Unknown << NetworkKinds{K::ethernet};
        QTest::newRow("unknown reachability and medium") << R::Unknown << M::Unknown << NetworkKinds{K::ethernet};
        QTest::newRow("local network, unknown medium") << R::Local << M::Unknown << NetworkKinds{K::other};
        QTest::newRow("site network over wifi") << R::Site << M::WiFi << NetworkKinds{K::wifi};
    }
    void systemKindsFromReachabilityAndMedium() {
        QFETCH(R, reachability);
        QFETCH(M, medium);
        QFETCH(NetworkKinds, kinds);
        QCOMPARE(SystemReachabilityMonitor::kindsFor(reachability, medium), kinds);
    }

    // Without the host's plugin the process's monitor reads the network
    // interfaces, and loads no network-information plugin (nor GIO) for it.
    void processMonitorAnswersTheInterfaces() {
        auto monitor = processReachabilityMonitor();
        QCOMPARE(processReachabilityMonitor().get(), monitor.get()); // one per process
        NetworkKinds kinds;
        bool done = false;
        // Both outcomes set the flag, so an error ends the wait at once and leaves the list empty
        // for the comparisons instead of running into the timeout.
        whenDone<NetworkKinds>(monitor->checkKinds(), [&](NetworkKinds k) { kinds = k; done = true; },
                               [&](std::exception_ptr) { done = true; });
        KESTRIN_TRY_VERIFY(done);
        // The interfaces are read afresh for each comparison, so the host's network has to hold
        // still for this moment. Only the count and the online verdict are compared.
        QCOMPARE(kinds.size(), interfaceConnectionKinds().size());
        QCOMPARE(isOnline(kinds), isOnline(interfaceConnectionKinds()));
        // Qt answers null here as long as no network-information backend has been loaded in the
        // process.
        QVERIFY(!QNetworkInformation::instance());
        // The memory map lists every library the process has loaded, by whichever route. It covers
        // the whole process, so a test that ran earlier and loaded such a plugin would make this
        // one fail too.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(!mapped.contains("/networkinformation/"));
        QVERIFY(!mapped.contains("libgio-2.0"));
    }

    // The interfaces' monitor reports a change of kinds once, whatever
    // number of looks it took, and answers what it read last.
    void interfaceMonitorReportsChangesOnly() {
        using C = ConnectionKind;
        // The source captures both pointers by value, so the test can change the kinds and count
        // the reads behind the monitor's back, and neither object can vanish while the monitor
        // still polls.
        auto interfaces = std::make_shared<ConnectionKinds>(ConnectionKinds{C::Ethernet});
        auto reads = std::make_shared<int>(0);
        InterfaceConnectivityMonitor::Options options;
        options.source = [interfaces, reads] { ++*reads; return *interfaces; };
        // With the kernel's notices switched off, the 10 ms poll is what brings the repeated
        // reads, and the test does not depend on events of the host.
        options.watchKernel = false;
        options.pollMs = 10;
        InterfaceConnectivityMonitor monitor(options);
        QSignalSpy changed(&monitor, &ConnectivityMonitor::changed);
        QCOMPARE(monitor.current(), ConnectionKinds{C::Ethernet});
        // Waiting for a number of reads instead of a span of time proves that the monitor did look
        // again; without that, a count of zero changes would prove nothing.
        KESTRIN_TRY_VERIFY(*reads >= 4); // several looks, nothing new
        QCOMPARE(changed.count(), 0);

        *interfaces = {C::Wifi, C::Vpn};
        KESTRIN_TRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<ConnectionKinds>(), (ConnectionKinds{C::Wifi, C::Vpn}));
        // The count so far is the baseline, so the four further looks surely happen after the
        // change was reported. A monitor that signalled at every look would push the count past 1.
        const int afterChange = *reads;
        KESTRIN_TRY_VERIFY(*reads >= afterChange + 4);
        QCOMPARE(changed.count(), 1);

        // Nothing up at all is {none}; asking reads again at once.
        *interfaces = {};
        bool done = false;
        ConnectionKinds answered;
        whenDone<ConnectionKinds>(monitor.check(), [&](ConnectionKinds k) { answered = k; done = true; },
                                  [&](std::exception_ptr) { done = true; });
        KESTRIN_TRY_VERIFY(done);
        // The source's empty list is answered as {None}, so users of the monitor see an explicit
        // entry for "nothing up".
        QCOMPARE(answered, ConnectionKinds{C::None});
        // One more signal, whether the question or a poll saw the change first; the total stays at
        // two.
        KESTRIN_TRY_COMPARE(changed.count(), 2);
        QCOMPARE(monitor.current(), ConnectionKinds{C::None});
    }

    // Where the kernel reports changes, the monitor listens to it instead of looking every few seconds.
    void interfaceMonitorListensToTheKernel() {
        NetworkChangeNotifier notifier;
#ifdef Q_OS_LINUX
        QVERIFY(notifier.isWatching());
        // Built with default options, the monitor has to choose the kernel's notices by itself
        // where they are available.
        InterfaceConnectivityMonitor monitor;
        QVERIFY(monitor.watchesKernel());
#else
        QVERIFY(!notifier.isWatching());
#endif
    }

    // A system that still says "disconnected" is not believed once an
    // interface of an online kind has come up since it said so.
    void interfacesWhileTheSystemSaysDisconnected_data() {
        using C = ConnectionKind;
        // The kinds at the moment of the disconnect are the baseline. If the present list holds an
        // online kind that the baseline lacks, the whole present list is reported, otherwise
        // {None}. So {Other} then {Wifi, Other} gives both kinds, while {Wifi} then {Wifi} gives
        // {None}, since that wifi was already up when the system said disconnected.
        QTest::addColumn<ConnectionKinds>("atDisconnect");
        QTest::addColumn<ConnectionKinds>("now");
        QTest::addColumn<ConnectionKinds>("reported");
        QTest::newRow("nothing came up") << ConnectionKinds{C::None} << ConnectionKinds{C::None} << ConnectionKinds{C::None};
        QTest::newRow("ethernet came up") << ConnectionKinds{C::None} << ConnectionKinds{C::Ethernet} << ConnectionKinds{C::Ethernet};
        QTest::newRow("wifi beside a bridge") << ConnectionKinds{C::Other} << ConnectionKinds{C::Wifi, C::Other} << ConnectionKinds{C::Wifi, C::Other};
        QTest::newRow("wifi was up already") << ConnectionKinds{C::Wifi} << ConnectionKinds{C::Wifi} << ConnectionKinds{C::None};
        QTest::newRow("only a vpn came up") << ConnectionKinds{C::None} << ConnectionKinds{C::Vpn} << ConnectionKinds{C::None};
        QTest::newRow("wifi gone, ethernet up") << ConnectionKinds{C::Wifi} << ConnectionKinds{C::Ethernet} << ConnectionKinds{C::Ethernet};
    }
    void interfacesWhileTheSystemSaysDisconnected() {
        QFETCH(ConnectionKinds, atDisconnect);
        QFETCH(ConnectionKinds, now);
        QFETCH(ConnectionKinds, reported);
        QCOMPARE(kindsWhileDisconnected(atDisconnect, now), reported);
    }

    // Started without a network whose system backend never notices it
    // coming: the interfaces bring the app back online, and the connectivity
    // watcher ticks.
    void startedOfflineNoticesTheNetworkComingBack() {
        struct World {
            NetworkKinds interfaces{K::none};
        };
        auto world = std::make_shared<World>();
        SystemReachabilityMonitor::Sources sources;
        // The system's answer never changes, so every return to online in this test has to come
        // from the interfaces.
        sources.system = [] {
            return std::optional<SystemReachabilityMonitor::SystemState>({R::Disconnected, M::Unknown});
        };
        sources.interfaces = [world] { return world->interfaces; };
        sources.pollMs = 20;
        auto monitor = std::make_shared<SystemReachabilityMonitor>(sources);
        std::shared_ptr<ReachabilityMonitor> base = monitor;
        ProviderContainer container({reachabilityMonitorProvider.overrideWithValue(base)});
        QList<int> ticks;
        auto sub = container.listen(
            connectivityRefreshProvider,
            [&](const AsyncValue<int> *, const AsyncValue<int> &v) {
                // Loading and error states are skipped, so the list holds just the tick values
                // themselves.
                if (v.isData())
                    ticks << v.value();
            },
            true);
        QList<bool> online;
        auto subOnline = container.listen(
            connectivityOnlineProvider,
            [&](const AsyncValue<bool> *, const AsyncValue<bool> &v) {
                if (v.isData())
                    online << v.value();
            },
            true);
        KESTRIN_TRY_VERIFY(!online.isEmpty());
        QCOMPARE(online.last(), false);
        // At a poll every 20 ms this leaves room for about five looks. An offline start must not
        // tick by itself.
        QTest::qWait(100); // several looks at the interfaces, still nothing
        QVERIFY(ticks.isEmpty());

        world->interfaces = {K::ethernet};
        // Ethernet was not up at the disconnect, so it overrules the system's standing answer, and
        // the return from offline makes the first tick.
        KESTRIN_TRY_COMPARE(online.last(), true);
        KESTRIN_TRY_COMPARE(ticks, QList<int>{1});

        // The cable is pulled again: offline, and the next return ticks again.
        world->interfaces = {K::none};
        // Offline must be seen before wifi is set. If both changes fell between two polls, the
        // monitor would go from ethernet straight to wifi, with no offline spell and so no second
        // tick.
        KESTRIN_TRY_COMPARE(online.last(), false);
        world->interfaces = {K::wifi};
        KESTRIN_TRY_COMPARE(ticks, (QList<int>{1, 2}));
    }

    void hostPluginIsUsedWhenPublished() {
        auto platform = std::make_shared<ScriptedConnectivityMonitor>(ConnectionKinds{ConnectionKind::Vpn});
        PlatformReachabilityMonitor monitor(platform);
        QSignalSpy spy(&monitor, &ReachabilityMonitor::kindsChanged);
        NetworkKinds first;
        whenDone<NetworkKinds>(monitor.checkKinds(), [&](NetworkKinds k) { first = k; }, [](std::exception_ptr) {});
        // The plugin's connection kinds come out translated into the app's network kinds, starting
        // with the one the script was created with.
        KESTRIN_TRY_COMPARE(first, NetworkKinds{K::vpn});
        platform->setKinds({ConnectionKind::Wifi, ConnectionKind::Vpn});
        platform->setKinds({ConnectionKind::Wifi, ConnectionKind::Vpn}); // the same again: not delivered
        platform->setKinds({});
        // Three calls make two signals: the repeated list is dropped, and the empty one arrives as
        // {none}.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).value<NetworkKinds>(), (NetworkKinds{K::wifi, K::vpn}));
        QCOMPARE(spy.at(1).at(0).value<NetworkKinds>(), NetworkKinds{K::none});

        PlatformRegistry registry;
        registry.publish<ConnectivityMonitor>(platform);
        // The current registry is shared by the whole process and this one lives on the stack, so
        // the old pointer is put back before any check. A failing check returns from the function
        // and would leave a dangling pointer behind.
        PlatformRegistry *previous = PlatformRegistry::current();
        PlatformRegistry::setCurrent(&registry);
        auto process = processReachabilityMonitor();
        PlatformRegistry::setCurrent(previous);
        QVERIFY(dynamic_cast<PlatformReachabilityMonitor *>(process.get()));
    }

    // Each report is compared with the one before it, as an ordered list. Of the six pushes the
    // second and the fifth repeat their predecessor, which leaves four signals.
    void equalConsecutiveReportsAreNotDelivered() {
        FakeReachabilityMonitor monitor;
        QSignalSpy spy(&monitor, &ReachabilityMonitor::kindsChanged);
        monitor.push({K::wifi});
        monitor.push({K::wifi});
        monitor.push({K::wifi, K::vpn});
        monitor.push({K::vpn, K::wifi}); // same kinds, other order: delivered
        monitor.push({K::vpn, K::wifi});
        monitor.push({K::wifi});
        QCOMPARE(spy.count(), 4);
    }

    // Online flag and refresh tick over a sequence of change reports.
    void watchers_data() {
        QTest::addColumn<NetworkKinds>("initial");
        QTest::addColumn<QList<NetworkKinds>>("reports");
        // The first flag is the answer to the initial question; after it a value appears only when
        // the flag flips.
        QTest::addColumn<QList<bool>>("flags");    // values of the online flag, in order
        QTest::addColumn<QList<int>>("ticks");     // values of the refresh tick, in order

        QTest::newRow("start online, no reports") << NetworkKinds{K::wifi} << QList<NetworkKinds>{}
                                                  << QList<bool>{true} << QList<int>{};
        // The reports turn the flag false, true, false, true after the initial true. Each return
        // from offline ticks, even over another kind of network, hence 1 and 2.
        QTest::newRow("offline then online, twice")
            << NetworkKinds{K::wifi}
            << QList<NetworkKinds>{{K::none}, {K::wifi}, {K::none}, {K::ethernet}}
            << QList<bool>{true, false, true, false, true} << QList<int>{1, 2};
        // Gaining ethernet beside wifi changes the kinds but not the flag, so neither list grows.
        QTest::newRow("wifi then wifi and ethernet") << NetworkKinds{K::wifi}
                                                     << QList<NetworkKinds>{{K::wifi}, {K::wifi, K::ethernet}}
                                                     << QList<bool>{true} << QList<int>{};
        // None and vpn are both offline, so they share a single false; wifi then follows an
        // offline report and ticks.
        QTest::newRow("none, vpn, then wifi") << NetworkKinds{K::none}
                                              << QList<NetworkKinds>{{K::none}, {K::vpn}, {K::wifi}}
                                              << QList<bool>{false, true} << QList<int>{1};
        // The flag flips but nothing ticks: the offline start was only an answer, and no offline
        // report came before the online one. The row above differs in just that.
        QTest::newRow("first report online after an offline start")
            << NetworkKinds{K::none} << QList<NetworkKinds>{{K::mobile}} << QList<bool>{false, true}
            << QList<int>{};
    }
    void watchers() {
        QFETCH(NetworkKinds, initial);
        QFETCH(QList<NetworkKinds>, reports);
        QFETCH(QList<bool>, flags);
        QFETCH(QList<int>, ticks);

        // Has to exist before the providers start, so that it catches each line they log.
        LogCapture log;
        Fixture f(initial);
        QList<bool> seenFlags;
        QList<int> seenTicks;
        auto s1 = f.container->listen(
            connectivityOnlineProvider,
            [&](const AsyncValue<bool> *, const AsyncValue<bool> &v) {
                if (v.isData())
                    seenFlags << v.value();
            },
            true);
        auto s2 = f.container->listen(connectivityRefreshProvider,
                                      [&](const AsyncValue<int> *, const AsyncValue<int> &v) {
                                          if (v.isData())
                                              seenTicks << v.value();
                                      });
        // The first answer comes asynchronously. Pushing before it has arrived could mix a report
        // with the starting value and spoil the expected order.
        KESTRIN_TRY_COMPARE(seenFlags.size(), 1); // the answer to the first question
        for (const NetworkKinds &r : reports)
            f.monitor->push(r);
        // No wait is needed here, because a push has run through the providers by the time it
        // returns.
        QCOMPARE(seenFlags, flags);
        QCOMPARE(seenTicks, ticks);
        QStringList expectedLines;
        for (int t : ticks)
            expectedLines << QStringLiteral("[Connectivity] restored — tick=%1").arg(t);
        // The lists must match exactly: one line for each tick and, in rows without ticks, no line
        // at all.
        QCOMPARE(log.startingWith("[Connectivity]"), expectedLines);
        // In rows without a tick the provider must hold no value yet, not even a zero; rows with
        // ticks pass through the second half.
        QVERIFY(!f.container->read(connectivityRefreshProvider).hasValue() || !ticks.isEmpty());
    }

    void disposalEndsTheSubscriptions() {
        Fixture f({K::wifi});
        {
            QList<bool> seen;
            auto sub = f.container->listen(connectivityOnlineProvider,
                                           [&](const AsyncValue<bool> *, const AsyncValue<bool> &v) {
                                               if (v.isData())
                                                   seen << v.value();
                                           },
                                           true);
            KESTRIN_TRY_COMPARE(seen.size(), 1);
        }
        // The listener's handle went with the inner scope, yet the provider still listens to the
        // monitor. It is the container that ends this, with the reset below.
        QCOMPARE(f.monitor->listenerCount(), 1);
        f.container.reset();
        f.monitor->push({K::none}); // nobody listens any more; nothing crashes
        QCOMPARE(f.monitor->listenerCount(), 0);
    }
};

// A core application suffices: the tests need an event loop for timers and tasks, but no window
// system.
QTEST_GUILESS_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
