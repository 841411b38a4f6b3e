/*
 * Pins down when ProviderContainer builds, caches, rebuilds and disposes a value, and when it
 * tells listeners. A typical test declares providers whose bodies count builds or log events,
 * makes a container, changes a notifier or invalidates, and compares the counts. Watched values
 * are rebuilt at once and others on the next read, so holding a Subscription or not decides which
 * path a test takes. Async answers arrive through the event loop, and waitFor and co_awaitValue
 * run it until they are there. The notifiers and co_awaitValue stand at the end of the class.
 */
#include "state/provider.h"
#include "test_waits.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

using namespace kestrin;

namespace {

// Spins the event loop until `done` is true or the time runs out.
template<class F>
bool waitFor(F done, int ms = kestrin::test::kPatienceMs) {
    return QTest::qWaitFor(done, ms);
}

// A manually completed async source: a coroutine awaits `release`.
struct Gate {
    // Setting this completes nothing by itself; the waiting coroutine notices it at its next look,
    // in a later turn of the event loop.
    bool open = false;
    // The coroutine reads `open` again after each pause, so the Gate has to outlive the task.
    QCoro::Task<void> wait() {
        while (!open) {
            QTimer t;
            t.start(1);
            co_await t;
        }
    }
};

} // namespace

class TestProviderContainer : public QObject {
    Q_OBJECT

private slots:
    void plainProviderIsBuiltOnceAndCached() {
        int builds = 0;
        // The value is the build number, so a second read that gives 1 again came from the cache
        // and did not run the body.
        Provider<int> p("p", [&](Ref) { return ++builds; });
        ProviderContainer c;
        QCOMPARE(c.read(p), 1);
        QCOMPARE(c.read(p), 1);
        QCOMPARE(builds, 1);
    }

    void watchedChangeRebuildsDependants() {
        NotifierProvider<CounterNotifier> counter("counter");
        int doubledBuilds = 0;
        Provider<int> doubled("doubled", [&](Ref ref) {
            ++doubledBuilds;
            return ref.watch(counter) * 2;
        });
        ProviderContainer c;
        QList<int> seen;
        // Listening builds `doubled` for the first time, with the value 0 and no call of the
        // listener. The increments to 1 and 2 each rebuild it at once, which delivers 2 and 4 and
        // makes three builds; the reads in between add none.
        auto sub = c.listen(doubled, [&](const int *, const int &v) { seen << v; });
        QCOMPARE(c.read(doubled), 0);
        c.notifier(counter).increment();
        QCOMPARE(c.read(doubled), 2);
        c.notifier(counter).increment();
        QCOMPARE(seen, (QList<int>{2, 4}));
        QCOMPARE(doubledBuilds, 3);
    }

    void readDoesNotCreateADependency() {
        NotifierProvider<CounterNotifier> counter("counter");
        int builds = 0;
        Provider<int> reader("reader", [&](Ref ref) {
            ++builds;
            // ref.read takes the value without linking to it. `reader` is watched, so a dependency
            // would have rebuilt it at once; instead it stays at one build and keeps 0 while the
            // counter stands at 1.
            return ref.read(counter);
        });
        ProviderContainer c;
        auto sub = c.listen(reader, [](const int *, const int &) {});
        c.notifier(counter).increment();
        QCOMPARE(builds, 1);
        QCOMPARE(c.read(reader), 0);
    }

    void unwatchedDependantRebuildsOnNextRead() {
        NotifierProvider<CounterNotifier> counter("counter");
        int builds = 0;
        Provider<int> plusOne("plusOne", [&](Ref ref) {
            ++builds;
            return ref.watch(counter) + 1;
        });
        ProviderContainer c;
        QCOMPARE(c.read(plusOne), 1);
        // Two changes lead to a single rebuild: the next read finds the counter at 2 and gives 2 +
        // 1 = 3 as build 2.
        c.notifier(counter).increment();
        c.notifier(counter).increment();
        QCOMPARE(builds, 1); // nobody watches plusOne: nothing rebuilt yet
        QCOMPARE(c.read(plusOne), 3);
        QCOMPARE(builds, 2);
    }

    void listenSeesOnlyLaterChanges() {
        NotifierProvider<CounterNotifier> counter("counter");
        ProviderContainer c;
        c.notifier(counter).increment();
        QList<QPair<int, int>> seen; // (previous or -1, next)
        // The counter already stands at 1 when listening starts, and that is not delivered. The
        // next increment arrives as the pair 1 and 2, and the one after close() is not seen.
        auto sub = c.listen(counter, [&](const int *prev, const int &next) { seen.append({prev ? *prev : -1, next}); });
        QVERIFY(seen.isEmpty());
        c.notifier(counter).increment();
        QCOMPARE(seen, (QList<QPair<int, int>>{{1, 2}}));
        sub.close();
        c.notifier(counter).increment();
        QCOMPARE(seen.size(), 1);
    }

