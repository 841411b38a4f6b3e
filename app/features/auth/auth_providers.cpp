#include "auth_providers.h"

#include <QDebug>

namespace kestrin {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------
// Providers.

const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    "authRepositoryProvider", [](Ref ref) {
        SupabaseClient *client = ref.watch(supabaseClientProvider);
        return std::make_shared<AuthRepository>(*client, ref.watch(entityCacheServiceProvider));
    });

const StreamProvider<AuthState> authStateStreamProvider(
    "authStateStreamProvider", [](Ref ref, StreamSink<AuthState> sink) {
        const std::shared_ptr<AuthRepository> repo = ref.watch(authRepositoryProvider);
        AuthClient &auth = repo->authEvents();
        // The last event first, as a new listener of the client's events gets
        // it; while the stored session is read, the initial session comes as
        // an event of its own.
        if (!auth.isLoadingSession())
            sink.add(auth.lastState());
        auto connection = QObject::connect(&auth, &AuthClient::authStateChanged, ref.container().context(),
                                           [sink](const AuthState &state) { sink.add(state); });
        ref.onDispose([connection] { QObject::disconnect(connection); });
    });

namespace {

// The user whose session an auth event carries; none without one.
std::optional<QString> sessionUserIdOf(const AsyncValue<AuthState> &state) {
    const AuthState *event = state.valueOrNull();
    if (!event || !event->session || event->session->user.id().isEmpty())
        return std::nullopt;
    return event->session->user.id();
}

} // namespace

// Every auth event loads the user again; one that signs out or brings another
// user first drops the user held (and what was built on it).
const FutureProvider<MaybeUser> currentUserProvider("currentUserProvider", [](Ref ref) -> QCoro::Task<MaybeUser> {
    ref.watchScope(authStateStreamProvider, &sessionUserIdOf);
    const std::shared_ptr<AuthRepository> repo = ref.read(authRepositoryProvider);
    // A user read from the copy kept on this machine (perhaps without a
    // school, when none was kept) is read again once the backend answers.
    auto fromCache = std::make_shared<bool>(false);
    MaybeUser user = co_await repo->getCurrentUser(fromCache);
    ref.markFromCache(*fromCache);
    co_return user;
});

const AsyncNotifierProvider<AuthNotifier> authNotifierProvider("authNotifierProvider");

const Provider<bool> authStreamSyncProvider("authStreamSyncProvider", [](Ref ref) {
    ProviderContainer *container = &ref.container();
    ref.listen(authStateStreamProvider, [container](const AsyncValue<AuthState> *, const AsyncValue<AuthState> &next) {
        if (!next.isData())
            return;
        switch (next.value().event) {
        case AuthChangeEvent::SignedOut:
            container->notifier(authNotifierProvider).clearUser();
            break;
        case AuthChangeEvent::SignedIn:
        case AuthChangeEvent::TokenRefreshed: {
            const AsyncValue<MaybeUser> state = container->read(authNotifierProvider);
            const bool offersUser = state.hasValue() && state.value().has_value();
            if (!state.isLoading() && !offersUser)
                fireAndForget(container->notifier(authNotifierProvider).reload());
            break;
        }
        default:
            break;
        }
    });
    return true;
});

AuthGate authGateOf(const AsyncValue<MaybeUser> &state) {
    if (state.isLoading())
        return AuthGate::Loading;
    const MaybeUser *held = state.valueOrNull();
    if (!held || !held->has_value())
        return AuthGate::SignedOut;
    return (*held)->roles.isEmpty() ? AuthGate::NoRole : AuthGate::HasRole;
}

// ---------------------------------------------------------------------------
// The notifier.

std::shared_ptr<AuthRepository> AuthNotifier::repository() { return ref().read(authRepositoryProvider); }

QCoro::Task<MaybeUser> AuthNotifier::build() {
    const std::shared_ptr<AuthRepository> repo = repository();
    co_return co_await repo->getCurrentUser();
}

const AppUser *AuthNotifier::user() const {
    const MaybeUser *held = state().valueOrNull();
    return held && held->has_value() ? &**held : nullptr;
}

void AuthNotifier::settle(const MaybeUser &user) { setState(AsyncValue<MaybeUser>::data(user)); }

void AuthNotifier::fail(std::exception_ptr error) {
    setState(AsyncValue<MaybeUser>::error(std::move(error)).withPrevious(state()));
}

void AuthNotifier::clearUser() { settle(std::nullopt); }

QCoro::Task<void> AuthNotifier::reload() {
    const std::shared_ptr<AuthRepository> repo = repository();
    const Ref alive = ref();
    setState(AsyncValue<MaybeUser>::loading().withPrevious(state()));
    ++m_reloads;
    std::exception_ptr error;
    MaybeUser user;
    try {
        user = co_await repo->getCurrentUser();
    } catch (const std::exception &) {
        error = std::current_exception();
    }
    // The notifier may be gone with its container while the operation ran.
    if (!alive.mounted())
        co_return;
    --m_reloads;
    if (error)
        fail(error);
    else
        settle(user);
    if (m_readAgain && m_reloads == 0 && !state().isLoading()) {
        m_readAgain = false;
        co_await reload();
    }
}

void AuthNotifier::readAgain() {
    if (m_reloads > 0) {
        m_readAgain = true;
        return;
    }
    if (state().isLoading())
        return;
    fireAndForget(reload());
}

