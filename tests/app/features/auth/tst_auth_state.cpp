// The auth state over the stand-in: the notifier's transitions (keeping the
// user it held), the synchroniser's reload rules, the login and sign-up view
// models, and the sign-in redirect driven by real state changes.
#include "auth_fixture.h"

#include "core/router/app_router.h"
#include "features/admin/staff_management.h"
#include "features/admin/staff_repository.h"
#include "features/auth/auth_view_models.h"
#include "test_waits.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;
using json = nlohmann::ordered_json;

namespace {
// Drives the auth notifier, its synchroniser, the router's redirect and the login, sign-up and
// splash view models against the fixture's server, checking both the state they reach and the
// requests they send. Each test builds its own AuthFixture, so sessions, cached rows and injected
// faults do not carry over. The usual order is to start the synchroniser when events should drive
// the state, settle the notifier, clear the recorded requests, act, and then await or poll. A
// state can lack a user in two ways, with no value or with an empty optional, and this helper
// folds both into a null pointer. Callers that dereference the result keep the state in a local or
// a log meanwhile.
const MaybeUser *heldUser(const AsyncValue<MaybeUser> &state) {
    const MaybeUser *held = state.valueOrNull();
    return held && held->has_value() ? held : nullptr;
}

// Every state the notifier passes through after it was made.
struct StateLog {
    // Copies in order of arrival, so first() is the first transition after the log was made, not
    // the state that held at that moment.
    QList<AsyncValue<MaybeUser>> states;
    Subscription sub;
    // The callback captures this, so a log has to stay where it was built: a copied or moved one
    // would leave the listener writing to the old object.
    explicit StateLog(ProviderContainer &c) {
        sub = c.listen(authNotifierProvider,
                       [this](const AsyncValue<MaybeUser> *, const AsyncValue<MaybeUser> &next) { states << next; });
    }
    // Counts loading states, including those that still carry the previous user. A log of loading,
    // then data gives 1; a clear that goes straight to data gives 0.
    int loadingCount() const {
        int n = 0;
        for (const auto &s : states)
            n += s.isLoading() ? 1 : 0;
        return n;
    }
};

// A secret store whose reads wait until it is opened, as the platform's
// store answers a while after the app asked.
class GatedSecretStore : public SecretStore {
public:
    // The inner store is shared, so a session another client saved there is what a read finds once
    // the gate opens.
    explicit GatedSecretStore(std::shared_ptr<MemorySecretStore> inner) : m_inner(std::move(inner)) {}
    // A read made before open() suspends on the gate object's signal and then goes on to the inner
    // store; a later one skips the wait. Only reads are held back, writes and removals pass
    // straight through.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (!m_open)
            co_await qCoro(&m_gate, &QObject::objectNameChanged);
        co_return co_await m_inner->read(key);
    }
    QCoro::Task<bool> write(QString key, QString value) override { return m_inner->write(key, value); }
    QCoro::Task<bool> remove(QString key) override { return m_inner->remove(key); }
    void open() {
        // The flag goes up before the signal. A resumed read may lead straight to another one,
        // which has to find the gate open, because the name changes only once and a late waiter
        // would never be woken.
        m_open = true;
        m_gate.setObjectName(QStringLiteral("open"));
    }

private:
    std::shared_ptr<MemorySecretStore> m_inner;
    QObject m_gate;
    bool m_open = false;
};

// Runs the event loop until the notifier's current load has finished. In tests that have read
// nothing before, this is also the first use of the notifier.
void settle(AuthFixture &f) { await(f.container->future(authNotifierProvider)); }

// With exceptions switched off, a body that is not JSON comes back as a discarded value instead of
// throwing from the parser.
json bodyOf(const kestrin::standin::RecordedRequest &r) { return json::parse(r.body.toStdString(), nullptr, false); }
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data only fills the table for its
// namesake, which then runs once per row with a new fixture.
class TestAuthState : public QObject {
    Q_OBJECT

private slots:
    // --- the notifier -----------------------------------------------------

    void buildWithoutSessionSettlesOnNoUser() {
        AuthFixture f;
        // Cleared before the notifier is first used, so the empty list checked at the end means
        // that settling without a session sends nothing.
        f.server.clearRequests();
        settle(f);
        const auto state = f.container->read(authNotifierProvider);
        QVERIFY(state.isData());
        QVERIFY(!heldUser(state));
        QCOMPARE(authGateOf(state), AuthGate::SignedOut);
        QVERIFY(f.requests().isEmpty());
    }