    void equalValuesAreNotDelivered() {
        NotifierProvider<CounterNotifier> counter("counter");
        ProviderContainer c;
        int calls = 0;
        auto sub = c.listen(counter, [&](const int *, const int &) { ++calls; });
        // The counter starts at 0, so this is no change. Of the two sets to 5 below the first is
        // one and the second is not, which leaves a single call.
        c.notifier(counter).set(0);
        QCOMPARE(calls, 0);
        c.notifier(counter).set(5);
        c.notifier(counter).set(5);
        QCOMPARE(calls, 1);
    }

    void invalidateRebuildsWatchedAtOnceAndOthersOnRead() {
        int watchedBuilds = 0, lazyBuilds = 0;
        Provider<int> watched("watched", [&](Ref) { return ++watchedBuilds; });
        Provider<int> lazy("lazy", [&](Ref) { return ++lazyBuilds; });
        ProviderContainer c;
        auto sub = c.listen(watched, [](const int *, const int &) {});
        QCOMPARE(c.read(lazy), 1);
        // `watched` reaches build 2 inside this call because of its subscription. `lazy` is merely
        // marked by the next one and stays at 1 until it is read.
        c.invalidate(watched);
        c.invalidate(lazy);
        QCOMPARE(watchedBuilds, 2);
        QCOMPARE(lazyBuilds, 1);
        QCOMPARE(c.read(lazy), 2);
    }

    void invalidateRunsDisposeHooksBeforeRebuild() {
        QStringList events;
        int n = 0;
        Provider<int> p("p", [&](Ref ref) {
            // The number is copied into the hook, so the log shows which build a hook belongs to.
            // "dispose 1" has to come before "build 2": what a build holds is given back before
            // the next build takes it again.
            const int mine = ++n;
            events << QStringLiteral("build %1").arg(mine);
            ref.onDispose([&events, mine] { events << QStringLiteral("dispose %1").arg(mine); });
            return mine;
        });
        ProviderContainer c;
        auto sub = c.listen(p, [](const int *, const int &) {});
        c.invalidate(p);
        QCOMPARE(events, (QStringList{"build 1", "dispose 1", "build 2"}));
    }

    void familyMembersAreKeyedAndInvalidatedTogether() {
        QMap<QString, int> builds;
        auto fam = providerFamily<QString, QString>("greeting", [&](Ref, QString id) {
            ++builds[id];
            return QStringLiteral("hi %1 #%2").arg(id).arg(builds[id]);
        });
        // Compares addresses: the same key gives the same provider object, another key another
        // one. The later calls of fam("a") rely on this to reach the state that subA watches.
        QCOMPARE(&fam(QStringLiteral("a")), &fam(QStringLiteral("a")));
        QVERIFY(&fam(QStringLiteral("a")) != &fam(QStringLiteral("b")));

        ProviderContainer c;
        auto subA = c.listen(fam(QStringLiteral("a")), [](const QString *, const QString &) {});
        QCOMPARE(c.read(fam(QStringLiteral("b"))), QStringLiteral("hi b #1"));
        c.invalidate(fam);
        // a is watched: rebuilt at once; b is rebuilt when next read.
        QCOMPARE(builds.value("a"), 2);
        QCOMPARE(builds.value("b"), 1);
        QCOMPARE(c.read(fam(QStringLiteral("b"))), QStringLiteral("hi b #2"));
        QCOMPARE(c.read(fam(QStringLiteral("a"))), QStringLiteral("hi a #2"));
    }

