// redeem_staff_invite_code(p_code): gives the signed-in caller the role of an
// open staff invite code of a school and marks the code used. Codes compare
// by their letters and digits in upper case (XXXX-XXXX, xxxxxxxx and stored
// codes of either form are one code); only the staff roles a code may grant
// (headmaster, teacher, temp_teacher, admin) are ever given. It acts for the
// backend, beyond the caller's own rights: it is the only way anyone gains a
// membership (user_roles and staff_invite_codes refuse the caller otherwise).
// A code grants only what its maker may grant (admin only from the school's
// super_admin), and never replaces a membership the caller already holds in
// the school. A code the caller redeemed before, whose membership they still
// hold, answers its success again (the first answer may have been lost).
// Answers {"success": true, "school_id", "role"} or {"success": false, "error"}.

#include "procedures/procedures.h"

#include "rights/row_rights.h"
#include "standin_server.h"

#include <QDateTime>
#include <QUuid>

namespace kestrin::standin {

using json = nlohmann::ordered_json;

static json refusal(const char *text) { return json{{"success", false}, {"error", text}}; }

// The roles a staff invite code can give.
static const QStringList kGrantableRoles{QStringLiteral("headmaster"), QStringLiteral("teacher"),
                                         QStringLiteral("temp_teacher"), QStringLiteral("admin")};

static json redeemStaffInviteCode(StandinContext &ctx, const json &args) {
    if (!ctx.userId)
        return refusal("You must be signed in to redeem an invite code");
    const auto codeIt = args.find("p_code");
    if (codeIt == args.end() || !codeIt->is_string())
        return refusal("Invalid invite code");
    const QString code = Store::inviteCodeKey(QString::fromStdString(codeIt->get<std::string>()));
    if (code.isEmpty())
        return refusal("Invalid invite code");

    Store &store = ctx.store;
    const auto rows = store.query(
        "SELECT id, school_id, role, class_id, invited_email, created_by, expires_at FROM staff_invite_codes "
        "WHERE invite_code_key(code) = ? AND is_used = 0",
        {code});
    if (rows.empty()) {
        // Redeemed before by this caller, who still holds the membership it
        // gave (the first answer was lost): answered as it was then.
        const auto mine = store.query(
            "SELECT c.school_id, c.role FROM staff_invite_codes c JOIN user_roles r "
            "ON r.user_id = c.used_by AND r.school_id = c.school_id AND r.is_active = 1 "
            "WHERE invite_code_key(c.code) = ? AND c.is_used = 1 AND c.used_by = ?",
            {code, *ctx.userId});
        if (!mine.empty())
            return json{{"success", true}, {"school_id", mine.front()["school_id"]}, {"role", mine.front()["role"]}};
        return refusal("Invalid or expired invite code");
    }
    const json &invite = rows.front();
    if (!invite["role"].is_string() || !kGrantableRoles.contains(QString::fromStdString(invite["role"].get<std::string>())))
        return refusal("Invalid invite code");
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
    // The code is the grant of its maker: it gives only a role its maker may
    // grant in the school now (admin only from a super_admin), and a class of
    // that school.
    const QString maker = invite["created_by"].is_string() ? QString::fromStdString(invite["created_by"].get<std::string>())
                                                           : QString();
    const QStringList granters = role == QLatin1String("admin")
                                     ? QStringList{QStringLiteral("super_admin")}
                                     : QStringList{QStringLiteral("super_admin"), QStringLiteral("admin"), QStringLiteral("headmaster")};
    bool entitled = false;
    if (!maker.isEmpty())
        for (const json &r : store.query("SELECT role FROM user_roles WHERE user_id = ? AND school_id = ? AND is_active = 1",
                                         {maker, schoolId}))
            entitled = entitled || (r["role"].is_string() && granters.contains(QString::fromStdString(r["role"].get<std::string>())));
    if (!entitled)
        return refusal("Invalid invite code");
    if (!classId.isNull() &&
        store.query("SELECT id FROM classes WHERE id = ? AND school_id = ?", {classId, schoolId}).isEmpty())
        return refusal("Invalid invite code");
    // A member keeps their membership: a code of their own school changes
    // nothing (it stays open for the person it was meant for). A membership
    // whose access was removed takes the code's role again, unless it is the
    // owner's, which no code replaces.
    const auto existing = store.query("SELECT id, role, is_active FROM user_roles WHERE user_id = ? AND school_id = ?",
                                      {*ctx.userId, schoolId});
    if (!existing.empty() && (existing.front()["is_active"] == true || existing.front()["role"] == "super_admin"))
        return refusal("You are already a member of this school");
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

static std::optional<QString> textArg(const json &args, const char *name) {
    const auto it = args.find(name);
    if (it == args.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw StandinError{400, "22P02", QStringLiteral("%1 must be text").arg(QLatin1String(name))};
    return QString::fromStdString(it->get<std::string>());
}

// generate_staff_invite_code(p_school_id, p_role, p_class_id?, p_invited_email?):
// an administrator of the school makes an open code for a staff role (never
// super_admin or parent; admin only a super_admin), for one of the school's
// classes when given; it is valid for 7 days. Answers the code (XXXX-XXXX) as text.
static json generateStaffInviteCode(StandinContext &ctx, const json &args) {
    Store &store = ctx.store;
    if (!ctx.userId)
        throw StandinError{401, "42501", QStringLiteral("permission denied for function generate_staff_invite_code")};
    const QString schoolId = textArg(args, "p_school_id").value_or(QString());
    const QString role = textArg(args, "p_role").value_or(QString());
    const std::optional<QString> classId = textArg(args, "p_class_id");
    const std::optional<QString> email = textArg(args, "p_invited_email");
    if (!rights::hasRole(store, schoolId, {QStringLiteral("super_admin"), QStringLiteral("admin"), QStringLiteral("headmaster")}))
        throw StandinError{403, "42501", QStringLiteral("Only school administrators can create staff invite codes")};
    if (!kGrantableRoles.contains(role))
        throw StandinError{400, "22023", QStringLiteral("Invalid role for a staff invite: %1").arg(role)};
    if (role == QLatin1String("admin") && !rights::hasRole(store, schoolId, {QStringLiteral("super_admin")}))
        throw StandinError{403, "42501", QStringLiteral("Only the school's owner can invite an administrator")};
    if (classId && store.query("SELECT id FROM classes WHERE id = ? AND school_id = ?", {*classId, schoolId}).isEmpty())
        throw StandinError{400, "23503", QStringLiteral("The class is not one of the school's classes")};

    QString code;
    do {
        code = Store::newInviteCode();
    } while (!store.query("SELECT id FROM staff_invite_codes WHERE invite_code_key(code) = ?", {Store::inviteCodeKey(code)})
                  .isEmpty());

    const QString expires =
        QDateTime::currentDateTimeUtc().addDays(7).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz+00:00"));
    store.exec("INSERT INTO staff_invite_codes (id, school_id, code, role, class_id, invited_email, created_by, "
               "is_used, expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
               {QUuid::createUuid().toString(QUuid::WithoutBraces), schoolId, code, role,
                classId ? QVariant(*classId) : QVariant(), email ? QVariant(*email) : QVariant(), *ctx.userId, expires,
                Store::nowText()});
    return json(code.toStdString());
}

// send-staff-invite: POST {to_email, invite_code, role, school_name,
// invited_by_name} from an administrator of the code's school. Nothing is
// sent: the message is recorded in _sent_staff_invites for tests and the
// demo. 401 without a user, 400 without an address or code, 404 for a code
// that is not open, 403 for a caller who does not run the code's school.
static std::pair<int, json> sendStaffInvite(StandinContext &ctx, const json &body, const RecordedRequest &req) {
    if (req.method != "POST")
        return {405, json{{"error", "Method not allowed"}}};
    if (!ctx.userId)
        return {401, json{{"error", "Not signed in"}}};
    Store &store = ctx.store;
    auto text = [&](const char *key) {
        const auto it = body.is_object() ? body.find(key) : body.end();
        return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed() : QString();
    };
    const QString to = text("to_email");
    const QString code = text("invite_code");
    if (to.isEmpty() || !to.contains(QLatin1Char('@')) || code.isEmpty())
        return {400, json{{"error", "to_email and invite_code are required"}}};
    const auto invites = store.query(
        "SELECT school_id, role FROM staff_invite_codes WHERE invite_code_key(code) = ? AND is_used = 0",
        {Store::inviteCodeKey(code)});
    if (invites.isEmpty())
        return {404, json{{"error", "Invite code not found"}}};
    const QString schoolId = QString::fromStdString(invites.front()["school_id"].get<std::string>());
    {
        CallerScope caller(store, rights::Caller{ctx.userId, QStringLiteral("authenticated")});
        if (!rights::hasRole(store, schoolId, {QStringLiteral("super_admin"), QStringLiteral("admin"), QStringLiteral("headmaster")}))
            return {403, json{{"error", "Only school administrators can send staff invites"}}};
    }
    store.exec("INSERT INTO _sent_staff_invites (to_email, invite_code, role, school_name, invited_by_name, sent_by, sent_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               {to, code, text("role"), text("school_name"),
                body.is_object() && body.contains("invited_by_name") && body["invited_by_name"].is_string()
                    ? QVariant(QString::fromStdString(body["invited_by_name"].get<std::string>()))
                    : QVariant(),
                *ctx.userId, Store::nowText()});
    return {200, json{{"success", true}}};
}

void registerStaffInviteProcedures(StandinServer &server) {
    server.registerRpc(QStringLiteral("redeem_staff_invite_code"), {QStringLiteral("p_code")}, redeemStaffInviteCode);
    server.registerRpc(QStringLiteral("generate_staff_invite_code"),
                       {QStringLiteral("p_school_id"), QStringLiteral("p_role"), QStringLiteral("p_class_id"),
                        QStringLiteral("p_invited_email")},
                       generateStaffInviteCode);
    // The invitation e-mails "sent": kept, never delivered.
    server.store().exec("CREATE TABLE IF NOT EXISTS _sent_staff_invites (id INTEGER PRIMARY KEY, to_email TEXT, "
                        "invite_code TEXT, role TEXT, school_name TEXT, invited_by_name TEXT, sent_by TEXT, sent_at TEXT)");
    server.registerFunction(QStringLiteral("send-staff-invite"), sendStaffInvite);
}

} // namespace kestrin::standin
