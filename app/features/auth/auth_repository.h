#pragma once


#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "data/models/app_user.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace kestrin {

// Signs staff in and out and turns the session into an AppUser by reading the
// profile and the active school roles, kept in the entity cache for offline use.
class AuthRepository {
public:
    AuthRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache);

    // How long the user waits for the backend while the user is read (at
    // start-up and after a sign-in); after that the cached profile and roles
    // answer, and the read goes on in the background.
    static constexpr std::chrono::milliseconds kDefaultOnlineDeadline{3000};

    // The user of the current session, or none without one. An expired
    // session is refreshed first: when the sign-in service refuses the
    // refresh the client is signed out and there is no user; when the service
    // cannot be reached, answers something else or does not answer in time
    // the session is kept and the user is read (from the cache when the
    // backend is unreachable).
    // `fromCache` (when given) tells whether the profile and roles are the
    // copy kept on this machine, answered because the backend could not be read.
    QCoro::Task<std::optional<AppUser>> getCurrentUser(std::shared_ptr<bool> fromCache = {});
    // Fails with the backend client's error when the sign-in is refused.
    QCoro::Task<std::optional<AppUser>> signInWithEmail(QString email, QString password);
    QCoro::Task<void> sendPasswordResetEmail(QString email);
    QCoro::Task<void> signOut();

    SupabaseClient &client() const { return m_client; }
    void setOnlineDeadline(std::chrono::milliseconds deadline) { m_onlineDeadline = deadline; }
    // The backend client's auth events (authStateChanged); see authStateStreamProvider.
    AuthClient &authEvents() const { return m_client.auth(); }

    // The name written for a user without a profile: metadata "full_name",
    // then "name", then the e-mail's local part, then "User".
    static QString profileNameFor(const AuthUser &user);
    // The display name without a profile name: metadata "full_name", then the
    // e-mail's local part, then "User".
    static QString fallbackNameFor(const AuthUser &user);

private:
    QCoro::Task<AppUser> buildAppUser(AuthUser user, std::chrono::milliseconds deadline,
                                      std::shared_ptr<bool> fromCache = {});

    SupabaseClient &m_client;
    std::shared_ptr<EntityCacheService> m_cache;
    std::chrono::milliseconds m_onlineDeadline = kDefaultOnlineDeadline;
};

} // namespace kestrin
