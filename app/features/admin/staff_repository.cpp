/*
 * Reads a school's invite codes and staff memberships for the providers, and writes changes to
 * them. A list provider first checks through loadSchoolList that the user belongs to the school,
 * then calls the repository, where readPlainList pairs an online read that refills the cache with
 * an offline read of that cache. Writes touch neither the cache nor the providers, so after a
 * change the caller has to invalidate the list concerned.
 */
#include "staff_repository.h"
#include "data/repositories/repository_support.h"

#include "core/backend/backend_client_provider.h"
#include "core/backend/backend_errors.h"
#include "core/logging.h"
#include "core/sync/reconnect_refresh.h"
#include "data/models/row_reader.h"
#include "features/auth/signed_in_user.h"
#include "support/clock.h"

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

const QString kInvites = QStringLiteral("staff_invite_codes");
const QString kRoles = QStringLiteral("user_roles");
// The part after the exclamation mark tells PostgREST which foreign key to follow for the embedded
// profile. The profile arrives as a nested user_profiles object, the key staffRowOf reads, so both
// must change together.
const QString kRoleColumns =
    QStringLiteral("id, role, class_id, is_active, user_id, user_profiles!user_roles_user_id_fkey_profiles(full_name, avatar_url)");

// The parameters are taken by value because a coroutine outlives the call that starts it;
// references could dangle after the first co_await.
QCoro::Task<QList<Json>> readOnline(PostgrestBuilder query, std::shared_ptr<EntityCacheService> cache, QString kind) {
    auto call = query.execute();
    const Json answer = co_await call;
    std::vector<Json> rows = repo::rowsOf(answer);
    // The copy must be made before rows is moved into the cache write below, or the returned list
    // could come back empty.
    QList<Json> out(rows.begin(), rows.end());
    // The kind holds exactly the last list read.
    auto keep = repo::replaceThrough(cache, kind, std::move(rows), std::nullopt, lcStaff);
    co_await keep;
    co_return out;
}

// The optional always holds a list: when the cache lists no rows, the answer is an empty list
// rather than no value.
QCoro::Task<std::optional<QList<Json>>> readCached(std::shared_ptr<EntityCacheService> cache, QString kind) {
    auto list = cache->list(kind);
    const std::vector<Json> rows = co_await list;
    co_return std::optional<QList<Json>>(QList<Json>(rows.begin(), rows.end()));
}

} // namespace

QCoro::Task<repo::Fetched<QList<Json>>> StaffRepository::readPlainList(PostgrestBuilder query, QString kind,
                                                                       QString line) {
    // The lambda is no coroutine itself; it hands copies of its captures to readOnline. The
    // running task therefore does not depend on the lambda staying alive.
    std::function<QCoro::Task<QList<Json>>()> online = [query, cache = m_cache, kind]() {
        return readOnline(query, cache, kind);
    };
    std::function<QCoro::Task<std::optional<QList<Json>>>()> offline = [cache = m_cache, kind]() {
        return readCached(cache, kind);
    };
    auto read = repo::readThrough<QList<Json>>({lcStaff, line}, std::move(online), std::move(offline));
    co_return co_await read;
}

QCoro::Task<repo::Fetched<QList<Json>>> StaffRepository::readOpenInvites(QString schoolId) {
    auto query = m_client.from(kInvites);
    // The filters are set on query itself, which is then moved into the read. The time limit
    // applies only to the online request: a cached code that has run out since still appears
    // offline, where expiryLine says "Expires today".
    query.select()
        .eq(QStringLiteral("school_id"), schoolId)
        .eq(QStringLiteral("is_used"), false)
        .gt(QStringLiteral("expires_at"), row::localTimestamp(m_now()))
        .order(QStringLiteral("created_at"))
        .limit(50);
    auto read = readPlainList(std::move(query), invitesKind(schoolId), QStringLiteral("[StaffInvites] offline → cache: "));
    co_return co_await read;
}

