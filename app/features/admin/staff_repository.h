#pragma once

// Staff management over the backend: the school's open staff invite codes
// and its staff memberships (both read through the entity cache, which holds
// exactly the last list read), new codes through generate_staff_invite_code,
// the invitation e-mail, revoking a code, and the role, class and access of
// a membership. Writes go straight to the backend; their failures
// (BackendException) reach the caller.

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "data/repositories/repository_support.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace kestrin {

class StaffRepository {
public:
    using Json = nlohmann::ordered_json;
    StaffRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache,
                    std::function<QDateTime()> now)
        : m_client(client), m_cache(std::move(cache)), m_now(std::move(now)) {}

    static QString invitesKind(const QString &schoolId) { return QStringLiteral("staff_invites_") + schoolId; }
    static QString rolesKind(const QString &schoolId) { return QStringLiteral("staff_roles_") + schoolId; }

    // The school's open codes (unused, not expired), newest first, at most 50;
    // offline every code cached by the last listing.
    QCoro::Task<repo::Fetched<QList<Json>>> readOpenInvites(QString schoolId);
    // The school's memberships other than parents, active or not.
    QCoro::Task<repo::Fetched<QList<Json>>> readStaffRoles(QString schoolId);

    // The new code's text; an answer that is not text fails.
    QCoro::Task<QString> generateInviteCode(Json parameters);
    QCoro::Task<void> sendInviteEmail(Json body);
    // Marks the school's code used.
    QCoro::Task<void> revokeInviteCode(QString schoolId, QString code);

    // Each answers whether the membership was changed: the rights leave a
    // membership the caller may not change (their own, say) as it is without
    // an error, and the changed row is asked back to tell.
    QCoro::Task<bool> updateRole(QString roleId, Json patch);
    QCoro::Task<bool> setActive(QString roleId, bool active);

    // --- Parents' invite codes for a child (child_invite_codes)
    static QString childCodesKind(const QString &schoolId) { return QStringLiteral("invite_codes_") + schoolId; }
    // The school's unused codes with their child's names, newest first, at
    // most 200; offline the codes of the last listing.
    QCoro::Task<repo::Fetched<QList<Json>>> readChildInviteCodes(QString schoolId);
    // A new code from generate_invite_code, stored for the child; nothing is
    // read back. Without a signed-in user the row cannot be made and fails.
    QCoro::Task<QString> createChildInviteCode(QString schoolId, QString childId);

private:
    QCoro::Task<repo::Fetched<QList<Json>>> readPlainList(PostgrestBuilder query, QString kind, QString line);

    SupabaseClient &m_client;
    std::shared_ptr<EntityCacheService> m_cache;
    std::function<QDateTime()> m_now;
};

extern const Provider<std::shared_ptr<StaffRepository>> staffRepositoryProvider;

// The open invite codes of a school, by school id; kept until invalidated.
// Empty unless the signed-in user holds a role in the school.
extern const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> staffInvitesProvider;
// The staff memberships of a school, by school id; kept until invalidated.
extern const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> staffRolesProvider;
// The parents' invite codes of a school, by school id; kept until
// invalidated (after a code was generated).
extern const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> childInviteCodesProvider;

} // namespace kestrin
