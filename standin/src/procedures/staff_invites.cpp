// redeem_staff_invite_code(p_code): gives the signed-in caller the role of an
// open staff invite code of a school and marks the code used. It acts for the
// backend, beyond the caller's own rights: it is the only way anyone gains a
// membership (user_roles and staff_invite_codes refuse the caller otherwise). Answers
// {"success": true, "school_id", "role"} or {"success": false, "error"}.

#include "procedures/procedures.h"

#include "standin_server.h"

#include <QDateTime>

namespace kestrin::standin {

using json = nlohmann::ordered_json;

static json refusal(const char *text) { return json{{"success", false}, {"error", text}}; }

static json redeemStaffInviteCode(StandinContext &ctx, const json &args) {
    if (!ctx.userId)
        return refusal("You must be signed in to redeem an invite code");
    const auto codeIt = args.find("p_code");
    if (codeIt == args.end() || !codeIt->is_string())
        return refusal("Invalid invite code");
    const QString code = QString::fromStdString(codeIt->get<std::string>()).trimmed().toUpper();

    Store &store = ctx.store;
    const auto rows = store.query(
        "SELECT id, school_id, role, class_id, invited_email, expires_at FROM staff_invite_codes "
        "WHERE upper(code) = ? AND is_used = 0",
        {code});
    if (rows.empty())
        return refusal("Invalid or expired invite code");
    const json &invite = rows.front();
    if (invite["expires_at"].is_string()) {
        const QDateTime expires =
            QDateTime::fromString(QString::fromStdString(invite["expires_at"].get<std::string>()), Qt::ISODateWithMs);
        if (expires.isValid() && expires <= QDateTime::currentDateTimeUtc())
            return refusal("Invalid or expired invite code");
    }
    if (invite["invited_email"].is_string()) {
        const auto users = store.query("SELECT email FROM _auth_users WHERE id = ?", {*ctx.userId});
        const QString invited = QString::fromStdString(invite["invited_email"].get<std::string>()).trimmed();
        const QString caller = users.empty() || !users.front()["email"].is_string()
                                   ? QString()
                                   : QString::fromStdString(users.front()["email"].get<std::string>());
        if (!invited.isEmpty() && invited.compare(caller, Qt::CaseInsensitive) != 0)
            return refusal("This invite code was issued for another email address");
    }

    const QString schoolId = QString::fromStdString(invite["school_id"].get<std::string>());
    const QString role = QString::fromStdString(invite["role"].get<std::string>());
    const QVariant classId = invite["class_id"].is_string()
                                 ? QVariant(QString::fromStdString(invite["class_id"].get<std::string>()))
                                 : QVariant();
    const auto existing =
        store.query("SELECT id FROM user_roles WHERE user_id = ? AND school_id = ?", {*ctx.userId, schoolId});
    if (existing.empty()) {
        store.insertRow("user_roles", json{{"user_id", ctx.userId->toStdString()},
                                           {"school_id", schoolId.toStdString()},
                                           {"role", role.toStdString()},
                                           {"class_id", classId.isNull() ? json(nullptr) : json(classId.toString().toStdString())},
                                           {"is_active", true}});
    } else {
        store.exec("UPDATE user_roles SET role = ?, class_id = ?, is_active = 1 WHERE id = ?",
                   {role, classId, QString::fromStdString(existing.front()["id"].get<std::string>())});
    }
    store.exec("UPDATE staff_invite_codes SET is_used = 1, used_by = ?, used_at = ? WHERE id = ?",
               {*ctx.userId, Store::nowText(), QString::fromStdString(invite["id"].get<std::string>())});
    return json{{"success", true}, {"school_id", schoolId.toStdString()}, {"role", role.toStdString()}};
}

void registerStaffInviteProcedures(StandinServer &server) {
    server.registerRpc(QStringLiteral("redeem_staff_invite_code"), {QStringLiteral("p_code")}, redeemStaffInviteCode);
}

} // namespace kestrin::standin
