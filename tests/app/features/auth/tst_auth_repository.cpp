// The signed-in user as the repository reads it from the stand-in: the
// session and its refresh, the profile and roles with their cache, and the
// fallbacks when the backend cannot be reached.
#include "auth_fixture.h"
#include "test_waits.h"

#include <QUrlQuery>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;
using json = nlohmann::ordered_json;

namespace {
QString decodedQuery(const kestrin::standin::RecordedRequest &r) {
    return QUrl::fromPercentEncoding(r.query.toUtf8());
}
json bodyOf(const kestrin::standin::RecordedRequest &r) { return json::parse(r.body.toStdString(), nullptr, false); }
} // namespace

class TestAuthRepository : public QObject {
    Q_OBJECT

private slots:
    void noSessionGivesNoUserWithoutARequest() {
        AuthFixture f;
        f.server.clearRequests();
        AuthRepository repo = f.repository();
        QVERIFY(!await(repo.getCurrentUser()).has_value());
        QVERIFY(f.requests().isEmpty());
    }

    void readsProfileAndRolesWithTheExactQueries() {
        AuthFixture f;
        f.signIn(kTeacher);
        f.server.clearRequests();
        AuthRepository repo = f.repository();
        const std::optional<AppUser> user = await(repo.getCurrentUser());
        QVERIFY(user.has_value());
        QCOMPARE(user->fullName, QStringLiteral("Thandi Mokoena"));
        QVERIFY(!user->avatarUrl.has_value());
        QCOMPARE(user->roles.size(), 1);
        QCOMPARE(user->role(), std::optional<KestrinRole>(KestrinRole::Teacher));
        QCOMPARE(user->roles.first().schoolName, QStringLiteral("Sunbird Preschool"));
        QCOMPARE(user->classId(), std::optional<QString>(QString(StandinServer::kDemoClassId)));
        QVERIFY(user->isClassScopedOnly());

        const QString uid = user->authUser.id();
        const auto profiles = f.requests("/rest/v1/user_profiles");
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles[0].method, QByteArray("GET"));
        QCOMPARE(decodedQuery(profiles[0]), "select=id,full_name,avatar_url,preferred_language&id=eq." + uid);
        const auto roles = f.requests("/rest/v1/user_roles");
        QCOMPARE(roles.size(), 1);
        QCOMPARE(decodedQuery(roles[0]),
                 "select=id,school_id,role,class_id,schools!user_roles_school_id_fkey(name)&user_id=eq." + uid +
                     "&is_active=eq.true");

