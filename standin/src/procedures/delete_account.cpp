// delete-account: removes the signed-in caller's account. POST, no body.
// The account's sign-in (user, sessions, refresh tokens), its school roles,
// its profile and its places in message threads and guardian links are
// removed in one transaction; what the person wrote for the school (care
// logs, incidents, messages) stays with the school. Answers 200
// {"success": true}; 401 without a signed-in caller; 405 for another method.

#include "procedures/procedures.h"

#include "standin_server.h"

namespace kestrin::standin {

using json = nlohmann::ordered_json;

static std::pair<int, json> deleteAccount(StandinContext &ctx, const json &, const RecordedRequest &req) {
    if (req.method != "POST")
        return {405, json{{"error", "Method not allowed"}}};
    if (!ctx.userId)
        return {401, json{{"error", "Not signed in"}}};
    const QString userId = *ctx.userId;
    Store &store = ctx.store;
    if (store.query("SELECT id FROM _auth_users WHERE id = ?", {userId}).isEmpty())
        return {404, json{{"error", "User not found"}}};

    // In the caller's name: the school's audit log tells who left.
    CallerScope caller(store, rights::Caller{userId, QStringLiteral("authenticated")});
    store.begin();
    try {
        for (const char *sql : {"DELETE FROM user_roles WHERE user_id = ?",
                                "DELETE FROM message_thread_participants WHERE user_id = ?",
                                "DELETE FROM child_guardian_links WHERE user_id = ?",
                                "UPDATE parent_records SET user_id = NULL WHERE user_id = ?",
                                "DELETE FROM user_profiles WHERE id = ?",
                                "DELETE FROM _auth_refresh_tokens WHERE user_id = ?",
                                "DELETE FROM _auth_sessions WHERE user_id = ?",
                                "DELETE FROM _auth_flow_states WHERE user_id = ?",
                                "DELETE FROM _auth_users WHERE id = ?"})
            store.exec(QString::fromLatin1(sql), {userId});
        store.commit();
    } catch (const std::exception &) {
        store.rollback();
        throw;
    }
    return {200, json{{"success", true}}};
}

void registerDeleteAccountFunction(StandinServer &server) {
    server.registerFunction(QStringLiteral("delete-account"), deleteAccount);
}

} // namespace kestrin::standin