    // Once the backend answers again, what the cache answered is read again:
    // watched at once, unwatched on the next read; a value the backend gave
    // is left alone, and a value read again from the backend no longer counts.
    void valuesTheCacheAnsweredAreReadAgain() {
        QMap<QString, int> builds;
        QSet<QString> offline{QStringLiteral("cached"), QStringLiteral("cachedLazy"), QStringLiteral("member a")};
        // Makes the body for one name: it reports whether the answer counts as the cache's, then
        // gives its build number. The name is copied because the body runs after this lambda has
        // returned; `offline` is taken by reference, so clearing it changes what later builds
        // report.
        auto body = [&](const QString &name) {
            return [&builds, &offline, name](Ref ref) -> QCoro::Task<int> {
                ref.markFromCache(offline.contains(name));
                co_return ++builds[name];
            };
        };
        FutureProvider<int> cached("cached", body(QStringLiteral("cached")));
        FutureProvider<int> cachedLazy("cachedLazy", body(QStringLiteral("cachedLazy")));
        FutureProvider<int> fresh("fresh", body(QStringLiteral("fresh")));
        auto members = futureFamily<int, QString>("member", [&](Ref ref, QString key) -> QCoro::Task<int> {
            const QString name = QStringLiteral("member ") + key;
            ref.markFromCache(offline.contains(name));
            co_return ++builds[name];
        });
        ProviderContainer c;
        auto s1 = c.listen(cached, [](const auto *, const auto &) {});
        auto s2 = c.listen(fresh, [](const auto *, const auto &) {});
        auto s3 = c.listen(members(QStringLiteral("a")), [](const auto *, const auto &) {});
        auto s4 = c.listen(members(QStringLiteral("b")), [](const auto *, const auto &) {});
        // Read without a subscription, which makes cachedLazy the unwatched case in the counts
        // below.
        QVERIFY(waitFor([&] { return c.read(cachedLazy).isData(); }));
        QVERIFY(waitFor([&] { return c.read(cached).isData() && c.read(fresh).isData(); }));
        QVERIFY(waitFor([&] { return c.read(members(QStringLiteral("a"))).isData(); }));
        QVERIFY(c.read(cached).isFromCache());
        QVERIFY(!c.read(fresh).isFromCache());

        offline.clear(); // the backend answers
        // "cached" and "member a" are watched and were marked, so they go to build 2. "fresh" and
        // "member b" are watched as well but were not marked and stay at build 1, so invalidation
        // goes by the mark even within one family.
        c.invalidateAnsweredFromCache();
        QVERIFY(waitFor([&] { return c.read(cached).isData() && c.read(members(QStringLiteral("a"))).isData(); }));
        QCOMPARE(builds.value("cached"), 2);
        QCOMPARE(builds.value("member a"), 2);
        QCOMPARE(builds.value("fresh"), 1);
        QCOMPARE(builds.value("member b"), 1);
        QVERIFY(!c.read(cached).isFromCache());
        QCOMPARE(builds.value("cachedLazy"), 1); // not watched: read again when next read
        QVERIFY(waitFor([&] { return c.read(cachedLazy).isData(); }));
        QCOMPARE(builds.value("cachedLazy"), 2);

        // Nothing shows the cache's copy any more: nothing is read again.
        c.invalidateAnsweredFromCache();
        QCOMPARE(builds.value("cached"), 2);
        QCOMPARE(builds.value("cachedLazy"), 2);
        QCOMPARE(builds.value("member a"), 2);
    }

    void autoDisposeDropsStateWhenUnwatchedAndRefetches() {
        int builds = 0, disposals = 0;
        Provider<int> p(
            "p",
            [&](Ref ref) {
                ref.onDispose([&] { ++disposals; });
                return ++builds;
            },
            /*autoDispose=*/true);
        ProviderContainer c;
        {
            auto sub = c.listen(p, [](const int *, const int &) {});
            QCOMPARE(c.read(p), 1);
            // Gives a disposal that was wrongly queued the chance to run before the count is
            // checked.
            QCoreApplication::processEvents();
            QCOMPARE(disposals, 0); // watched: kept
        }
        // Disposal may come in a later turn of the event loop, so the test waits for it.
        // Afterwards the state is gone altogether and not just marked stale, which exists() shows.
        QVERIFY(waitFor([&] { return disposals == 1; }));
        QVERIFY(!c.exists(p));
        auto again = c.listen(p, [](const int *, const int &) {});
        QCOMPARE(c.read(p), 2); // re-created, so re-fetched
    }

    void autoDisposeIsKeptWhileADependantWatchesIt() {
        int disposals = 0;
        Provider<int> inner("inner", [&](Ref ref) {
            ref.onDispose([&] { ++disposals; });
            return 7;
        }, true);
        Provider<int> outer("outer", [&](Ref ref) { return ref.watch(inner) + 1; });
        ProviderContainer c;
        // Nobody subscribes here. `outer` is not auto-disposed, so its state stays after the read,
        // and its watch on `inner` is what keeps the auto-disposed `inner` alive.
        QCOMPARE(c.read(outer), 8);
        QTest::qWait(10);
        QCOMPARE(disposals, 0);
        QVERIFY(c.exists(inner));
    }

    void keptAliveProvidersAreNotDisposedWhenUnwatched() {
        int disposals = 0;
        // autoDispose is left at its default here, so the end of the subscription below must not
        // drop the state.
        Provider<int> p("p", [&](Ref ref) {
            ref.onDispose([&] { ++disposals; });
            return 1;
        });
        ProviderContainer c;
        { auto sub = c.listen(p, [](const int *, const int &) {}); }
        QTest::qWait(10);
        QCOMPARE(disposals, 0);
        QVERIFY(c.exists(p));
    }

    void containerDisposesInReverseDependencyOrder() {
        QStringList order;
        Provider<int> base("base", [&](Ref ref) {
            ref.onDispose([&] { order << "base"; });
            return 1;
        });
        Provider<int> middle("middle", [&](Ref ref) {
            ref.onDispose([&] { order << "middle"; });
            return ref.watch(base) + 1;
        });
        Provider<int> top("top", [&](Ref ref) {
            ref.onDispose([&] { order << "top"; });
            // `top` watches `middle` and `base`, and `middle` watches `base`, so their hooks have
            // to run in the order top, middle, base: a hook runs before what its provider depends
            // on is disposed. `other` is linked to none of them, and just its presence is checked,
            // through the count of 4.
            return ref.watch(middle) + ref.watch(base);
        });
        Provider<int> other("other", [&](Ref ref) {
            ref.onDispose([&] { order << "other"; });
            return 0;
        });
        {
            // The inner block ends the container while `order` and the providers are still alive,
            // so the hooks can write to the list and the test can read it afterwards.
            ProviderContainer c;
            QCOMPARE(c.read(other), 0);
            QCOMPARE(c.read(base), 1); // created before its dependants
            QCOMPARE(c.read(top), 3);
        }
        QCOMPARE(order.indexOf("top") < order.indexOf("middle"), true);
        QCOMPARE(order.indexOf("middle") < order.indexOf("base"), true);
        QCOMPARE(order.size(), 4);
    }

