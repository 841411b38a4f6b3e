// generate_invite_code(): a new parents' invite code, answered as text. Only
// a signed-in administrator of a school may ask (XXXX-XXXX); the caller stores the code
// in child_invite_codes itself (the table's rights decide for which child).
// The code is unique among the stored codes.

#include "procedures/procedures.h"

#include "standin_server.h"


namespace kestrin::standin {

using json = nlohmann::ordered_json;

static json generateInviteCode(StandinContext &ctx, const json &) {
    Store &store = ctx.store;
    if (!ctx.userId)
        throw StandinError{401, "42501", QStringLiteral("permission denied for function generate_invite_code")};
    const auto roles = store.query("SELECT id FROM user_roles WHERE user_id = ? AND is_active = 1 AND role IN "
                                   "('super_admin', 'admin', 'headmaster')",
                                   {*ctx.userId});
    if (roles.isEmpty())
        throw StandinError{403, "42501", QStringLiteral("Only school administrators can create invite codes")};
    // XXXX-XXXX, unique however it is written.
    QString code;
    do {
        code = Store::newInviteCode();
    } while (!store.query("SELECT id FROM child_invite_codes WHERE invite_code_key(code) = ?", {Store::inviteCodeKey(code)})
                  .isEmpty());
    return json(code.toStdString());
}

void registerChildInviteProcedures(StandinServer &server) {
    server.registerRpc(QStringLiteral("generate_invite_code"), QStringList{}, generateInviteCode);
}

} // namespace kestrin::standin
