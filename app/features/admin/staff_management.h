#pragma once

// The decisions of staff management: role labels and colours, the rows of the
// current staff and of the open invite codes, what a role change writes, the
// parameters of a new invite code, the invitation e-mail and the expiry line
// of a code. Each is a free function of its inputs.

#include "data/models/app_user.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin::staff {

using Json = nlohmann::ordered_json;

// The label of a stored role value in the active language; any other value
// is shown as it is.
QString roleLabel(const QString &role);
// Green for super_admin and admin, blue for headmaster, mint for every other value.
QColor roleColour(const QString &role);
// The roles that can be given (an invitation or an edit), in their order.
const QStringList &assignableRoles();
// teacher and temp_teacher work within a class.
bool isClassRole(const QString &role);

// A failed staff change in the user's words. Who may change whom is the
// backend's to decide: its refusal of the right (42501, 401, 403) is said as
// such; no answer at all (status 0) as the server not reached; any other
// answer (a conflict, a server failure) as the change not saved.
QString staffChangeFailure(const QString &code, int status);

// One membership of the current staff list.
struct StaffRow {
    QString id;
    QString role;           // as stored; empty when the row has none
    QString roleLabel;
    QColor roleColour;
    QString classId;        // empty without a class
    QString className;      // empty unless the class is among the school's classes
    bool active = true;     // is_active absent or null counts as active
    QString name;           // "Unknown" without a profile or a name
    QString initials;       // first character upper-cased; "?" for an empty name
    QString avatarUrl;
    QString userId;
    bool editable = true;   // every row opens but a super_admin's
    bool operator==(const StaffRow &) const = default;
};
StaffRow staffRowOf(const Json &row, const QHash<QString, QString> &classNames);

// What a role change writes: the role, and the class only for a class role
// (every other role keeps no class).
Json rolePatch(const QString &role, const std::optional<QString> &classId);

// The parameters of generate_staff_invite_code: the class only when one is
// chosen, the address (trimmed) only when it is not blank.
Json inviteParameters(const QString &schoolId, const QString &role, const std::optional<QString> &classId,
                      const QString &email);

// The body of the send-staff-invite function, keys in order: to_email,
// invite_code, role, school_name ("your school" without a user or a role),
// invited_by_name (null without a user).
Json inviteEmailBody(const QString &email, const QString &code, const QString &role, const AppUser *user);

// The expiry line of a code: "Expires today" under a whole day, otherwise
// "Expires in %n day(s)" with the whole days left, truncated (6 days and 23
// hours say 6 days); urgent (red) while at most one whole day is left.
struct ExpiryLine {
    QString text;
    bool urgent = false;
    bool operator==(const ExpiryLine &) const = default;
};
// `expiresAt` as stored (ISO 8601, an offset or none); none when it is absent
// or not a time.
std::optional<ExpiryLine> expiryLine(const std::optional<QString> &expiresAt, const QDateTime &now);

// One open invite code.
struct InviteCodeRow {
    QString id;
    QString code;
    QString detail;        // the role's label, then " · " and the invited address when there is one
    QString expiry;        // empty without an expiry
    bool urgent = false;
    bool operator==(const InviteCodeRow &) const = default;
};
InviteCodeRow inviteCodeRowOf(const Json &row, const QDateTime &now);

// "Valid for 7 days · Role: <role>" of the code dialog.
QString validityLine(const QString &role);

} // namespace kestrin::staff