        // Both are kept for offline use.
        const auto profile = await(f.cache->get(QStringLiteral("user_profile"), uid));
        QVERIFY(profile.has_value());
        QCOMPARE((*profile)["full_name"], "Thandi Mokoena");
        const auto cachedRoles = await(f.cache->list(QStringLiteral("user_roles"), uid));
        QCOMPARE(cachedRoles.size(), 1u);
        QCOMPARE(cachedRoles[0]["schools"]["name"], "Sunbird Preschool");
    }

    void missingProfileIsWrittenOnce() {
        AuthFixture f;
        f.signIn(kWaiting);
        f.server.clearRequests();
        AuthRepository repo = f.repository();
        const std::optional<AppUser> user = await(repo.getCurrentUser());
        QVERIFY(user.has_value());
        QCOMPARE(user->fullName, QStringLiteral("Wes Pretorius"));
        QVERIFY(user->roles.isEmpty());
        QVERIFY(!user->role().has_value());

        const QString uid = user->authUser.id();
        QList<kestrin::standin::RecordedRequest> writes;
        for (const auto &r : f.requests("/rest/v1/user_profiles"))
            if (r.method == "POST")
                writes << r;
        QCOMPARE(writes.size(), 1);
        const json expected = {{"id", uid.toStdString()}, {"full_name", "Wes Pretorius"}, {"preferred_language", "en"}};
        QCOMPARE(bodyOf(writes[0]), expected);
        QVERIFY(writes[0].header("prefer").contains("resolution=merge-duplicates"));
        QCOMPARE(await(f.cache->get(QStringLiteral("user_profile"), uid)).value_or(json()), expected);
        const auto stored = f.server.store().query("SELECT full_name, preferred_language FROM user_profiles WHERE id = ?", {uid});
        QCOMPARE(stored.size(), 1);

        // The second read finds the row and writes nothing.
        f.server.clearRequests();
        await(repo.getCurrentUser());
        for (const auto &r : f.requests("/rest/v1/user_profiles"))
            QCOMPARE(r.method, QByteArray("GET"));
    }

    void nameChains_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("metadata full_name") << R"({"id":"u","email":"a@b.c","user_metadata":{"full_name":"Ann Lee","name":"Annie"}})"
                                            << "Ann Lee" << "Ann Lee";
        QTest::newRow("metadata name only") << R"({"id":"u","email":"ann.lee@b.c","user_metadata":{"name":"Annie"}})"
                                            << "Annie" << "ann.lee";
        QTest::newRow("e-mail local part") << R"({"id":"u","email":"ann.lee@school.example","user_metadata":{}})"
                                           << "ann.lee" << "ann.lee";
        QTest::newRow("first at sign") << R"({"id":"u","email":"a@b@c"})" << "a" << "a";
        QTest::newRow("no at sign") << R"({"id":"u","email":"localonly"})" << "localonly" << "localonly";
        QTest::newRow("nothing") << R"({"id":"u"})" << "User" << "User";
    }
    void nameChains() {
        QFETCH(QString, user);
        QFETCH(QString, written);
        QFETCH(QString, shown);
        const AuthUser authUser = *AuthUser::fromJson(json::parse(user.toStdString()));
        QCOMPARE(AuthRepository::profileNameFor(authUser), written);
        QCOMPARE(AuthRepository::fallbackNameFor(authUser), shown);
    }

    void offlineReadsTheCache_data() {
        QTest::addColumn<bool>("readOnlineFirst");
        QTest::newRow("with cache") << true;
        QTest::newRow("nothing cached") << false;
    }
    void offlineReadsTheCache() {
        QFETCH(bool, readOnlineFirst);
        AuthFixture f;
        f.signIn(kTeacher);
        AuthRepository repo = f.repository();
        if (readOnlineFirst)
            await(repo.getCurrentUser());
        f.server.setUnreachable(true);
        kestrin::testing::LogCapture log;
        const std::optional<AppUser> user = await(repo.getCurrentUser());
        QVERIFY(user.has_value());
        QCOMPARE(log.startingWith(QStringLiteral("[Auth] profile/roles fetch offline → cache: ")).size(), 1);
        QCOMPARE(log.startingWith(QStringLiteral("[Auth]")).size(), 1);
        QCOMPARE(user->fullName, QStringLiteral("Thandi Mokoena"));
        QCOMPARE(user->roles.size(), readOnlineFirst ? 1 : 0);
        if (readOnlineFirst)
            QCOMPARE(user->roles.first().role, KestrinRole::Teacher);
        QVERIFY(f.client->auth().currentSession().has_value());
    }

    void anotherUsersRolesAreGoneOffline() {
        AuthFixture f;
        f.signIn(kHeadmaster);
        auto other = f.makeClient();
        f.signIn(kTeacher, other.get());
        AuthRepository headmaster = f.repository();
        AuthRepository teacher = f.repository(other.get());
        QCOMPARE(await(headmaster.getCurrentUser())->roles.size(), 1);
        QCOMPARE(await(teacher.getCurrentUser())->roles.size(), 1);

        f.server.setUnreachable(true);
        const std::optional<AppUser> user = await(headmaster.getCurrentUser());
        QCOMPARE(user->fullName, QStringLiteral("Hanna Venter")); // profiles of every user stay
        QVERIFY(user->roles.isEmpty());
        QCOMPARE(await(teacher.getCurrentUser())->roles.size(), 1);
    }

    // A roles answer that cannot be read is a fault, not "offline": the load
    // fails with it and the cache does not stand in.
    void unreadableRolesAnswerFailsTheLoad() {
        AuthFixture f;
        f.signIn(kTeacher);
        AuthRepository repo = f.repository();
        await(repo.getCurrentUser()); // fills the cache
        f.server.injectFault("GET", "/rest/v1/user_roles", {200, R"({"not":"a list"})"});
        kestrin::testing::LogCapture log;
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, await(repo.getCurrentUser()));
        QVERIFY(log.startingWith(QStringLiteral("[Auth] profile/roles fetch offline → cache: ")).isEmpty());
    }

    void unreadableCachedRowFailsTheLoad() {
        AuthFixture f;
        f.signIn(kTeacher);
        const QString uid = f.client->auth().currentUser()->id();
        await(f.cache->put(QStringLiteral("user_roles"), QStringLiteral("r1"),
                           json{{"id", "r1"}, {"school_id", "s"}, {"role", 5}}, uid));
        f.server.setUnreachable(true);
        AuthRepository repo = f.repository();
        QVERIFY_THROWS_EXCEPTION(std::exception, await(repo.getCurrentUser()));
    }

    // An expired session is refreshed first. Only a refusal of the sign-in
    // service signs out; a service that cannot be reached, a page of a portal
    // or proxy, a rate limit or no answer at all keep the session, and the
    // refresh succeeds once the fault is gone.
    void expiredSession_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("fromCache");
        QTest::newRow("refresh refused") << "refused" << true << false;
        QTest::newRow("no connection") << "unreachable" << false << true;
        QTest::newRow("server error") << "503" << false << true;
        QTest::newRow("portal page") << "portal" << false << false;
        QTest::newRow("proxy page 403") << "proxy" << false << false;
        QTest::newRow("redirect 302") << "redirect" << false << false;
        QTest::newRow("truncated answer") << "truncated" << false << false;
        QTest::newRow("rate limit") << "429" << false << false;
        QTest::newRow("no answer") << "hang" << false << true;
    }
    void expiredSession() {
        QFETCH(QString, failure);
        QFETCH(bool, signedOut);
        QFETCH(bool, fromCache);
        AuthFixture f;
        f.server.setAccessTokenLifetime(5); // inside the client's expiry margin: expired at once
        f.signIn(kTeacher);
        AuthRepository repo = f.repository();
        // Long enough for the faults that answer at once; a silent service
        // is given up on after 300 ms.
        repo.setOnlineDeadline(std::chrono::milliseconds(failure == "hang" ? 300 : 4000));
        await(repo.getCurrentUser()); // fills the cache (refreshing on the way)
        QVERIFY(f.client->auth().isSessionExpired());

        using kestrin::standin::Fault;
        auto onToken = [&](Fault fault) { f.server.injectFault("POST", "/auth/v1/token", fault); };
        if (failure == "refused") {
            onToken({400, R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token: Refresh Token Not Found"})"});
        } else if (failure == "503") {
            f.server.injectFault("", "/", {503, R"({"message":"upstream unavailable"})"});
        } else if (failure == "unreachable") {
            f.server.setUnreachable(true);
        } else {
            Fault fault;
            if (failure == "portal") {
                fault.status = 200;
                fault.contentType = "text/html";
                fault.body = "<html><body>Welcome to the school Wi-Fi</body></html>";
            } else if (failure == "proxy") {
                fault.status = 403;
                fault.contentType = "text/html";
                fault.body = "<html><h1>Forbidden</h1></html>";
            } else if (failure == "redirect") {
                fault.status = 302;
                fault.headers.append(qMakePair(QByteArray("Location"), QByteArray("http://portal.example/login")));
            } else if (failure == "truncated") {
                fault.status = 200;
                fault.body = "{\"access_token\":\"ey";
            } else if (failure == "429") {
                fault.status = 429;
                fault.body = R"({"code":"over_request_rate_limit","message":"Request rate limit reached"})";
            } else {
                fault.noAnswer = true;
            }
            onToken(fault);
        }

        kestrin::testing::LogCapture log;
        const std::optional<AppUser> user = await(repo.getCurrentUser());
        const int refreshLines = log.startingWith(QStringLiteral("[Auth] session refresh failed, signing out: ")).size();
        if (signedOut) {
            QVERIFY(!user.has_value());
            QCOMPARE(refreshLines, 1);
            QVERIFY(!f.client->auth().currentSession().has_value());
            return;
        }
        QVERIFY(user.has_value());
        QCOMPARE(refreshLines, 0);
        QCOMPARE(user->fullName, QStringLiteral("Thandi Mokoena"));
        QCOMPARE(user->roles.size(), 1);
        QCOMPARE(log.startingWith(QStringLiteral("[Auth] profile/roles fetch offline → cache: ")).size(), fromCache ? 1 : 0);
        QVERIFY(f.client->auth().currentSession().has_value());

        // Once the fault is gone the refresh goes through (a refresh still
        // waiting for its answer ends first).
        f.server.clearFaults();
        f.server.setUnreachable(false);
        const QString tokenBefore = f.client->auth().currentSession()->refreshToken;
        std::optional<Session> fresh;
        try {
            fresh = await(f.client->auth().refreshSession());
        } catch (const NetworkException &) {
            fresh = await(f.client->auth().refreshSession());
        }
        QVERIFY(fresh->refreshToken != tokenBefore);
        QCOMPARE(f.client->auth().currentSession()->refreshToken, fresh->refreshToken);
    }

    // A backend that takes the connection but never answers holds the
    // start-up only up to the deadline: then the cached user is answered.
    void aSilentBackendGivesTheCachedUserAtTheDeadline() {
        AuthFixture f;
        f.signIn(kTeacher);
        AuthRepository repo = f.repository();
        await(repo.getCurrentUser()); // fills the cache
        repo.setOnlineDeadline(std::chrono::milliseconds(300));
        kestrin::standin::Fault silent;
        silent.noAnswer = true;
        f.server.injectFault("", "/rest/v1/", silent);
        kestrin::testing::LogCapture log;
        // The client waits 5 s for an answer; the user comes long before.
        const std::optional<AppUser> user = await(repo.getCurrentUser(), 4000);
        QVERIFY(user.has_value());
        QCOMPARE(user->roles.size(), 1);
        QCOMPARE(log.startingWith(QStringLiteral("[Auth] profile/roles fetch offline → cache: ")).size(), 1);
        // A sign-in against the same silent backend also answers the cached user.
        const std::optional<AppUser> signedIn = await(repo.signInWithEmail(kTeacher, f.server.demoPassword()), 4000);
        QVERIFY(signedIn.has_value());
        QCOMPARE(signedIn->roles.size(), 1);
        // The reads given up on end once the backend lets go of them.
        f.server.clearFaults();
        QVERIFY(await(repo.getCurrentUser()).has_value());
    }

    // A read left running for a closed window (its client gone) ends there:
    // it neither sends through the client nor takes the program down.
    void aReadLeftBehindEndsWithItsClient() {
        AuthFixture f;
        f.signIn(kTeacher);
        const QString uid = f.client->auth().currentUser()->id();
        auto ended = std::make_shared<bool>(false);
        {
            AuthRepository repo = f.repository();
            QVERIFY(await(repo.getCurrentUser()).has_value()); // fills the cache
            // The backend has been silent: the next read first asks the cache.
            kestrin::ReadPatience::instance().unanswered();
            f.server.clearRequests();
            kestrin::whenDone<std::optional<AppUser>>(
                repo.getCurrentUser(), [ended](auto &&) { *ended = true; },
                [ended](std::exception_ptr) { *ended = true; });
        }
        f.client.reset();
        // The local store answers in order: once a later read is answered, the
        // one the left-behind read waits for has been delivered.
        await(f.cache->get(QStringLiteral("user_profile"), uid));
        KESTRIN_TRY_VERIFY(*ended);
        QVERIFY(f.requests("/rest/v1/").isEmpty());
    }

    // A read whose client has gone by its deadline says nothing about the
    // backend: the reads of the clients that come after still wait for it.
    void aReadLeftBehindDoesNotSilenceTheBackend() {
        AuthFixture f;
        f.signIn(kTeacher);
        auto ended = std::make_shared<bool>(false);
        {
            AuthRepository repo = f.repository();
            QVERIFY(await(repo.getCurrentUser()).has_value()); // fills the cache
            repo.setOnlineDeadline(std::chrono::milliseconds(300));
            kestrin::standin::Fault silent;
            silent.noAnswer = true;
            f.server.injectFault("", "/rest/v1/", silent);
            kestrin::whenDone<std::optional<AppUser>>(
                repo.getCurrentUser(), [ended](auto &&) { *ended = true; },
                [ended](std::exception_ptr) { *ended = true; });
        }
        f.client.reset();
        KESTRIN_TRY_VERIFY(*ended);
        QVERIFY(!kestrin::ReadPatience::instance().silent());
        f.server.clearFaults();
    }

    void signInAndStartUpStayWithinTheirBudgets() {
        AuthClientOptions defaults;
        // The password request, then the user read up to its deadline.
        QVERIFY(defaults.signInTimeoutMs + AuthRepository::kDefaultOnlineDeadline.count() <= 15000);
        QVERIFY(AuthRepository::kDefaultOnlineDeadline.count() <= 5000);
    }

    // A local store that fails (here: its folder cannot be made) never
    // throws away what the backend answered: the right password signs in.
    void aFailingLocalStoreKeepsTheBackendsAnswer_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("folder cannot be made") << "blocked";
        QTest::newRow("file is garbage") << "garbage";
    }
    void aFailingLocalStoreKeepsTheBackendsAnswer() {
        QFETCH(QString, damage);
        AuthFixture f;
        QTemporaryDir dir;
        AppDatabase::Options options;
        if (damage == "blocked") {
            QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("x");
            options.filePath = dir.filePath(QStringLiteral("not-a-folder/local.sqlite"));
        } else {
            QFile garbage(dir.filePath(QStringLiteral("local.sqlite")));
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(4096, 'g'));
            options.filePath = garbage.fileName();
        }
        auto db = std::make_shared<AppDatabase>(options);
        auto cache = std::make_shared<EntityCacheService>(db);
        AuthRepository repo(*f.client, cache);
        const std::optional<AppUser> user = await(repo.signInWithEmail(kHeadmaster, f.server.demoPassword()));
        QVERIFY(user.has_value());
        QCOMPARE(user->role(), std::optional<KestrinRole>(KestrinRole::Headmaster));
        QCOMPARE(user->fullName, QStringLiteral("Hanna Venter"));
        await(db->close());
    }

    void signInBuildsTheUserAndRefusalFails() {
        AuthFixture f;
        AuthRepository repo = f.repository();
        QVERIFY_THROWS_EXCEPTION(AuthException, await(repo.signInWithEmail(kTeacher, QStringLiteral("wrong password"))));
        const std::optional<AppUser> user = await(repo.signInWithEmail(kHeadmaster, f.server.demoPassword()));
        QVERIFY(user.has_value());
        QCOMPARE(user->role(), std::optional<KestrinRole>(KestrinRole::Headmaster));
        QVERIFY(!user->isClassScopedOnly());
    }

    void passwordResetAndSignOut() {
        AuthFixture f;
        AuthRepository repo = f.repository();
        await(repo.sendPasswordResetEmail(kTeacher));
        QCOMPARE(f.server.passwordRecoveryRequests(), QList<QString>{kTeacher});
        const auto recover = f.requests("/auth/v1/recover");
        QCOMPARE(recover.size(), 1);
        QVERIFY(!bodyOf(recover[0]).contains("redirect_to"));
        QVERIFY(!recover[0].query.contains("redirect_to"));

        f.signIn(kTeacher);
        await(repo.signOut());
        QVERIFY(!f.client->auth().currentSession().has_value());
    }
};

QTEST_GUILESS_MAIN(TestAuthRepository)
#include "tst_auth_repository.moc"