QCoro::Task<void> AuthNotifier::signInWithEmail(QString email, QString password) {
    const std::shared_ptr<AuthRepository> repo = repository();
    const Ref alive = ref();
    setState(AsyncValue<MaybeUser>::loading().withPrevious(state()));
    std::exception_ptr error;
    MaybeUser user;
    try {
        user = co_await repo->signInWithEmail(email, password);
    } catch (const std::exception &) {
        error = std::current_exception();
    }
    // The notifier may be gone with its container while the operation ran.
    if (!alive.mounted())
        co_return;
    if (error)
        fail(error);
    else
        settle(user);
}

QCoro::Task<void> AuthNotifier::sendPasswordReset(QString email) {
    const std::shared_ptr<AuthRepository> repo = repository();
    co_await repo->sendPasswordResetEmail(email);
}

QCoro::Task<void> AuthNotifier::signOut() {
    const std::shared_ptr<AuthRepository> repo = repository();
    const Ref alive = ref();
    co_await repo->signOut();
    if (alive.mounted())
        settle(std::nullopt);
}

QCoro::Task<void> AuthNotifier::signUpWithInvite(QString email, QString firstName, QString inviteCode,
                                                 QString lastName, QString password) {
    const std::shared_ptr<AuthRepository> repo = repository();
    const Ref alive = ref();
    setState(AsyncValue<MaybeUser>::loading().withPrevious(state()));
    std::exception_ptr error;
    MaybeUser user;
    try {
        user = co_await runSignUp(repo, email, firstName, inviteCode, lastName, password);
    } catch (const std::exception &) {
        error = std::current_exception();
    }
    // The notifier may be gone with its container while the operation ran.
    if (!alive.mounted())
        co_return;
    if (error)
        fail(error);
    else
        settle(user);
}

namespace {
// The sign-in service's refusal of a sign-up for an address that has an account.
bool isAlreadyRegistered(const AuthException &e) {
    return e.code() == QLatin1String("user_already_exists") || e.code() == QLatin1String("email_exists");
}

// The profile of a signing-up account: its id, the full name and, for a new
// account, the language it starts with.
QCoro::Task<void> writeSignUpProfile(SupabaseClient *client, QString userId, QString fullName, bool withLanguage) {
    Json profile = Json::object();
    profile["id"] = userId.toStdString();
    profile["full_name"] = fullName.toStdString();
    if (withLanguage)
        profile["preferred_language"] = "en";
    auto query = client->from(QStringLiteral("user_profiles"));
    query.upsert(profile);
    auto run = query.execute();
    co_await run;
}
} // namespace

QCoro::Task<MaybeUser> AuthNotifier::runSignUp(std::shared_ptr<AuthRepository> repo, QString email, QString firstName,
                                               QString inviteCode, QString lastName, QString password) {
    SupabaseClient &client = repo->client();
    AuthClient &auth = client.auth();
    const QString fullName = firstName + QLatin1Char(' ') + lastName;

    Json metadata = Json::object();
    metadata["full_name"] = fullName.toStdString();
    // An address that already has an account: the person may be coming back
    // after a refused code. The password they typed opens their own account,
    // and the code is redeemed for it; a wrong password fails like a sign-in.
    bool registered = false;
    AuthResponse signedUp;
    try {
        signedUp = co_await auth.signUp(email, password, metadata);
    } catch (const AuthException &e) {
        if (!isAlreadyRegistered(e))
            throw;
        registered = true;
    }
    if (registered) {
        co_await auth.signInWithPassword(email, password);
    } else {
        if (!signedUp.user)
            throw SignUpError("Could not create account");
        // Without a session the address may already have had an account (the
        // service then answers a stand-in user): signing in with the password
        // typed opens the account the address belongs to.
        if (!signedUp.session)
            co_await auth.signInWithPassword(email, password);
    }

    const std::optional<AuthUser> current = auth.currentUser();
    if (!current) {
        co_await auth.signOut();
        throw SignUpError("This email address is already registered. Please sign in instead.");
    }
    const QString newUserId = current->id();
    // The account existed before this sign-up: its profile is its owner's.
    const bool existing = registered || !signedUp.session || !signedUp.user || signedUp.user->id() != newUserId;

    // A new account's profile is written before the code is redeemed and
    // stays when the code is refused: the person can sign in later and wait
    // to be added. An existing account's profile is its owner's: it takes the
    // name typed only once the code is redeemed, and keeps its language (an
    // upsert changes only the columns it names).
    if (!existing) {
        auto writing = writeSignUpProfile(&client, newUserId, fullName, true);
        co_await writing;
    }

    Json args = Json::object();
    args["p_code"] = inviteCode.toUpper().trimmed().toStdString();
    const Json answer = co_await client.rpc(QStringLiteral("redeem_staff_invite_code"), args).execute();
    if (!answer.is_object())
        throw SignUpError("The invite code could not be redeemed: unexpected answer");
    const auto success = answer.find("success");
    if (success != answer.end() && success->is_boolean() && success->get<bool>()) {
        if (existing) {
            auto writing = writeSignUpProfile(&client, newUserId, fullName, false);
            co_await writing;
        }
        co_return co_await repo->getCurrentUser();
    }

    std::string reason = "Invalid invite code";
    if (const auto e = answer.find("error"); e != answer.end() && e->is_string())
        reason = e->get<std::string>();
    co_await auth.signOut();
    throw SignUpError(reason);
}

} // namespace kestrin
