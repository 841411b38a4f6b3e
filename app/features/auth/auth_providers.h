#pragma once

#include "auth_redirect.h"

#include "auth_repository.h"
#include "core/backend/backend_client_provider.h"
#include "state/provider.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace kestrin {

using MaybeUser = std::optional<AppUser>;

// The one signed-in user of the running client. While an operation runs, and
// after one failed, the state still offers the user held before.
class AuthNotifier : public AsyncNotifier<MaybeUser> {
public:
    QCoro::Task<MaybeUser> build() override;

    // Each sets loading, then data with the outcome or error; none of them fails.
    QCoro::Task<void> reload();
    // Reads the account again for a screen shown again. While a read of it
    // runs, once more after that read (a change made meanwhile may have come
    // too late for it); nothing while a sign-in or sign-up reads it anyway.
    void readAgain();
    QCoro::Task<void> signInWithEmail(QString email, QString password);
    QCoro::Task<void> signUpWithInvite(QString email, QString firstName, QString inviteCode, QString lastName,
                                       QString password);
    // Failures reach the caller; the state is not touched.
    QCoro::Task<void> sendPasswordReset(QString email);
    // After the sign-out completed: no user. A failure reaches the caller and
    // leaves the state as it was.
    QCoro::Task<void> signOut();
    // No user, at once.
    void clearUser();

    // The user the state offers (also while loading or after an error).
    const AppUser *user() const;

private:
    std::shared_ptr<AuthRepository> repository();
    void settle(const MaybeUser &user);
    int m_reloads = 0;       // reloads under way
    bool m_readAgain = false; // asked for while one was
    void fail(std::exception_ptr error);
    static QCoro::Task<MaybeUser> runSignUp(std::shared_ptr<AuthRepository> repo, QString email, QString firstName,
                                            QString inviteCode, QString lastName, QString password);
};

// The failure of a sign-up step, with the text the screen shows.
class SignUpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
extern const StreamProvider<AuthState> authStateStreamProvider;
// The signed-in user of the data providers, loaded again on every auth event;
// signing out or in as another user first drops the user held and everything
// built on it. Providers read it through watchSignedInUser (signed_in_user.h).
extern const FutureProvider<MaybeUser> currentUserProvider;
extern const AsyncNotifierProvider<AuthNotifier> authNotifierProvider;
// Keeps the notifier in step with the auth events; no value.
extern const Provider<bool> authStreamSyncProvider;

// What the sign-in redirect reads from the notifier's state.
AuthGate authGateOf(const AsyncValue<MaybeUser> &state);

} // namespace kestrin
