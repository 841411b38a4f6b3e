/*
 * Reads and writes the account through the backend client, holding nothing but a reference to it.
 * Row calls build a query on user_profiles filtered by the given id, while password, sign-out and
 * deletion go to the client's auth and functions parts. No call catches an exception, so failures
 * reach the awaiting view model. The client must outlive the repository.
 */
#include "profile_repository.h"
#include "data/repositories/repository_support.h"

#include "core/backend/backend_client_provider.h"
#include "profile_forms.h"

namespace kestrin {

using json = nlohmann::ordered_json;

std::optional<QString> ProfileRepository::sessionUserId() const {
    const std::optional<AuthUser> user = m_client.auth().currentUser();
    // An empty id counts as no session, so callers never filter a row by an empty id taken from
    // here.
    if (!user || user->id().isEmpty())
        return std::nullopt;
    return user->id();
}

QCoro::Task<std::optional<QDate>> ProfileRepository::readDateOfBirth(QString userId) {
    auto query = m_client.from(QStringLiteral("user_profiles"));
    query.select(QStringLiteral("date_of_birth")).eq(QStringLiteral("id"), userId).maybeSingle();
    const json row = co_await query.execute();
    // Without a matching row the answer is not an object, and find must not be relied on for it.
    if (!row.is_object())
        co_return std::nullopt;
    const auto it = row.find("date_of_birth");
    co_return it == row.end() ? std::nullopt : profile::parseBirthday(*it);
}

QCoro::Task<void> ProfileRepository::updateFullName(QString userId, QString fullName) {
    auto query = m_client.from(QStringLiteral("user_profiles"));
    // The nested braces make an object with the single key full_name, so no other column is
    // touched. Selecting the id asks for the changed rows back, which lets the write be checked
    // for having hit one.
    query.update(json{{"full_name", fullName.toStdString()}}).eq(QStringLiteral("id"), userId).select(QStringLiteral("id"));
    co_await repo::writeAtLeastOne(query);
}

QCoro::Task<void> ProfileRepository::updateDateOfBirth(QString userId, QDate day) {
    auto query = m_client.from(QStringLiteral("user_profiles"));
    query.update(json{{"date_of_birth", profile::birthdayPayload(day).toStdString()}})
        .eq(QStringLiteral("id"), userId)
        .select(QStringLiteral("id"));
    co_await repo::writeAtLeastOne(query);
}

QCoro::Task<void> ProfileRepository::changePassword(QString password) {
    auto task = m_client.auth().updateUser(json{{"password", password.toStdString()}});
    co_await task;
}

QCoro::Task<void> ProfileRepository::deleteAccount() {
    auto task = m_client.functions().invoke(QStringLiteral("delete-account"));
    co_await task;
}

QCoro::Task<void> ProfileRepository::signOutHere() {
    auto task = m_client.auth().signOut();
    co_await task;
}

const Provider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider(
    "profileRepositoryProvider",
    [](Ref ref) { return std::make_shared<ProfileRepository>(*ref.watch(supabaseClientProvider)); });

} // namespace kestrin