QCoro::Task<repo::Fetched<QList<Json>>> StaffRepository::readStaffRoles(QString schoolId) {
    auto query = m_client.from(kRoles);
    // is_active is selected but not filtered on, so deactivated members stay in the list and can
    // be switched on again through setActive. Rows with the same role come in no set order.
    query.select(kRoleColumns)
        .eq(QStringLiteral("school_id"), schoolId)
        .neq(QStringLiteral("role"), QStringLiteral("parent"))
        .order(QStringLiteral("role"));
    auto read = readPlainList(std::move(query), rolesKind(schoolId), QStringLiteral("[StaffRoles] offline → cache: "));
    co_return co_await read;
}

QCoro::Task<QString> StaffRepository::generateInviteCode(Json parameters) {
    auto call = m_client.rpc(QStringLiteral("generate_staff_invite_code"), parameters).execute();
    const Json answer = co_await call;
    // The type is tested first because get<std::string>() throws the JSON library's own exception
    // for any other type. An empty text is refused as well, so the caller never gets a blank code.
    if (!answer.is_string() || answer.get<std::string>().empty())
        throw BackendException(QStringLiteral("The invite code was not returned"));
    co_return QString::fromStdString(answer.get<std::string>());
}

QCoro::Task<void> StaffRepository::sendInviteEmail(Json body) {
    // The mail needs a code that already exists, so generateInviteCode has to run first. The
    // function's answer is dropped, and a failed mail does not take the code back.
    auto call = m_client.functions().invoke(QStringLiteral("send-staff-invite"), body);
    co_await call;
}

QCoro::Task<void> StaffRepository::revokeInviteCode(QString schoolId, QString code) {
    auto query = m_client.from(kInvites);
    // The row is kept and only marked used, which is enough to drop it from the next
    // readOpenInvites.
    query.update(Json{{"is_used", true}})
        .eq(QStringLiteral("school_id"), schoolId)
        .eq(QStringLiteral("code"), code)
        .select(QStringLiteral("id"));
    auto call = repo::writeAtLeastOne(query);
    co_await call;
}

QCoro::Task<bool> StaffRepository::updateRole(QString roleId, Json patch) {
    auto query = m_client.from(kRoles);
    // Role and class travel in one patch, so a membership is never stored with its new role and
    // its old class.
    query.update(patch).eq(QStringLiteral("id"), roleId).select(QStringLiteral("id"));
    auto call = query.execute();
    const Json changed = co_await call;
    // The answer lists the rows changed: [{"id":"r1"}] gives true, and an empty array gives false
    // when no row matched or the rights hid it.
    co_return changed.is_array() && !changed.empty();
}

QCoro::Task<bool> StaffRepository::setActive(QString roleId, bool active) {
    auto query = m_client.from(kRoles);
    // Only the access flag is written, so a member who is switched on again has the same role and
    // class as before.
    query.update(Json{{"is_active", active}}).eq(QStringLiteral("id"), roleId).select(QStringLiteral("id"));
    auto call = query.execute();
    const Json changed = co_await call;
    co_return changed.is_array() && !changed.empty();
}

const Provider<std::shared_ptr<StaffRepository>> staffRepositoryProvider(
    "staffRepositoryProvider", [](Ref ref) {
        // The repository keeps the client by reference but shares ownership of the cache, so the
        // client must outlive it.
        return std::make_shared<StaffRepository>(*ref.watch(supabaseClientProvider),
                                                 ref.watch(entityCacheServiceProvider),
                                                 nowFunction(ref.watch(clockProvider)));
    });

