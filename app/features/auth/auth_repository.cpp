#include "auth_repository.h"

#include "core/backend/deadline.h"
#include "core/backend/read_patience.h"
#include "core/db/sql_value.h"
#include "core/logging.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include "data/repositories/repository_support.h"

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

const QString kProfileColumns = QStringLiteral("id, full_name, avatar_url, preferred_language");
const QString kRoleColumns = QStringLiteral("id, school_id, role, class_id, schools!user_roles_school_id_fkey(name)");
const QString kProfileKind = QStringLiteral("user_profile");
const QString kRolesKind = QStringLiteral("user_roles");

// A text value of an object: none when absent or null; a value of another
// type makes the read fail.
std::optional<QString> optionalText(const Json &object, const char *key, const char *what) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw RecordFormatError(std::string(what) + " \"" + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}

// The part of the e-mail address before the first at sign, or none without an address.
std::optional<QString> emailLocalPart(const AuthUser &user) {
    const auto it = user.raw.find("email");
    if (it == user.raw.end() || !it->is_string())
        return std::nullopt;
    const QString email = QString::fromStdString(it->get<std::string>());
    return email.section(QLatin1Char('@'), 0, 0);
}

// The client a read goes on with after a wait. A read given up on runs on in
// the background and may outlive the client (the window closed, the user
// signed out on another client): it ends there.
SupabaseClient &stillOpen(const QPointer<SupabaseClient> &client) {
    if (!client)
        throw NetworkException(QStringLiteral("The client was closed before the read ended"));
    return *client;
}

// The profile row (none when the user has none) and the active school roles.
struct ProfileAndRoles {
    std::optional<Json> profile;
    std::vector<Json> roles;
};

// Reads the profile and the active roles from the backend, writes a profile
// for a user without one, and keeps both for offline use (the roles of every
// other user are dropped from the cache).
QCoro::Task<ProfileAndRoles> fetchProfileAndRoles(QPointer<SupabaseClient> client,
                                                  std::shared_ptr<EntityCacheService> cache, AuthUser user) {
    const QString uid = user.id();
    auto profileQuery = stillOpen(client).from(QStringLiteral("user_profiles"));
    profileQuery.select(kProfileColumns).eq(QStringLiteral("id"), uid).maybeSingle();
    Json profileRow = co_await profileQuery.execute();
    auto rolesQuery = stillOpen(client).from(QStringLiteral("user_roles"));
    rolesQuery.select(kRoleColumns).eq(QStringLiteral("user_id"), uid).eq(QStringLiteral("is_active"), true);
    const Json roles = co_await rolesQuery.execute();
    std::vector<Json> rows = repo::rowsOf(roles);
    if (profileRow.is_null()) {
        profileRow = Json::object();
        profileRow["id"] = uid.toStdString();
        profileRow["full_name"] = AuthRepository::profileNameFor(user).toStdString();
        profileRow["preferred_language"] = "en";
        auto write = stillOpen(client).from(QStringLiteral("user_profiles"));
        write.upsert(profileRow);
        co_await write.execute();
    }
    auto keepProfile = repo::writeThroughOne(cache, kProfileKind, uid, profileRow, std::nullopt, lcAuth);
    co_await keepProfile;
    auto keepRoles = repo::replaceThrough(cache, kRolesKind, rows, uid, lcAuth);
    co_await keepRoles;
    co_return ProfileAndRoles{std::move(profileRow), std::move(rows)};
}

// The online read, given up (for the cache) when the backend has not
// answered within `deadline`; the read itself goes on in the background.
QCoro::Task<ProfileAndRoles> fetchInTime(QPointer<SupabaseClient> client, std::shared_ptr<EntityCacheService> cache,
                                         AuthUser user, std::chrono::milliseconds deadline) {
    // While the backend is silent a user kept here answers at once.
    if (ReadPatience::instance().silent()) {
        bool kept = false;
        try {
            auto get = cache->get(kProfileKind, user.id());
            kept = (co_await get).has_value();
        } catch (const sql::DatabaseError &) {
            // A local store that cannot answer keeps nothing: the backend is waited for.
        } catch (const sql::DatabaseClosedError &) {
        }
        if (kept)
            deadline = std::chrono::milliseconds(0);
        stillOpen(client);
    }
    auto read = untilDeadline(fetchProfileAndRoles(client, cache, user), deadline);
    std::optional<ProfileAndRoles> answer = co_await read;
    if (!answer) {
        // The reads that follow answer from the cache at once for a while;
        // a read whose client has gone meanwhile says nothing of the backend.
        if (deadline.count() > 0 && client)
            ReadPatience::instance().unanswered();
        NetworkException late(QStringLiteral("The backend did not answer within %1 ms").arg(deadline.count()));
        late.setTimeout(true);
        throw late;
    }
    co_return std::move(*answer);
}

