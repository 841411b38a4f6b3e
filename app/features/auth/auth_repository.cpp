#include "auth_repository.h"
#ifdef KESTRIN_HAS_AUTH_BACKEND

#include <QDebug>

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

QString messageOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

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

QCoro::Task<std::optional<AppUser>> AuthRepository::getCurrentUser() {
    AuthClient &auth = m_client.auth();
    const std::optional<Session> session = auth.currentSession();
    if (!session || session->user.id().isEmpty())
        co_return std::nullopt;
    const AuthUser sessionUser = session->user;

    if (auth.isSessionExpired()) {
        bool refused = false;
        QString failure;
        try {
            co_await auth.refreshSession();
        } catch (const BackendException &e) {
            // A service that cannot be reached is no refusal: the session
            // stays, as the client's own refresh keeps it.
            refused = !e.isTransient();
            failure = e.message();
            if (!refused)
                qDebug().noquote() << QStringLiteral("[Auth] session refresh unreachable, keeping session: ") + failure;
        } catch (const std::exception &e) {
            refused = true;
            failure = messageOf(e);
        }
        if (refused) {
            qDebug().noquote() << QStringLiteral("[Auth] session refresh failed, signing out: ") + failure;
            co_await auth.signOut();
            co_return std::nullopt;
        }
    }

    const std::optional<Session> current = auth.currentSession();
    AuthUser user = current && !current->user.id().isEmpty() ? current->user : sessionUser;
    co_return co_await buildAppUser(std::move(user));
}

QCoro::Task<std::optional<AppUser>> AuthRepository::signInWithEmail(QString email, QString password) {
    const AuthResponse response = co_await m_client.auth().signInWithPassword(email, password);
    if (!response.user)
        co_return std::nullopt;
    co_return co_await buildAppUser(*response.user);
}

QCoro::Task<void> AuthRepository::sendPasswordResetEmail(QString email) {
    co_await m_client.auth().resetPasswordForEmail(email);
}

QCoro::Task<void> AuthRepository::signOut() { co_await m_client.auth().signOut(); }

QCoro::Task<AppUser> AuthRepository::buildAppUser(AuthUser user) {
    const QString uid = user.id();
    std::optional<Json> profile;
    std::vector<Json> roleRows;
    bool fetched = false;
    QString failure;
    try {
        Json profileRow = co_await m_client.from(QStringLiteral("user_profiles"))
                              .select(kProfileColumns)
                              .eq(QStringLiteral("id"), uid)
                              .maybeSingle()
                              .execute();
        const Json roles = co_await m_client.from(QStringLiteral("user_roles"))
                               .select(kRoleColumns)
                               .eq(QStringLiteral("user_id"), uid)
                               .eq(QStringLiteral("is_active"), true)
                               .execute();
        if (!roles.is_array())
            throw RecordFormatError("user_roles answer is not a list");
        std::vector<Json> rows;
        for (const Json &row : roles) {
            if (!row.is_object())
                throw RecordFormatError("user_roles row is not an object");
            rows.push_back(row);
        }
        if (profileRow.is_null()) {
            profileRow = Json::object();
            profileRow["id"] = uid.toStdString();
            profileRow["full_name"] = profileNameFor(user).toStdString();
            profileRow["preferred_language"] = "en";
            co_await m_client.from(QStringLiteral("user_profiles")).upsert(profileRow).execute();
        }
        co_await m_cache->put(kProfileKind, uid, profileRow);
        co_await m_cache->clear(kRolesKind);
        co_await m_cache->putMany(kRolesKind, rows, &EntityCacheService::idOfRow, uid);
        profile = std::move(profileRow);
        roleRows = std::move(rows);
        fetched = true;
    } catch (const std::exception &e) {
        failure = messageOf(e);
    }
    if (!fetched) {
        qDebug().noquote() << QStringLiteral("[Auth] profile/roles fetch offline → cache: ") + failure;
        profile = co_await m_cache->get(kProfileKind, uid);
        roleRows = co_await m_cache->list(kRolesKind, uid);
    }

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
#endif
