/*
 * Turns raw backend rows and user choices into display rows, request bodies and messages, without
 * sending or storing anything. On the way in, textOf reads each text field leniently, and
 * staffRowOf and inviteCodeRowOf add labels, colours and expiry text, so a missing or mistyped
 * field gives a fallback instead of an exception. On the way out, rolePatch, inviteParameters and
 * inviteEmailBody build the JSON that is sent. Labels are translated at the moment of the call, so
 * rows built earlier keep the language they were built in.
 */
#include "staff_management.h"

#include "data/models/row_reader.h"
#include "invite_expiry.h"

#include <QCoreApplication>

namespace kestrin::staff {

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks, which let the translation tools
// find literals passed through this helper. With n at -1 Qt picks no plural form and leaves %n
// alone.
QString staffText(const char *text, int n = -1) { return QCoreApplication::translate("StaffManagement", text, nullptr, n); }

// A text value of a plain row; anything else (absent, null, another type) is none.
std::optional<QString> textOf(const Json &row, const char *key) {
    if (!row.is_object())
        return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString roleLabel(const QString &role) {
    if (role == QLatin1String("teacher"))
        return staffText(QT_TRANSLATE_NOOP("StaffManagement", "Teacher"));
    if (role == QLatin1String("temp_teacher"))
        return staffText(QT_TRANSLATE_NOOP("StaffManagement", "Relief Teacher"));
    if (role == QLatin1String("headmaster"))
        return staffText(QT_TRANSLATE_NOOP("StaffManagement", "Headmaster"));
    if (role == QLatin1String("admin"))
        return staffText(QT_TRANSLATE_NOOP("StaffManagement", "Administrator"));
    if (role == QLatin1String("super_admin"))
        return staffText(QT_TRANSLATE_NOOP("StaffManagement", "Super Admin"));
    return role;
}

QColor roleColour(const QString &role) {
    if (role == QLatin1String("super_admin") || role == QLatin1String("admin"))
        return QColor::fromRgba(0xFF9DC49C);
    if (role == QLatin1String("headmaster"))
        return QColor::fromRgba(0xFFA5D4DC);
    return QColor::fromRgba(0xFFB8E0C8);
}

const QStringList &assignableRoles() {
    // Built once on the first call, so the returned reference stays valid. super_admin is left
    // out: it can be neither given here nor, through StaffRow::editable, edited.
    static const QStringList roles{QStringLiteral("teacher"), QStringLiteral("temp_teacher"),
                                   QStringLiteral("headmaster"), QStringLiteral("admin")};
    return roles;
}

bool isClassRole(const QString &role) {
    return role == QLatin1String("teacher") || role == QLatin1String("temp_teacher");
}

QString staffChangeFailure(const QString &code, int status) {
    // Tested first, so a call without an answer is reported as unreachable whatever code comes
    // with it.
    if (status == 0)
        return staffText(QT_TRANSLATE_NOOP("StaffManagement",
                                           "The server could not be reached. Nothing was changed; try again."));
    // Either sign is enough, since the database code and the HTTP status need not agree. A
    // duplicate, code 23505 with status 409, passes both tests and gets the general text below.
    if (code == QLatin1String("42501") || status == 401 || status == 403)
        return staffText(QT_TRANSLATE_NOOP("StaffManagement", "You do not have permission to make this change."));
    return staffText(QT_TRANSLATE_NOOP("StaffManagement", "The change could not be saved. Nothing was changed."));
}

StaffRow staffRowOf(const Json &row, const QHash<QString, QString> &classNames) {
    StaffRow out;
    out.id = textOf(row, "id").value_or(QString());
    out.role = textOf(row, "role").value_or(QString());
    out.roleLabel = roleLabel(out.role);
    out.roleColour = roleColour(out.role);
    out.classId = textOf(row, "class_id").value_or(QString());
    // A class id missing from the hash yields an empty name while classId keeps the id, so the two
    // can differ.
    if (!out.classId.isEmpty())
        out.className = classNames.value(out.classId);
    const auto active = row.is_object() ? row.find("is_active") : row.end();
    // Only a real boolean false deactivates. Absent, null, 0 or the text "false" all leave the
    // member active.
    out.active = !(active != row.end() && active->is_boolean() && !active->get<bool>());
    // The const operator[] of the JSON library must not be used with a missing key, so contains
    // has to come first.
    const Json *profile = row.is_object() && row.contains("user_profiles") && row["user_profiles"].is_object()
                              ? &row["user_profiles"]
                              : nullptr;
    const std::optional<QString> name = profile ? textOf(*profile, "full_name") : std::nullopt;
    // A missing name and an empty one differ: without full_name the row shows the translated
    // "Unknown" and its first letter, while a stored "" stays empty and gets "?" as initials.
    out.name = name ? *name : staffText(QT_TRANSLATE_NOOP("StaffManagement", "Unknown"));
    out.initials = out.name.isEmpty() ? QStringLiteral("?") : out.name.left(1).toUpper();
    out.avatarUrl = profile ? textOf(*profile, "avatar_url").value_or(QString()) : QString();
    out.userId = textOf(row, "user_id").value_or(QString());
    out.editable = out.role != QLatin1String("super_admin");
    return out;
}

Json rolePatch(const QString &role, const std::optional<QString> &classId) {
    Json patch = Json::object();
    patch["role"] = role.toStdString();
    // Null is written out because a key left out of an update keeps the old value. Changing a
    // teacher of class c1 to headmaster gives {"role":"headmaster","class_id":null}, which clears
    // the class. For no class pass nullopt: an empty string would be sent as it is.
    patch["class_id"] = isClassRole(role) && classId ? Json(classId->toStdString()) : Json(nullptr);
    return patch;
}

Json inviteParameters(const QString &schoolId, const QString &role, const std::optional<QString> &classId,
                      const QString &email) {
    Json params = Json::object();
    params["p_school_id"] = schoolId.toStdString();
    params["p_role"] = role.toStdString();
    // Unlike in rolePatch, the class is not weighed against the role here, and a missing one is
    // left out rather than sent as null.
    if (classId)
        params["p_class_id"] = classId->toStdString();
    const QString address = email.trimmed();
    if (!address.isEmpty())
        params["p_invited_email"] = address.toStdString();
    return params;
}

Json inviteEmailBody(const QString &email, const QString &code, const QString &role, const AppUser *user) {
    // Null both without a user and for a user without a primary role, so one test covers the two
    // cases for the school name.
    const UserSchoolRole *first = user ? user->primaryRole() : nullptr;
    Json body = Json::object();
    body["to_email"] = email.trimmed().toStdString();
    body["invite_code"] = code.toStdString();
    body["role"] = role.toStdString();
    body["school_name"] = first ? first->schoolName.toStdString() : std::string("your school");
    // Without a full name the mail names nobody (null), rather than an empty name.
    body["invited_by_name"] = user && !user->fullName.trimmed().isEmpty() ? Json(user->fullName.toStdString()) : Json(nullptr);
    return body;
}

std::optional<ExpiryLine> expiryLine(const std::optional<QString> &expiresAt, const QDateTime &now) {
    if (!expiresAt)
        return std::nullopt;
    const QDateTime at = row::parseDateTime(*expiresAt);
    if (!at.isValid())
        return std::nullopt;
    // The whole days left, truncated (24-hour days): 6 days and 23 hours say
    // 6 days, never more time than is left. Under a whole day left (or none)
    // it expires today; it is urgent while at most one whole day is left.
    const qint64 days = wholeDaysLeft(now, at);
    if (days < 1)
        return ExpiryLine{staffText(QT_TRANSLATE_NOOP("StaffManagement", "Expires today")), true};
    // The count is passed as n so that Qt fills %n and picks the plural form. 47 hours left give 1
    // day and urgent; 48 hours give 2 days and not urgent.
    return ExpiryLine{staffText(QT_TRANSLATE_N_NOOP("StaffManagement", "Expires in %n day(s)"), int(days)),
                      days <= 1};
}

InviteCodeRow inviteCodeRowOf(const Json &row, const QDateTime &now) {
    InviteCodeRow out;
    out.id = textOf(row, "id").value_or(QString());
    out.code = textOf(row, "code").value_or(QString());
    const std::optional<QString> role = textOf(row, "role");
    out.detail = role ? roleLabel(*role) : QString();
    if (const std::optional<QString> email = textOf(row, "invited_email"))
        out.detail += QStringLiteral(" · ") + *email;
    // Without a readable expiry the row keeps its defaults: no expiry text and not urgent.
    if (const std::optional<ExpiryLine> line = expiryLine(textOf(row, "expires_at"), now)) {
        out.expiry = line->text;
        out.urgent = line->urgent;
    }
    return out;
}

// The role goes in after translation, so a translation may place %1 freely. The 7 days are fixed
// text, not worked out from a code's expiry.
QString validityLine(const QString &role) { return staffText(QT_TRANSLATE_NOOP("StaffManagement", "Valid for 7 days · Role: %1")).arg(roleLabel(role)); }

} // namespace kestrin::staff