namespace {

using Reader = QCoro::Task<repo::Fetched<QList<Json>>> (StaffRepository::*)(QString);

// The shared path of the three list providers; reader selects the repository method to run for the
// school.
QCoro::Task<QList<Json>> loadSchoolList(Ref ref, QString schoolId, Reader reader) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    // Someone outside the school gets an empty list before the repository is asked, so not even a
    // cached list is shown to them.
    if (!isMemberOf(user, schoolId))
        co_return QList<Json>{};
    // This local pointer keeps the repository alive while the read is suspended, as a member
    // coroutine holds no ownership of its object.
    const std::shared_ptr<StaffRepository> repository = ref.read(staffRepositoryProvider);
    auto read = ((*repository).*reader)(schoolId);
    const auto fetched = co_await read;
    // Passes on whether the cache answered, so that an offline list can be told from a fresh one.
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

QCoro::Task<QList<Json>> loadInvites(Ref ref, QString schoolId) {
    auto task = loadSchoolList(ref, schoolId, &StaffRepository::readOpenInvites);
    co_return co_await task;
}

QCoro::Task<QList<Json>> loadRoles(Ref ref, QString schoolId) {
    auto task = loadSchoolList(ref, schoolId, &StaffRepository::readStaffRoles);
    co_return co_await task;
}

} // namespace

// Objects at namespace scope are initialised in the order they are defined in a file, so each
// provider must stand above the RefreshOnReconnect object that takes it.
const Family<FutureProvider<QList<Json>>, QString> staffInvitesProvider =
    futureFamily<QList<Json>, QString>("staffInvitesProvider", &loadInvites);
const Family<FutureProvider<QList<Json>>, QString> staffRolesProvider =
    futureFamily<QList<Json>, QString>("staffRolesProvider", &loadRoles);
// A list the local copy answered is read again once the backend answers.
static const RefreshOnReconnect staffInvitesOnReconnect(staffInvitesProvider);
static const RefreshOnReconnect staffRolesOnReconnect(staffRolesProvider);

// --- Parents' invite codes

QCoro::Task<repo::Fetched<QList<Json>>> StaffRepository::readChildInviteCodes(QString schoolId) {
    auto query = m_client.from(QStringLiteral("child_invite_codes"));
    // The embedded children object brings the names along, which saves a request per code. No
    // expiry filter is set, unlike for staff codes, and with the newest first the limit of 200
    // cuts off the oldest.
    query.select(QStringLiteral("*, children(first_name, last_name)"))
        .eq(QStringLiteral("school_id"), schoolId)
        .eq(QStringLiteral("is_used"), false)
        .order(QStringLiteral("created_at"), /*ascending=*/false)
        .limit(200);
    auto read = readPlainList(std::move(query), childCodesKind(schoolId), QStringLiteral("[InviteCodes] offline → cache: "));
    co_return co_await read;
}

QCoro::Task<QString> StaffRepository::createChildInviteCode(QString schoolId, QString childId) {
    auto call = m_client.rpc(QStringLiteral("generate_invite_code")).execute();
    const Json answer = co_await call;
    if (!answer.is_string() || answer.get<std::string>().empty())
        throw BackendException(QStringLiteral("The invite code was not returned"));
    const QString code = QString::fromStdString(answer.get<std::string>());
    // The user's id is needed for created_by, so without a session nothing is inserted.
    const std::optional<AuthUser> user = m_client.auth().currentUser();
    if (!user)
        throw BackendException(QStringLiteral("Not signed in"));
    auto insert = m_client.from(QStringLiteral("child_invite_codes"));
    insert.insert(Json{{"school_id", schoolId.toStdString()},
                       {"child_id", childId.toStdString()},
                       {"code", code.toStdString()},
                       {"created_by", user->id().toStdString()}});
    auto stored = insert.execute();
    // The code is returned only after the insert has finished. If that throws, the caller gets the
    // failure and not a code that was never stored.
    co_await stored;
    co_return code;
}

namespace {

QCoro::Task<QList<Json>> loadChildInviteCodes(Ref ref, QString schoolId) {
    auto task = loadSchoolList(ref, schoolId, &StaffRepository::readChildInviteCodes);
    co_return co_await task;
}

} // namespace

// A code made by createChildInviteCode shows up here only after this provider is invalidated for
// the school.
const Family<FutureProvider<QList<Json>>, QString> childInviteCodesProvider =
    futureFamily<QList<Json>, QString>("childInviteCodesProvider", &loadChildInviteCodes);
static const RefreshOnReconnect childInviteCodesOnReconnect(childInviteCodesProvider);

} // namespace kestrin
