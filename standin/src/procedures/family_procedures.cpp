// The families' procedures. They act for the backend beyond the caller's own
// table rights, so each checks the caller's role in the family's school:
//
// regenerate_family_code(p_family_id): gives the family a new join code;
//   super_admin, admin and headmaster of its school only, as the families'
//   policies let only them change a family's codes.
// delete_parent_and_unlink(p_parent_record_id): removes a parent record and,
//   when it is linked to an app account, that account's links to the
//   family's children; super_admin and admin of the school only.
//
// A caller without the right gets 42501 (401 signed out, 403 signed in), and
// so does an id of no row: the answer never tells whether another school's
// family or parent exists.

#include "procedures/procedures.h"

#include "rights/row_rights.h"
#include "standin_server.h"


namespace kestrin::standin {

using json = nlohmann::ordered_json;

namespace {

StandinError refusal(const StandinContext &ctx, const char *text) {
    return StandinError{ctx.userId ? 403 : 401, QStringLiteral("42501"), QString::fromUtf8(text)};
}

QString textArg(const json &args, const char *key) {
    const auto it = args.find(key);
    return it != args.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QString text(const json &row, const char *key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A family code (XXXX-XXXX) unique however it is written.
QString newFamilyCode(Store &store) {
    for (;;) {
        const QString code = Store::newInviteCode();
        if (store.query("SELECT id FROM families WHERE invite_code_key(invite_code) = ?", {Store::inviteCodeKey(code)}).isEmpty())
            return code;
    }
}

json regenerateFamilyCode(StandinContext &ctx, const json &args) {
    const QString familyId = textArg(args, "p_family_id");
    const auto families = ctx.store.query("SELECT school_id FROM families WHERE id = ?", {familyId});
    if (families.isEmpty() ||
        !rights::hasRole(ctx.store, text(families.front(), "school_id"),
                         {QStringLiteral("super_admin"), QStringLiteral("admin"), QStringLiteral("headmaster")}))
        throw refusal(ctx, "only the school's administrators renew a family code");
    ctx.store.exec("UPDATE families SET invite_code = ?, updated_at = ? WHERE id = ?",
                   {newFamilyCode(ctx.store), Store::nowText(), familyId});
    return nullptr;
}

json deleteParentAndUnlink(StandinContext &ctx, const json &args) {
    const QString recordId = textArg(args, "p_parent_record_id");
    const auto records = ctx.store.query("SELECT school_id, family_id, user_id FROM parent_records WHERE id = ?", {recordId});
    if (records.isEmpty() ||
        !rights::hasRole(ctx.store, text(records.front(), "school_id"), {QStringLiteral("super_admin"), QStringLiteral("admin")}))
        throw refusal(ctx, "only administrators remove a parent");
    const json &record = records.front();
    const QString userId = text(record, "user_id");
    if (!userId.isEmpty())
        ctx.store.exec("DELETE FROM child_guardian_links WHERE user_id = ? AND child_id IN "
                       "(SELECT id FROM children WHERE family_id = ?)",
                       {userId, text(record, "family_id")});
    ctx.store.exec("DELETE FROM parent_records WHERE id = ?", {recordId});
    return nullptr;
}

} // namespace

void registerFamilyProcedures(StandinServer &server) {
    server.registerRpc(QStringLiteral("regenerate_family_code"), {QStringLiteral("p_family_id")}, regenerateFamilyCode);
    server.registerRpc(QStringLiteral("delete_parent_and_unlink"), {QStringLiteral("p_parent_record_id")},
                       deleteParentAndUnlink);
}

} // namespace kestrin::standin