QCoro::Task<std::optional<ProfileAndRoles>> cachedProfileAndRoles(std::shared_ptr<EntityCacheService> cache,
                                                                  QString uid) {
    auto profile = cache->get(kProfileKind, uid);
    std::optional<Json> row = co_await profile;
    auto roles = cache->list(kRolesKind, uid);
    std::vector<Json> rows = co_await roles;
    co_return ProfileAndRoles{std::move(row), std::move(rows)};
}

} // namespace

AuthRepository::AuthRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache)
    : m_client(client), m_cache(std::move(cache)) {}

QString AuthRepository::profileNameFor(const AuthUser &user) {
    const Json meta = user.userMetadata();
    if (auto n = optionalText(meta, "full_name", "user metadata"))
        return *n;
    if (auto n = optionalText(meta, "name", "user metadata"))
        return *n;
    return emailLocalPart(user).value_or(QStringLiteral("User"));
}

QString AuthRepository::fallbackNameFor(const AuthUser &user) {
    if (auto n = optionalText(user.userMetadata(), "full_name", "user metadata"))
        return *n;
    return emailLocalPart(user).value_or(QStringLiteral("User"));
}

QCoro::Task<std::optional<AppUser>> AuthRepository::getCurrentUser(std::shared_ptr<bool> fromCache) {
    AuthClient &auth = m_client.auth();
    // Start-up shows the app while the stored session is still being read.
    if (auth.isLoadingSession())
        co_await auth.sessionLoaded();
    const std::optional<Session> session = auth.currentSession();
    if (!session || session->user.id().isEmpty())
        co_return std::nullopt;
    const AuthUser sessionUser = session->user;
    QElapsedTimer waited;
    waited.start();

    if (auth.isSessionExpired()) {
        bool refused = false;
        QString failure;
        try {
            // A refresh that takes too long goes on in the background; the
            // session stays meanwhile.
            auto refresh = untilDeadline(auth.refreshSession(), m_onlineDeadline);
            const std::optional<Session> fresh = co_await refresh;
            if (!fresh)
                qCDebug(lcAuth).noquote() << QStringLiteral("[Auth] session refresh unanswered, keeping session");
        } catch (const BackendException &e) {
            // Only the sign-in service's own refusal ends the session.
            refused = refusesSession(e);
            failure = e.message();
            if (!refused)
                qCDebug(lcAuth).noquote() << QStringLiteral("[Auth] session refresh unreachable, keeping session: ") + failure;
        }
        if (refused) {
            qCDebug(lcAuth).noquote() << QStringLiteral("[Auth] session refresh failed, signing out: ") + failure;
            co_await auth.signOut();
            co_return std::nullopt;
        }
    }

    const std::optional<Session> current = auth.currentSession();
    AuthUser user = current && !current->user.id().isEmpty() ? current->user : sessionUser;
    const auto left = std::max(m_onlineDeadline - std::chrono::milliseconds(waited.elapsed()),
                               std::chrono::milliseconds(0));
    co_return co_await buildAppUser(std::move(user), left, fromCache);
}

QCoro::Task<std::optional<AppUser>> AuthRepository::signInWithEmail(QString email, QString password) {
    const AuthResponse response = co_await m_client.auth().signInWithPassword(email, password);
    if (!response.user)
        co_return std::nullopt;
    co_return co_await buildAppUser(*response.user, m_onlineDeadline);
}

QCoro::Task<void> AuthRepository::sendPasswordResetEmail(QString email) {
    co_await m_client.auth().resetPasswordForEmail(email);
}

QCoro::Task<void> AuthRepository::signOut() { co_await m_client.auth().signOut(); }

QCoro::Task<AppUser> AuthRepository::buildAppUser(AuthUser user, std::chrono::milliseconds deadline,
                                                  std::shared_ptr<bool> fromCache) {
    const QString uid = user.id();
    std::function<QCoro::Task<ProfileAndRoles>()> online = [client = QPointer<SupabaseClient>(&m_client), cache = m_cache, user, deadline]() {
        return fetchInTime(client, cache, user, deadline);
    };
    std::function<QCoro::Task<std::optional<ProfileAndRoles>>()> offline = [cache = m_cache, uid]() {
        return cachedProfileAndRoles(cache, uid);
    };
    auto read = repo::readThrough<ProfileAndRoles>(
        {lcAuth, QStringLiteral("[Auth] profile/roles fetch offline → cache: ")}, std::move(online), std::move(offline));
    const repo::Fetched<ProfileAndRoles> fetched = co_await read;
    if (fromCache)
        *fromCache = fetched.fromCache();
    const std::optional<Json> &profile = fetched.value.profile;
    const std::vector<Json> &roleRows = fetched.value.roles;

    AppUser out;
    out.authUser = user;
    const Json p = profile.value_or(Json::object());
    const std::optional<QString> profileName = optionalText(p, "full_name", "user profile");
    out.avatarUrl = optionalText(p, "avatar_url", "user profile");
    (void)optionalText(p, "preferred_language", "user profile");
    out.fullName = profileName ? *profileName : fallbackNameFor(user);
    for (const Json &row : roleRows)
        out.roles.append(UserSchoolRole::fromMap(row));
    co_return out;
}

} // namespace kestrin