    void futureProviderGoesFromLoadingToData() {
        Gate gate;
        FutureProvider<QString> p("p", [&](Ref) -> QCoro::Task<QString> {
            co_await gate.wait();
            co_return QStringLiteral("done");
        });
        ProviderContainer c;
        QList<QString> states;
        // The loading state is there when listening starts and is not delivered. The build stays
        // suspended until the gate opens, so the list ends with the single entry "done".
        auto sub = c.listen(p, [&](const AsyncValue<QString> *, const AsyncValue<QString> &v) {
            states << (v.isLoading() ? "loading" : v.hasError() ? "error" : v.value());
        });
        QVERIFY(c.read(p).isLoading());
        gate.open = true;
        QVERIFY(waitFor([&] { return c.read(p).isData(); }));
        QCOMPARE(c.read(p).value(), QStringLiteral("done"));
        QCOMPARE(states, (QList<QString>{"done"}));
    }

    void asyncValueKeepsPreviousValueWhileLoadingAndOnError() {
        int run = 0;
        bool fail = false;
        FutureProvider<int> p("p", [&](Ref) -> QCoro::Task<int> {
            const int mine = ++run;
            QTimer t;
            t.start(5);
            co_await t;
            // Looked at after the pause. Build 1 answers 10 before the flag is set; build 2 starts
            // after it and throws.
            if (fail)
                throw std::runtime_error("backend down");
            co_return mine * 10;
        });
        ProviderContainer c;
        auto sub = c.listen(p, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        QCOMPARE(co_awaitValue(c, p), 10);

        fail = true;
        c.invalidate(p);
        // Read before the event loop turns, so build 2 has started and not yet answered: the state
        // is loading and still carries the 10 of build 1.
        const AsyncValue<int> loading = c.read(p);
        QVERIFY(loading.isLoading());
        QVERIFY(loading.hasValue());
        QCOMPARE(loading.value(), 10);

        QVERIFY(waitFor([&] { return !c.read(p).isLoading(); }));
        const AsyncValue<int> failed = c.read(p);
        // Error and value are not exclusive: the state reports the failure and keeps the last good
        // 10 beside it. Code that shows such a state has to decide which of the two it asks for
        // first.
        QVERIFY(failed.hasError());
        QCOMPARE(failed.errorText(), QStringLiteral("backend down"));
        QVERIFY(failed.hasValue());
        QCOMPARE(failed.value(), 10);
    }

    void staleResultsOfReplacedBuildsAreDropped() {
        int run = 0;
        int finished = 0;
        FutureProvider<int> p("p", [&](Ref) -> QCoro::Task<int> {
            const int mine = ++run;
            QTimer t;
            t.start(mine == 1 ? 50 : 5); // the first build finishes last
            co_await t;
            ++finished;
            co_return mine;
        });
        ProviderContainer c;
        auto sub = c.listen(p, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        // Replaces build 1, which needs 50 ms, with build 2, which needs 5. The replaced coroutine
        // is not cancelled and runs to its end, so its late answer of 1 must not overwrite the 2.
        c.invalidate(p);
        QVERIFY(waitFor([&] { return c.read(p).isData(); }));
        QCOMPARE(c.read(p).value(), 2);
        // The replaced build has answered too, and its result was dropped.
        QVERIFY(waitFor([&] { return finished == 2; }));
        // The count goes up just before the coroutine returns, so this pause leaves time for the
        // late result to reach the container.
        QTest::qWait(10);
        QCOMPARE(c.read(p).value(), 2);
    }

    void futureAwaitsTheSettledValueOrThrows() {
        FutureProvider<int> ok("ok", [](Ref) -> QCoro::Task<int> {
            QTimer t;
            t.start(5);
            co_await t;
            co_return 42;
        });
        FutureProvider<int> bad("bad", [](Ref) -> QCoro::Task<int> {
            QTimer t;
            t.start(5);
            co_await t;
            throw std::runtime_error("nope");
        });
        ProviderContainer c;
        QCOMPARE(co_awaitValue(c, ok), 42);
        bool threw = false;
        QString message;
        bool finished = false;
        // Both callbacks end the wait, so an unexpected value fails on `threw` straight away and
        // does not run into the timeout.
        whenDone<int>(
            c.future(bad), [&](int) { finished = true; },
            [&](std::exception_ptr e) {
                threw = true;
                message = errorMessage(e);
                finished = true;
            });
        QVERIFY(waitFor([&] { return finished; }));
        QVERIFY(threw);
        QCOMPARE(message, QStringLiteral("nope"));
    }

    void futureProviderWatchingAnotherRebuildsOnItsChange() {
        NotifierProvider<CounterNotifier> counter("counter");
        FutureProvider<int> squared("squared", [&](Ref ref) -> QCoro::Task<int> {
            const int n = ref.watch(counter);
            QTimer t;
            t.start(1);
            co_await t;
            co_return n * n;
        });
        ProviderContainer c;
        auto sub = c.listen(squared, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        QCOMPARE(co_awaitValue(c, squared), 0);
        c.notifier(counter).set(3);
        // set(3) has already started the new build, as `squared` is watched. The future asked for
        // next waits for that build and gives 9, not the earlier 0.
        QVERIFY(c.read(squared).isLoading());
        QCOMPARE(co_awaitValue(c, squared), 9);
    }

    void futureWatchingAReloadingFutureRebuildsAfterIt() {
        int userRun = 0;
        FutureProvider<int> user("user", [&](Ref) -> QCoro::Task<int> {
            const int mine = ++userRun;
            QTimer t;
            t.start(2);
            co_await t;
            co_return mine;
        });
        FutureProvider<int> modules("modules", [&](Ref ref) -> QCoro::Task<int> {
            const AsyncValue<int> u = ref.watch(user);
            // Takes whatever state `user` is in and does not wait for it: -1 while there is no
            // value, then a rebuild with 1 * 100 once it has answered.
            co_return u.hasValue() ? u.value() * 100 : -1;
        });
        ProviderContainer c;
        auto sub = c.listen(modules, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        // Being data is not enough here, because `modules` is also data while it holds -1. During
        // the reload `user` keeps its old value, so 100 can show again before 200; hence the same
        // test of the value below.
        QVERIFY(QTest::qWaitFor([&] { return c.read(modules).isData() && c.read(modules).value() == 100; },
                                kestrin::test::kPatienceMs));
        c.invalidate(user); // the user loads again while modules watches it
        QVERIFY(!c.read(modules).hasError());
        QVERIFY(QTest::qWaitFor([&] { return c.read(modules).isData() && c.read(modules).value() == 200; },
                                kestrin::test::kPatienceMs));
    }

    // A value scoped to another (a list of the signed-in user) is dropped
    // when that one changes: the rebuild loads without it, where a plain
    // watch keeps the previous value while loading. With a key, only a
    // change of the key drops it.
    void scopedValueIsDroppedWhenItsScopeChanges_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("watchScope") << "scope" << 1 << true;
        QTest::newRow("watch") << "watch" << 1 << false;
        // The key is v / 10 in whole numbers. Going from 0 to 10 changes it from 0 to 1 and drops
        // the value; going from 0 to 5 leaves it at 0, so the list still rebuilds, to 105, but
        // keeps its 100 while loading.
        QTest::newRow("key changed") << "key" << 10 << true;
        QTest::newRow("same key") << "key" << 5 << false;
    }
    void scopedValueIsDroppedWhenItsScopeChanges() {
        QFETCH(QString, how);
        QFETCH(int, next);
        QFETCH(bool, dropped);
        NotifierProvider<CounterNotifier> owner("owner");
        FutureProvider<int> list("list", [&](Ref ref) -> QCoro::Task<int> {
            int o = 0;
            if (how == "scope")
                o = ref.watchScope(owner);
            else if (how == "key")
                o = ref.watchScope(owner, [](const int &v) { return v / 10; });
            else
                o = ref.watch(owner);
            QTimer t;
            t.start(2);
            co_await t;
            co_return o + 100;
        });
        ProviderContainer c;
        QList<std::optional<int>> seen; // the values listeners were handed
        auto sub = c.listen(list, [&](const AsyncValue<int> *, const AsyncValue<int> &next) {
            seen << (next.hasValue() ? std::optional<int>(next.value()) : std::nullopt);
        });
        QCOMPARE(co_awaitValue(c, list), 100);
        // Forgets the deliveries of the first load, so that just those caused by the change of
        // owner are compared.
        seen.clear();
        c.notifier(owner).set(next);
        QVERIFY(c.read(list).isLoading());
        QCOMPARE(c.read(list).hasValue(), !dropped);
        QCOMPARE(co_awaitValue(c, list), next + 100);
        // Two deliveries are expected, the loading state and the answer. For next = 1 a scope
        // gives no value and then 101, a plain watch 100 and then 101.
        const std::optional<int> whileLoading = dropped ? std::nullopt : std::optional<int>(100);
        QCOMPARE(seen, (QList<std::optional<int>>{whileLoading, next + 100}));
    }

    // Whatever is built on a scoped value goes with it, also when nobody
    // watches it, and also when it had only been marked for a rebuild.
    void dependantsAndUnwatchedValuesOfAScopeAreDropped() {
        NotifierProvider<CounterNotifier> owner("owner");
        NotifierProvider<CounterNotifier> other("other");
        FutureProvider<int> list("list", [&](Ref ref) -> QCoro::Task<int> {
            const int o = ref.watchScope(owner);
            QTimer t;
            t.start(2);
            co_await t;
            co_return o * 10;
        });
        FutureProvider<int> count("count", [&](Ref ref) -> QCoro::Task<int> {
            const AsyncValue<int> l = ref.watch(list);
            co_return l.hasValue() ? l.value() + 1 : -1;
        });
        FutureProvider<int> lazy("lazy", [&](Ref ref) -> QCoro::Task<int> {
            const int o = ref.watchScope(owner);
            const int x = ref.watch(other);
            QTimer t;
            t.start(2);
            co_await t;
            co_return o * 100 + x;
        });
        ProviderContainer c;
        auto sub = c.listen(count, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        // `count` answers -1 as long as `list` has no value, so the wait looks for 0 * 10 + 1 = 1
        // and not just for data.
        QVERIFY(waitFor([&] { return c.read(count).isData() && c.read(count).value() == 1; }));
        QCOMPARE(co_awaitValue(c, lazy), 0);
        c.notifier(other).set(1); // lazy: marked for a rebuild, its value kept meanwhile
        c.notifier(owner).set(2);
        // The dependant lost its value of the previous scope at once.
        QVERIFY(!c.read(count).hasValue() || c.read(count).value() != 1);
        // This read finds `lazy` loading without the 0 it had under owner 0. Its answer takes in
        // both changes: 2 * 100 + 1 = 201.
        const AsyncValue<int> rebuilt = c.read(lazy);
        QVERIFY(rebuilt.isLoading());
        QVERIFY(!rebuilt.hasValue());
        QCOMPARE(co_awaitValue(c, lazy), 201);
        // The list now gives 2 * 10 = 20, and `count` follows with 21.
        QVERIFY(waitFor([&] { return c.read(count).isData() && c.read(count).value() == 21; }));
    }

    // When a scope changes, no dependant rebuilds on another dependant's value
    // of the previous scope, in whatever order they are reached.
    void noDependantReadsAStaleValueOfTheScope() {
        NotifierProvider<CounterNotifier> owner("owner");
        Provider<int> user("user", [&](Ref ref) { return ref.watchScope(owner) * 10; });
        int stale = 0;
        // Held by pointer, so that growth of the vector does not move a provider the container has
        // already been given.
        std::vector<std::unique_ptr<Provider<int>>> lists;
        std::vector<Subscription> subs;
        ProviderContainer c;
        for (int i = 0; i < 8; ++i) {
            lists.push_back(std::make_unique<Provider<int>>("list", [&](Ref ref) {
                const int o = ref.watchScope(owner);
                const int u = ref.watch(user);
                // Both values derive from the same owner and have to agree. With owner at 2, a
                // `user` of 10 would be left over from owner 1 and count as stale.
                if (u != o * 10)
                    ++stale;
                return u;
            }));
            subs.push_back(c.listen(*lists.back(), [](const int *, const int &) {}));
        }
        // After the last change owner is 3, so the eight lists must hold 30, without a single
        // build having mixed two owners on the way.
        for (int v = 1; v <= 3; ++v)
            c.notifier(owner).set(v);
        QCOMPARE(stale, 0);
        for (auto &l : lists)
            QCOMPARE(c.read(*l), 30);
    }

    void streamProviderDeliversEventsAndStopsAfterDispose() {
        std::optional<StreamSink<int>> sinkOut;
        bool cleaned = false;
        StreamProvider<int> s(
            "s",
            [&](Ref ref, StreamSink<int> sink) {
                // Copies the sink out of the build, so the test can act as the source. The copy
                // outlives the provider's state and shows what a source meets that holds on too
                // long: isActive() is false and add() has no effect.
                sinkOut = sink;
                ref.onDispose([&] { cleaned = true; });
            },
            true);
        ProviderContainer c;
        QList<int> seen;
        {
            auto sub = c.listen(s, [&](const AsyncValue<int> *, const AsyncValue<int> &v) {
                if (v.hasValue())
                    seen << v.value();
            });
            QVERIFY(c.read(s).isLoading());
            // add() reaches the listener before it returns: the list is compared below without a
            // turn of the event loop.
            sinkOut->add(1);
            sinkOut->add(2);
            QCOMPARE(seen, (QList<int>{1, 2}));
        }
        QVERIFY(waitFor([&] { return cleaned; }));
        QVERIFY(!sinkOut->isActive());
        sinkOut->add(3); // dropped, no crash
        QCOMPARE(seen.size(), 2);
    }

    void asyncNotifierBuildsAndUpdates() {
        AsyncNotifierProvider<NamesNotifier> names("names");
        ProviderContainer c;
        auto sub = c.listen(names, [](const AsyncValue<QStringList> *, const AsyncValue<QStringList> &) {});
        QVERIFY(waitFor([&] { return c.read(names).isData(); }));
        QCOMPARE(c.read(names).value(), QStringList{"Ada"});
        bool done = false;
        // The call comes back while the addition still waits for its timer, so the loading state
        // in between can be read; `done` marks its end.
        whenDone<void>(c.notifier(names).add("Grace"), [&] { done = true; }, [](std::exception_ptr) {});
        QVERIFY(c.read(names).isLoading());
        QCOMPARE(c.read(names).value(), QStringList{"Ada"}); // previous value kept while loading
        QVERIFY(waitFor([&] { return done; }));
        QCOMPARE(c.read(names).value(), (QStringList{"Ada", "Grace"}));
    }

    void overridesReplaceBodiesInTheirOrder() {
        Provider<QString> name("name", [](Ref) -> QString { throw UnimplementedError("name not overridden"); });
        Provider<QString> greeting("greeting", [&](Ref ref) { return "Hello " + ref.watch(name); });
        // Both overrides name the same provider, and the later one wins. `greeting` gets it
        // through its ordinary watch, and the throwing body of `name` is not run.
        ProviderContainer c({name.overrideWithValue("first"), name.overrideWithValue("second")});
        QCOMPARE(c.read(greeting), QStringLiteral("Hello second"));
    }

    void missingOverrideFailsWithItsMessage() {
        Provider<QString> name("name", [](Ref) -> QString { throw UnimplementedError("name not overridden"); });
        Provider<QString> greeting("greeting", [&](Ref ref) { return "Hello " + ref.watch(name); });
        ProviderContainer c;
        try {
            // The read starts the build of `greeting`, which fails inside its watch of `name`. The
            // error comes out here as the same type, so a caller can catch it by that type.
            c.read(greeting);
            QFAIL("expected an error");
        } catch (const UnimplementedError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("name not overridden"));
        }
    }

    // A listener is never called inside a build: it gets the state the build
    // ended in, and reading the provider it listens to (or a dependant being
    // rebuilt) gives that completed value instead of a circular-build error.
    void listenersRunAfterTheBuild_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain provider") << "plain";
        QTest::newRow("async notifier, answered at once") << "async now";
        QTest::newRow("async notifier, answered later") << "async later";
        QTest::newRow("dependant of the invalidated provider") << "dependant";
    }
    void listenersRunAfterTheBuild() {
        QFETCH(QString, kind);
        ProviderContainer c;
        QStringList seen; // what each call was handed and what a read gave then
        std::vector<Subscription> subs;
        if (kind == "plain" || kind == "dependant") {
            int builds = 0;
            Provider<int> base("base", [&](Ref) { return ++builds * 10; });
            Provider<int> plusOne("plusOne", [&](Ref ref) { return ref.watch(base) + 1; });
            // In the dependant case the provider that is invalidated and the one listened to
            // differ, so the listener runs because of a rebuild further up the chain.
            const Provider<int> &listened = kind == "plain" ? base : plusOne;
            subs.push_back(c.listen(listened, [&](const int *, const int &next) {
                seen << QString("%1/%2").arg(next).arg(c.read(listened));
            }));
            c.invalidate(base);
            // Build 2 of `base` gives 20, and `plusOne` 21. The same number on both sides of the
            // slash shows that the read inside the listener got the finished value.
            QCOMPARE(seen, QStringList{kind == "plain" ? "20/20" : "21/21"});
            return;
        }
        // The second argument creates the notifier, which lets the test set `delayed` before
        // build() runs.
        AsyncNotifierProvider<NamesNotifier> names("names", [kind] {
            auto n = std::make_unique<NamesNotifier>();
            n->delayed = kind == "async later";
            return n;
        });
        subs.push_back(c.listen(names, [&](const AsyncValue<QStringList> *, const AsyncValue<QStringList> &next) {
            const AsyncValue<QStringList> now = c.read(names);
            c.notifier(names); // the notifier is there to be used, too
            seen << QString("%1 %2 / %3 %4")
                        .arg(next.isLoading() ? "loading" : "data", next.valueOr({}).join(','),
                             now.isLoading() ? "loading" : "data", now.valueOr({}).join(','));
        }));
        QVERIFY(waitFor([&] { return c.read(names).isData(); }));
        // The deliveries of the first load are not part of what is compared.
        seen.clear();
        c.invalidate(names);
        QVERIFY(waitFor([&] { return c.read(names).isData(); }));
        // An immediate answer goes from Ada to an equal Ada, without a delivery. A delayed one
        // passes through loading with Ada kept and then back to data, which makes two.
        if (kind == "async now")
            QCOMPARE(seen, QStringList{}); // it ended where it was: nothing to tell
        else
            QCOMPARE(seen, (QStringList{"loading Ada / loading Ada", "data Ada / data Ada"}));
    }

    // A listener that throws does not keep the others from hearing of the
    // change; its error reaches the one who started the build.
    void aThrowingListenerLeavesTheOthersTold() {
        int builds = 0;
        Provider<int> a("a", [&](Ref) { return ++builds; });
        Provider<int> b("b", [&](Ref ref) { return ref.watch(a) * 2; });
        ProviderContainer c;
        QList<int> told;
        auto throwing = c.listen(a, [&](const int *, const int &) { throw std::runtime_error("listener failed"); });
        auto other = c.listen(b, [&](const int *, const int &next) { told << next; });
        // The listener of `a` throws during this call. `b` is still rebuilt and its listener told
        // 2 * 2 = 4, and the error comes out of invalidate().
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.invalidate(a));
        QCOMPARE(told, QList<int>{4});
        // With the throwing listener closed the next invalidation passes without an error: build 3
        // gives 3 * 2 = 6, so the throw left the container usable.
        throwing.close();
        c.invalidate(a);
        QCOMPARE(told, (QList<int>{4, 6}));
    }

    // An answer overtaken by a later request leaves the state alone; an
    // equal value set with setStateAndNotify is still told.
    void overtakenBuildsAndForcedNotifications() {
        AsyncNotifierProvider<OvertakenNotifier> p("overtaken");
        ProviderContainer c;
        int calls = 0;
        auto sub = c.listen(p, [&](const AsyncValue<int> *, const AsyncValue<int> &) { ++calls; });
        QVERIFY(waitFor([&] { return !c.read(p).isLoading(); }));
        QVERIFY(c.read(p).isData());
        QCOMPARE(c.read(p).value(), 7); // the state set meanwhile, not the build's overtaken answer
        calls = 0;
        c.notifier(p).setState(AsyncValue<int>::data(7));
        QCOMPARE(calls, 0);
        c.notifier(p).setStateAndNotify(AsyncValue<int>::data(7));
        QCOMPARE(calls, 1);
    }

    void guardedCompletionSkipsADeletedView() {
        bool called = false;
        auto *view = new QObject;
        auto slow = []() -> QCoro::Task<int> {
            QTimer t;
            t.start(10);
            co_await t;
            co_return 1;
        };
        whenDoneFor<int>(view, slow(), [&](int) { called = true; }, [&](std::exception_ptr) { called = true; });
        // The event loop has not turned since the task began, so the view goes while the answer is
        // pending. The task needs 10 ms and the pause is 40, which leaves it time to finish. Both
        // callbacks set the flag, so neither a value nor an error may arrive.
        delete view;
        QTest::qWait(40);
        QVERIFY(!called);
    }

public:
    // A minimal synchronous source. Its setters go through setState, so an equal value is not told
    // and a new one rebuilds dependants before the setter returns.
    struct CounterNotifier : Notifier<int> {
        int build() override { return 0; }
        void increment() { setState(state() + 1); }
        void set(int v) { setState(v); }
    };

    struct NamesNotifier : AsyncNotifier<QStringList> {
        // Left false, build() finishes without suspending and the answer is there at once; true
        // makes it come after a 5 ms timer.
        bool delayed = false;
        QCoro::Task<QStringList> build() override {
            if (delayed) {
                QTimer t;
                t.start(5);
                co_await t;
            }
            co_return QStringList{"Ada"};
        }
        // Call it while the state has a value and no other add() is running, since the new list is
        // made from the copy taken at the start. The name is taken by value because it is used
        // after the pause, when a caller's temporary would be gone.
        QCoro::Task<void> add(QString name) {
            const QStringList before = state().value();
            // withPrevious attaches the current list to the loading state; without it, readers
            // would find no names until the timer has fired.
            setState(AsyncValue<QStringList>::loading().withPrevious(state()));
            QTimer t;
            t.start(5);
            co_await t;
            setState(AsyncValue<QStringList>::data(before + QStringList{name}));
        }
    };

    // Its build answers after a state was set by a later request.
    struct OvertakenNotifier : AsyncNotifier<int> {
        QCoro::Task<int> build() override {
            QTimer t;
            t.start(20);
            // Fires 15 ms before the build's own timer, so the state is already 7 when the build
            // comes to its end.
            QTimer::singleShot(5, [this] { setState(AsyncValue<int>::data(7)); });
            co_await t;
            // Ends the build without a value. Unlike the runtime_error in the future providers
            // above, it must not turn the state into an error.
            throw BuildOvertaken();
        }
    };

    // Makes an ordinary blocking call out of a provider's future: it runs the event loop until the
    // value or the error arrives, then returns the one or rethrows the other. Despite the name it
    // is no coroutine. A timeout throws as well, since there would be nothing to return.
    template<class P>
    static typename P::ValueType co_awaitValue(ProviderContainer &c, const P &p) {
        std::optional<typename P::ValueType> out;
        std::exception_ptr err;
        bool done = false;
        whenDone<typename P::ValueType>(
            c.future(p),
            [&](typename P::ValueType v) {
                out = v;
                done = true;
            },
            [&](std::exception_ptr e) {
                err = e;
                done = true;
            });
        if (!QTest::qWaitFor([&] { return done; }, kestrin::test::kPatienceMs))
            throw std::runtime_error("timed out");
        // The error is rethrown here, in the caller's flow, and not inside the callback, where it
        // would go to the code that completes the future.
        if (err)
            std::rethrow_exception(err);
        // Reached when `done` is set and there is no error, so the value callback has run and
        // `out` is filled.
        return *out;
    }
};

// Timers and coroutines need an event loop, but nothing here draws.
QTEST_GUILESS_MAIN(TestProviderContainer)
#include "tst_provider_container.moc"
