#pragma once

#include "kestrin_role.h"
#include "user_school_role.h"

#if __has_include("core/backend/auth_types.h")
#include "core/backend/auth_types.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrin {

// The signed-in staff member: the backend's auth user, a display name, an
// avatar reference and the active memberships of schools. The first
// membership decides role, school and class everywhere; an empty list means
// the account waits to be added to a school.
struct AppUser {
    AuthUser authUser;
    QString fullName;
    std::optional<QString> avatarUrl;
    QList<UserSchoolRole> roles;

    const UserSchoolRole *primaryRole() const { return roles.isEmpty() ? nullptr : &roles.front(); }
    std::optional<KestrinRole> role() const {
        return roles.isEmpty() ? std::nullopt : std::optional<KestrinRole>(roles.front().role);
    }
    std::optional<QString> schoolId() const {
        return roles.isEmpty() ? std::nullopt : std::optional<QString>(roles.front().schoolId);
    }
    std::optional<QString> classId() const { return roles.isEmpty() ? std::nullopt : roles.front().classId; }
    // A teacher or relief teacher works within one class.
    bool isClassScopedOnly() const {
        return !roles.isEmpty() &&
               (roles.front().role == KestrinRole::Teacher || roles.front().role == KestrinRole::TempTeacher);
    }
};

} // namespace kestrin
#endif