    void failedSignInLeavesNoUserAndTheNextOneSucceeds() {
        AuthFixture f;
        settle(f);
        AuthNotifier &n = f.container->notifier(authNotifierProvider);
        // The await returns normally although the sign-in is refused: the failure is reported
        // through the notifier's state, not thrown to the caller.
        await(n.signInWithEmail(kTeacher, QStringLiteral("not the password")));
        auto state = f.container->read(authNotifierProvider);
        QVERIFY(state.hasError());
        QVERIFY(!heldUser(state));
        // An error without a user counts as signed out, the same gate as settled data without a
        // user. The error does not stick either: the next good sign-in replaces it with data.
        QCOMPARE(authGateOf(state), AuthGate::SignedOut);

        await(n.signInWithEmail(kTeacher, f.server.demoPassword()));
        state = f.container->read(authNotifierProvider);
        QVERIFY(state.isData());
        QCOMPARE((*heldUser(state))->fullName, QStringLiteral("Thandi Mokoena"));
        QCOMPARE(authGateOf(state), AuthGate::HasRole);
    }

    void reloadKeepsThePreviousUserWhileLoadingAndAfterAFailure() {
        AuthFixture f;
        f.signIn(kTeacher);
        settle(f);
        // Made after the first load has settled, so the first entry is the reload's own loading
        // state.
        StateLog log(*f.container);
        AuthNotifier &n = f.container->notifier(authNotifierProvider);

        // Offline, with a cached role row that cannot be read: the load fails.
        const QString uid = f.client->auth().currentUser()->id();
        await(f.cache->put(QStringLiteral("user_roles"), QStringLiteral("bad"), json{{"id", 1}}, uid));
        f.server.setUnreachable(true);
        await(n.reload());

        QVERIFY(log.states.size() >= 2);
        QVERIFY(log.states.first().isLoading());
        QVERIFY(heldUser(log.states.first()));
        // Loading outranks the held user in the gate, even though the user is still there to be
        // shown.
        QCOMPARE(authGateOf(log.states.first()), AuthGate::Loading);
        const auto last = f.container->read(authNotifierProvider);
        QVERIFY(last.hasError());
        QVERIFY(heldUser(last));
        QCOMPARE((*heldUser(last))->fullName, QStringLiteral("Thandi Mokoena"));
        // After the failure the held user decides again, so a load that fails offline leaves a
        // signed-in user with their role rather than sending them to the login screen.
        QCOMPARE(authGateOf(last), AuthGate::HasRole);
    }

    void signOutAndClearUser() {
        AuthFixture f;
        f.signIn(kHeadmaster);
        settle(f);
        AuthNotifier &n = f.container->notifier(authNotifierProvider);
        QVERIFY(heldUser(f.container->read(authNotifierProvider)));
        await(n.signOut());
        QVERIFY(!heldUser(f.container->read(authNotifierProvider)));
        // Signing out ends the client's session as well as emptying the notifier.
        QVERIFY(!f.client->auth().currentSession().has_value());

        await(n.signInWithEmail(kHeadmaster, f.server.demoPassword()));
        QVERIFY(heldUser(f.container->read(authNotifierProvider)));
        // Takes effect at once: the state is read on the next line with no await between, and it
        // is settled data, not loading.
        n.clearUser();
        const auto state = f.container->read(authNotifierProvider);
        QVERIFY(state.isData() && !heldUser(state));
    }

    // --- the synchroniser -------------------------------------------------

