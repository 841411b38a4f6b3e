#pragma once

#include <QString>

namespace kestrin {

// The role held in a membership of a school, as stored in user_roles.role.
enum class KestrinRole { SuperAdmin, Admin, Headmaster, Teacher, TempTeacher, Parent };

// Exact, case-sensitive match of a stored value; anything else (the empty
// text included) reads as Teacher.
KestrinRole kestrinRoleFromString(const QString &value);
// "super_admin", "admin", "headmaster", "teacher", "temp_teacher" or "parent".
QString kestrinRoleValue(KestrinRole role);
// Administrative roles (super admin, admin, headmaster) see every class.
bool canViewAllClasses(KestrinRole role);

} // namespace kestrin
