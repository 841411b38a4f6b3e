#pragma once

// The signed-in user's own account: the profile row's name and date of birth,
// the password, and deleting the account. Every call works on the user of the
// backend client's current session and fails with the backend client's
// errors (BackendException); nothing is queued or cached.

#include "core/backend/supabase_client.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace kestrin {

class ProfileRepository {
public:
    explicit ProfileRepository(SupabaseClient &client) : m_client(client) {}

    // The id of the session's user; none without a session.
    std::optional<QString> sessionUserId() const;

    // The stored date of birth; none when absent, null or not a date.
    QCoro::Task<std::optional<QDate>> readDateOfBirth(QString userId);
    QCoro::Task<void> updateFullName(QString userId, QString fullName);
    QCoro::Task<void> updateDateOfBirth(QString userId, QDate day);
    // Sends the password as typed and nothing else.
    QCoro::Task<void> changePassword(QString password);
    // The delete-account function: a POST without a body; a non-2xx answer fails.
    QCoro::Task<void> deleteAccount();
    // Ends the session here; a server that cannot be told does not make it fail.
    QCoro::Task<void> signOutHere();

private:
    SupabaseClient &m_client;
};

extern const Provider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider;

} // namespace kestrin