    // What an auth event does, by the state the notifier offers at that moment.
    void synchroniser_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("event");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<bool>("clears");
        const int in = int(AuthChangeEvent::SignedIn), refreshed = int(AuthChangeEvent::TokenRefreshed),
                  out = int(AuthChangeEvent::SignedOut), updated = int(AuthChangeEvent::UserUpdated);
        // The table's rule: a held user makes every event but a sign-out a no-op, so a token
        // refresh does not fetch the profile again. With no user, whether settled or after an
        // error, a sign-in or refresh starts a load. During a load a sign-in starts no second one,
        // but a sign-out still clears.
        QTest::newRow("user, signed in") << "user" << in << false << false;
        QTest::newRow("user, token refreshed") << "user" << refreshed << false << false;
        QTest::newRow("user, signed out") << "user" << out << false << true;
        QTest::newRow("user, user updated") << "user" << updated << false << false;
        QTest::newRow("none, signed in") << "none" << in << true << false;
        QTest::newRow("none, token refreshed") << "none" << refreshed << true << false;
        QTest::newRow("failed sign-in, signed in") << "error" << in << true << false;
        QTest::newRow("loading, signed in") << "loading" << in << false << false;
        QTest::newRow("loading, signed out") << "loading" << out << false << true;
    }
    void synchroniser() {
        QFETCH(QString, held);
        QFETCH(int, event);
        QFETCH(bool, reloads);
        QFETCH(bool, clears);
        AuthFixture f;
        // Reading the provider starts the synchroniser. It has to be running before the sign-in
        // below, whose event is what loads the user.
        f.container->read(authStreamSyncProvider);
        AuthNotifier &n = f.container->notifier(authNotifierProvider);
        // The loading rows first need a settled user as well; the reload further down then puts
        // them back into loading with that user held.
        if (held == "user" || held == "loading") {
            f.signIn(kTeacher); // its own event lets the synchroniser load the user
            QVERIFY(waitUntil([&] { return heldUser(f.container->read(authNotifierProvider)) != nullptr; }));
            settle(f);
        } else if (held == "error") {
            // Leaves an error with no user held, a state the synchroniser has to treat like having
            // none.
            await(n.signInWithEmail(kTeacher, QStringLiteral("wrong password")));
            QVERIFY(f.container->read(authNotifierProvider).hasError());
        } else {
            settle(f);
        }
        if (held == "loading") {
            // Not awaited, because the test needs the load still in flight. The state turns to
            // loading before the call returns, as the next check shows.
            fireAndForget(n.reload());
            QVERIFY(f.container->read(authNotifierProvider).isLoading());
        }

        // Made after any reload above, so only loads caused by the event are counted. In the row
        // "loading, signed in" the notifier is loading already, yet the count has to stay 0.
        StateLog log(*f.container);
        AuthState state;
        state.event = AuthChangeEvent(event);
        // The session is whatever the client holds, so event and session may disagree. A sign-in
        // with no user held arrives without a session and still reloads; a sign-out with a user
        // held arrives with one and still clears.
        state.session = f.client->auth().currentSession();
        emit f.client->auth().authStateChanged(state);
        if (reloads)
            KESTRIN_TRY_VERIFY(log.loadingCount() > 0);
        else
            QTest::qWait(20); // nothing is loaded again
        const int loadsStarted = log.loadingCount();
        QCOMPARE(loadsStarted > 0, reloads);
        if (clears) {
            KESTRIN_TRY_VERIFY(!log.states.isEmpty());
            // The first state after a sign-out is already data without a user. Clearing does not
            // pass through loading, and it does not wait for a load in flight.
            QVERIFY(log.states.first().isData() && !heldUser(log.states.first()));
        }
        // Lets a load started by the event finish before the fixture is torn down.
        settle(f);
    }

    // --- the sign-in redirect, driven by the state ------------------------

    void routerFollowsTheAuthState() {
        AuthFixture f;
        f.container->read(authStreamSyncProvider);
        auto router = f.container->read(routerProvider);
        settle(f);
        // Locations are polled rather than compared at once, as the redirect may follow the state
        // change only after further turns of the event loop.
        QVERIFY(waitUntil([&] { return router->state().matchedLocation() == "/login"; }));

        // The account without a role waits, and moves on once it has one.
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kWaiting, f.server.demoPassword()));
        QVERIFY(waitUntil([&] { return router->state().matchedLocation() == "/waiting"; }));
        // Asking for another page by hand does not get a user without a role past the waiting
        // screen.
        router->go(QStringLiteral("/home"));
        QVERIFY(waitUntil([&] { return router->state().matchedLocation() == "/waiting"; }));

        WaitingViewModel waiting;
        waiting.attachTo(*f.container);
        QVERIFY(waiting.hasUser());
        QCOMPARE(waiting.email(), kWaiting);
        // Nothing has changed on the server yet, so the reload has to leave the user both signed
        // in and waiting.
        await(waiting.reload());
        QVERIFY(waitUntil([&] { return router->state().matchedLocation() == "/waiting"; }));
        QVERIFY(waiting.hasUser());

        // Written straight into the server's store, so the app hears nothing of the new role until
        // the reload that follows.
        f.server.store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'teacher')",
                              {QString(StandinServer::kDemoWaitingUserId), QString(StandinServer::kDemoSchoolId)});
        await(waiting.reload());
        QVERIFY(waitUntil([&] { return router->state().matchedLocation() == "/home"; }));

        await(waiting.signOutQuietly());
        QVERIFY(waitUntil([&] { return router->state().matchedLocation() == "/login"; }));
    }

    void splashStaysWhileTheUserLoads() {
        AuthFixture f;
        // Signed in before the synchroniser and the router are read, so both start with a session
        // whose user is not loaded yet.
        f.signIn(kHeadmaster);
        f.container->read(authStreamSyncProvider);
        auto router = f.container->read(routerProvider);
        // This check and the next must come before anything that runs the event loop, or the load
        // could finish and the splash be gone.
        QCOMPARE(router->state().matchedLocation(), QStringLiteral("/splash"));
        QVERIFY(f.container->read(authNotifierProvider).isLoading());
        QVERIFY(waitUntil([&] { return router->state().matchedLocation() == "/home"; }));
    }

    // The app shows its splash while the stored session is still being read:
    // nothing routes or goes out as signed out meanwhile, and the session,
    // once read, takes the user past the splash.
    void theStoredSessionRoutesPastTheSplashWhenItArrives() {
        AuthFixture f;
        auto memory = std::make_shared<MemorySecretStore>();
        {
            // A first client signs in and saves its session to the shared memory store, then is
            // destroyed at the end of the scope. The second client can know the session only by
            // reading it back.
            auto first = std::make_unique<SupabaseClient>(clientOptions(f.server, memory));
            await(first->start());
            f.signIn(kHeadmaster, first.get());
        }
        auto store = std::make_shared<GatedSecretStore>(memory);
        SupabaseClient client(clientOptions(f.server, store));
        // The start gets as far as its first read, which waits at the gate. The task is kept so
        // that it can be awaited once the store is open.
        auto started = client.start();
        QVERIFY(client.auth().isLoadingSession());
        // A separate container is needed because the fixture's own one does not use this gated
        // client; the database is still the fixture's.
        ProviderContainer container({supabaseClientProvider.overrideWithValue(&client),
                                     appDatabaseProvider.overrideWithValue(f.db)});
        f.server.clearRequests();
        container.read(authStreamSyncProvider);
        auto router = container.read(routerProvider);
        // Gives a premature redirect, auth event or request time to happen, so that the checks
        // below would catch it.
        QTest::qWait(150);
        QCOMPARE(router->state().matchedLocation(), QStringLiteral("/splash"));
        QVERIFY(container.read(authNotifierProvider).isLoading());
        // No auth event at all has come through yet, not even a signed-out one, which would have
        // sent the router to the login page.
        QVERIFY(!container.read(authStateStreamProvider).hasValue());
        QVERIFY(f.requests().isEmpty());

        store->open();
        await(std::move(started));
        QVERIFY(!client.auth().isLoadingSession());
        QVERIFY(waitUntil([&] { return router->state().matchedLocation() == "/home"; }));
        const auto state = container.read(authNotifierProvider);
        QVERIFY(heldUser(state));
        QCOMPARE((*heldUser(state))->authUser.email(), kHeadmaster);
        // Every request went with the user's token.
        const auto sent = f.requests();
        // Without this the loop below would pass on an empty list. Requests made without a user's
        // session carry the publishable key as their bearer token, so none may show it.
        QVERIFY(!sent.isEmpty());
        for (const auto &r : sent)
            QVERIFY2(r.headers.value("authorization") != "Bearer " + f.server.publishableKey().toUtf8(), qPrintable(r.path));
    }

    // --- login -------------------------------------------------------------

    void loginSendsTheTrimmedAddressAndThePasswordAsTyped() {
        AuthFixture f;
        // The password's outer spaces are part of it, so the sign-in would be refused if the view
        // model trimmed them along with the address.
        f.server.createUser(QStringLiteral("spaced@demo.kestrin.test"), QStringLiteral("  two words  "));
        settle(f);
        LoginViewModel vm;
        vm.attachTo(*f.container);
        vm.setEmail(QStringLiteral("  spaced@demo.kestrin.test \t"));
        vm.setPassword(QStringLiteral("  two words  "));
        f.server.clearRequests();
        await(vm.submit());
        const auto tokens = f.requests("/auth/v1/token");
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(bodyOf(tokens[0])["email"], "spaced@demo.kestrin.test");
        QCOMPARE(bodyOf(tokens[0])["password"], "  two words  ");
        QCOMPARE(vm.errorMessage(), QString());
        QVERIFY(!vm.busy());
        QVERIFY(heldUser(f.container->read(authNotifierProvider)));
    }

    void loginFailureShowsTheBannerUntilTheNextAttempt() {
        AuthFixture f;
        settle(f);
        LoginViewModel vm;
        vm.attachTo(*f.container);
        QSignalSpy busy(&vm, &LoginViewModel::busyChanged);

        // Invalid fields: messages under the fields, nothing sent.
        vm.setEmail(QStringLiteral("   "));
        // Five characters are too few, and the blank address counts as missing once trimmed. Both
        // messages appear together, and busy never changes because the attempt stops before it
        // starts.
        vm.setPassword(QStringLiteral("12345"));
        f.server.clearRequests();
        await(vm.submit());
        QCOMPARE(vm.emailError(), QStringLiteral("Required"));
        QCOMPARE(vm.passwordError(), QStringLiteral("Too short"));
        QVERIFY(f.requests().isEmpty());
        QCOMPARE(busy.count(), 0);

        vm.setEmail(kTeacher);
        vm.setPassword(QStringLiteral("wrong password"));
        await(vm.submit());
        QCOMPARE(vm.errorMessage(), QStringLiteral("Invalid email or password."));
        QVERIFY(!vm.busy());
        // One change to busy when the attempt starts and one back when it fails.
        QCOMPARE(busy.count(), 2);

        // Created after the failure, so it counts only what follows: one change as the old message
        // is cleared, and none from the success.
        QSignalSpy banner(&vm, &LoginViewModel::errorMessageChanged);
        vm.setPassword(f.server.demoPassword());
        await(vm.submit());
        QCOMPARE(banner.count(), 1); // cleared when the attempt starts
        QCOMPARE(vm.errorMessage(), QString());
    }

    void forgotPassword_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("snack");
        // Only a blank address is stopped locally. Every other one is sent, and a failed request
        // shows neither banner nor snack bar.
        QTest::newRow("empty") << "   " << false << "Enter your email address first." << 0 << false;
        QTest::newRow("valid") << " teacher@demo.kestrin.test " << false << "" << 1 << true;
        QTest::newRow("not an address, still sent") << "teacher" << false << "" << 1 << false;
        QTest::newRow("request fails") << "teacher@demo.kestrin.test" << true << "" << 1 << false;
    }
    void forgotPassword() {
        QFETCH(QString, email);
        QFETCH(bool, fails);
        QFETCH(QString, banner);
        QFETCH(int, requests);
        QFETCH(bool, snack);
        AuthFixture f;
        settle(f);
        if (fails)
            f.server.injectFault("POST", "/auth/v1/recover", {500, R"({"msg":"mail server down"})"});
        LoginViewModel vm;
        vm.attachTo(*f.container);
        QSignalSpy snacks(&vm, &LoginViewModel::snackBar);
        vm.setEmail(email);
        f.server.clearRequests();
        await(vm.requestPasswordReset());
        QCOMPARE(vm.errorMessage(), banner);
        const auto sent = f.requests("/auth/v1/recover");
        QCOMPARE(sent.size(), requests);
        // The expected count also serves as a flag here: with 0 there is no request to index.
        if (requests)
            QCOMPARE(bodyOf(sent[0])["email"], email.trimmed().toStdString());
        // The stand-in refuses an address without an at sign: that failure shows nothing either.
        QCOMPARE(snacks.count(), snack ? 1 : 0);
        if (snack)
            QCOMPARE(snacks.first().first().toString(), QStringLiteral("Password reset email sent."));
    }

    // --- sign-up -----------------------------------------------------------

    void signUpWithInvite_data() {
        // The setup text is matched piecewise: "confirm" at its start turns automatic confirmation
        // off and "wrong password" at its end picks the other password. The row "confirm, wrong
        // password" therefore gets both.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("answered without a user") << "no user" << "new.staff@demo.kestrin.test" << "SUNB-2025"
                                                 << "Could not create account" << false;
        // With automatic confirmation off, the new account comes without a session, and the
        // sign-in tried next is refused with the message shown.
        QTest::newRow("no session, sign-in refused") << "confirm" << "new.staff@demo.kestrin.test" << "SUNB-2025"
                                                     << "Email not confirmed" << false;
        // An address with an account (a code refused earlier left it waiting):
        // the password typed opens it and the code is redeemed for it, whether
        // the service refuses the sign-up or answers a stand-in user.
        QTest::newRow("registered, refused sign-up, own password") << "" << "waiting@demo.kestrin.test" << "SUNB-2025"
                                                                   << "" << true;
        QTest::newRow("registered, stand-in user, own password") << "confirm" << "waiting@demo.kestrin.test"
                                                                 << "SUNB-2025" << "" << true;
        QTest::newRow("registered, wrong password") << "wrong password" << "waiting@demo.kestrin.test" << "SUNB-2025"
                                                    << "Invalid login credentials" << false;
        QTest::newRow("registered, stand-in user, wrong password")
            << "confirm, wrong password" << "waiting@demo.kestrin.test" << "SUNB-2025" << "Invalid login credentials"
            << false;
        QTest::newRow("code refused with a reason") << "" << "new.staff@demo.kestrin.test" << "ABCD-EFGH"
                                                    << "Invalid or expired invite code" << false;
        QTest::newRow("code refused without a reason") << "bare refusal" << "new.staff@demo.kestrin.test"
                                                       << "SUNB-2025" << "Invalid invite code" << false;
        // Checks the tidying too: the spaces around the address and the code go, and "sunb-2025"
        // is sent as "SUNB-2025".
        QTest::newRow("redeemed") << "" << "  new.staff@demo.kestrin.test " << " sunb-2025 " << "" << true;
    }
    void signUpWithInvite() {
        QFETCH(QString, setup);
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, signedIn);
        AuthFixture f;
        f.container->read(authStreamSyncProvider);
        settle(f);
        // A success status with an empty object: the request works, but there is no user to go on
        // with.
        if (setup == "no user")
            f.server.injectFault("POST", "/auth/v1/signup", {200, "{}"});
        if (setup.startsWith("confirm"))
            f.server.setAutoConfirm(false);
        const bool wrongPassword = setup.endsWith("wrong password");
        // Replaces the server's own function with one that refuses and gives no reason, so the
        // view model has to supply its general message.
        if (setup == "bare refusal")
            f.server.registerRpc(QStringLiteral("redeem_staff_invite_code"),
                                 [](kestrin::standin::StandinContext &, const json &) { return json{{"success", false}}; });

        SignUpViewModel vm;
        vm.attachTo(*f.container);
        // "a good password" plays two parts: a new account is created with it, while for the
        // waiting account it is the wrong one. Only the rows meant to open that account get its
        // real password.
        vm.setFields(code, QStringLiteral(" Lindiwe "), QStringLiteral(" Dube "), email,
                     email.startsWith("waiting") && !wrongPassword ? f.server.demoPassword()
                                                                   : QStringLiteral("a good password"));
        f.server.clearRequests();
        await(vm.submit());
        QCOMPARE(vm.errorMessage(), message);
        const auto state = f.container->read(authNotifierProvider);
        QCOMPARE(bool(heldUser(state)), signedIn);
        // Signed in, the form stays busy until the screen has gone.
        QCOMPARE(vm.busy(), signedIn);
        // A refused code comes after the account has been opened, so these rows also check that
        // the session is given up again.
        QCOMPARE(f.client->auth().currentSession().has_value(), signedIn);

        if (signedIn) {
            const AppUser &user = **heldUser(state);
            QCOMPARE(user.fullName, QStringLiteral("Lindiwe Dube"));
            QCOMPARE(user.role(), std::optional<KestrinRole>(KestrinRole::Teacher));
            const auto signup = f.requests("/auth/v1/signup");
            // The sign-up is sent first even for an address that already has an account; the
            // sign-in follows only after its answer.
            QCOMPARE(bodyOf(signup[0])["email"], email.trimmed().toStdString());
            // The names are trimmed and joined with one space: " Lindiwe " and " Dube " become
            // "Lindiwe Dube".
            QCOMPARE(bodyOf(signup[0])["data"], (json{{"full_name", "Lindiwe Dube"}}));
            const auto rpc = f.requests("/rest/v1/rpc/redeem_staff_invite_code");
            QCOMPARE(rpc.size(), 1);
            QCOMPARE(bodyOf(rpc[0]), (json{{"p_code", "SUNB-2025"}}));
            // An account that existed keeps its language.
            json profile{{"id", user.authUser.id().toStdString()}, {"full_name", "Lindiwe Dube"}};
            // Ordered JSON objects compare equal only with their keys in the same order, so the
            // language has to be added last, as it is sent.
            if (!email.startsWith(QLatin1String("waiting")))
                profile["preferred_language"] = "en";
            for (const auto &r : f.requests("/rest/v1/user_profiles")) {
                if (r.method == "POST")
                    QCOMPARE(bodyOf(r), profile);
            }
        }
    }

    // Signing up again with the address of an existing account: a refused
    // code leaves its profile as it was; a redeemed one gives it the name
    // typed and keeps its language. A new account's profile is written at
    // once, and stays when its code is refused.
    void signingUpAgainKeepsTheProfile_data() {
        QTest::addColumn<QString>("setup"); // "": the service refuses the sign-up; "confirm": it answers a stand-in user
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("redeemed");
        QTest::newRow("refused sign-up, code refused") << "" << "waiting@demo.kestrin.test" << "ABCD-EFGH" << false;
        QTest::newRow("stand-in user, code refused") << "confirm" << "waiting@demo.kestrin.test" << "ABCD-EFGH" << false;
        QTest::newRow("refused sign-up, code redeemed") << "" << "waiting@demo.kestrin.test" << "SUNB-2025" << true;
        QTest::newRow("stand-in user, code redeemed") << "confirm" << "waiting@demo.kestrin.test" << "SUNB-2025" << true;
        QTest::newRow("new account, code refused") << "" << "new.staff@demo.kestrin.test" << "ABCD-EFGH" << false;
    }
    void signingUpAgainKeepsTheProfile() {
        QFETCH(QString, setup);
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(bool, redeemed);
        AuthFixture f;
        f.container->read(authStreamSyncProvider);
        settle(f);
        if (setup == "confirm")
            f.server.setAutoConfirm(false);
        const bool existing = email.startsWith(QLatin1String("waiting"));
        auto &store = f.server.store();
        // The existing account's profile, in Afrikaans.
        store.exec("DELETE FROM user_profiles WHERE id IN (SELECT id FROM _auth_users WHERE email = ?)", {email});
        // The row is built from the account's own entry, giving it the matching id. For a new
        // address there is no such entry, so neither statement touches anything and the test
        // starts without a profile.
        store.exec("INSERT INTO user_profiles (id, full_name, email, preferred_language) "
                   "SELECT id, 'Sipho Waits', email, 'af' FROM _auth_users WHERE email = ?",
                   {email});
        // Queries afresh at each call, so calling it after the submit shows what the server
        // stored.
        auto profileOf = [&] {
            return store.query("SELECT p.full_name, p.preferred_language FROM user_profiles p "
                               "JOIN _auth_users u ON u.id = p.id WHERE u.email = ?",
                               {email});
        };

        SignUpViewModel vm;
        vm.attachTo(*f.container);
        vm.setFields(code, QStringLiteral(" Lindiwe "), QStringLiteral(" Dube "), email,
                     existing ? f.server.demoPassword() : QStringLiteral("a good password"));
        f.server.clearRequests();
        await(vm.submit());
        // Signed in (the code redeemed), the form stays busy until the screen has gone.
        QCOMPARE(vm.busy(), redeemed);
        QCOMPARE(vm.errorMessage(), redeemed ? QString() : QStringLiteral("Invalid or expired invite code"));

        const auto profile = profileOf();
        if (!existing) {
            // A new account's profile is written before its code is sent,
            // and kept when the code is refused.
            QCOMPARE(profile.size(), 1);
            QCOMPARE(QString::fromStdString(profile.front()["full_name"].get<std::string>()), QStringLiteral("Lindiwe Dube"));
            QCOMPARE(QString::fromStdString(profile.front()["preferred_language"].get<std::string>()), QStringLiteral("en"));
            return;
        }
        // Still exactly one row: redeeming updates the profile and does not add a second.
        QCOMPARE(profile.size(), 1);
        QCOMPARE(QString::fromStdString(profile.front()["full_name"].get<std::string>()),
                 redeemed ? QStringLiteral("Lindiwe Dube") : QStringLiteral("Sipho Waits"));
        QCOMPARE(QString::fromStdString(profile.front()["preferred_language"].get<std::string>()), QStringLiteral("af"));
        // Checks the methods, not just the stored values, so a write that put the same values back
        // would be caught too.
        if (!redeemed)
            for (const auto &r : f.requests("/rest/v1/user_profiles"))
                QVERIFY2(r.method == "GET", r.method.constData());
    }

    // A code made on the staff invite screen's repository, typed in as the
    // sign-up screen's formatter shows it, signs a new teacher up.
    void aCodeMadeInTheAppSignsANewTeacherUp() {
        AuthFixture f;
        f.container->read(authStreamSyncProvider);
        settle(f);
        // A second client with its own session, so the headmaster's sign-in does not reach the
        // container, which has to stay signed out for the sign-up.
        auto admin = f.makeClient();
        f.signIn(kHeadmaster, admin.get());
        StaffRepository staff(*admin, f.cache, [] { return QDateTime::currentDateTime(); });
        const QString code = await(staff.generateInviteCode(
            staff::inviteParameters(QString::fromLatin1(StandinServer::kDemoSchoolId), QStringLiteral("teacher"),
                                    QString::fromLatin1(StandinServer::kDemoClassId), QString())));
        // Four characters, a dash and four more.
        QCOMPARE(code.size(), 9);
        QCOMPARE(code.at(4), QLatin1Char('-'));

        SignUpViewModel vm;
        vm.attachTo(*f.container);
        // Typed in lower case without the dash; the field shows XXXX-XXXX.
        QString keys = code.toLower();
        keys.remove(QLatin1Char('-'));
        QString typed;
        // Each key is added to the text as already formatted, as in a real field, so the formatter
        // has to accept its own output. With "abcdefgh" the last step turns "ABCD-EFGh" into
        // "ABCD-EFGH".
        for (const QChar c : keys)
            typed = vm.formatInviteCode(typed + c);
        QCOMPARE(typed, code);
        vm.setFields(typed, QStringLiteral("Nomvula"), QStringLiteral("Zulu"), QStringLiteral("nomvula@demo.kestrin.test"),
                     QStringLiteral("a good password"));
        f.server.clearRequests();
        await(vm.submit());
        QCOMPARE(vm.errorMessage(), QString());
        const auto rpc = f.requests("/rest/v1/rpc/redeem_staff_invite_code");
        QCOMPARE(rpc.size(), 1);
        // The code is sent with its dash, just as the repository returned it.
        QCOMPARE(bodyOf(rpc[0]), (json{{"p_code", code.toStdString()}}));
        const auto state = f.container->read(authNotifierProvider);
        QVERIFY(heldUser(state));
        QCOMPARE((*heldUser(state))->role(), std::optional<KestrinRole>(KestrinRole::Teacher));
    }

    void splashWaitsForTheSettledState() {
        AuthFixture f;
        SplashViewModel splash;
        splash.attachTo(*f.container);
        // The notifier is deliberately not settled first: the check itself has to wait for it,
        // after the delay of 10 ms, before it completes.
        await(splash.checkAuthAfterDelay(10));
        QVERIFY(splash.isSettled());
        QVERIFY(!f.container->read(authNotifierProvider).isLoading());
    }
};

// Provides an event loop without a GUI application, which is enough here because view models and
// the router are driven directly and no window is opened.
QTEST_GUILESS_MAIN(TestAuthState)
#include "tst_auth_state.moc"
