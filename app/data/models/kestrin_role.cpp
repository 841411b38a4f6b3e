/*
 * Maps roles to their stored words and back through one table, kStored, searched in both
 * directions.
 */
#include "kestrin_role.h"

#include <array>
#include <utility>

namespace kestrin {

namespace {
// The size is fixed at 6. A new role needs a row here and a larger size, or it would be written as
// "teacher".
constexpr std::array<std::pair<KestrinRole, const char *>, 6> kStored{{
    {KestrinRole::SuperAdmin, "super_admin"},
    {KestrinRole::Admin, "admin"},
    {KestrinRole::Headmaster, "headmaster"},
    {KestrinRole::Teacher, "teacher"},
    {KestrinRole::TempTeacher, "temp_teacher"},
    {KestrinRole::Parent, "parent"},
}};
} // namespace

KestrinRole kestrinRoleFromString(const QString &value) {
    for (const auto &[role, stored] : kStored) {
        if (value == QLatin1String(stored))
            return role;
    }
    // An unknown word thus gets no view of all classes, as canViewAllClasses is false for Teacher.
    return KestrinRole::Teacher;
}

QString kestrinRoleValue(KestrinRole role) {
    for (const auto &[r, stored] : kStored) {
        if (r == role)
            return QString::fromLatin1(stored);
    }
    return QStringLiteral("teacher");
}

bool canViewAllClasses(KestrinRole role) {
    return role == KestrinRole::SuperAdmin || role == KestrinRole::Admin || role == KestrinRole::Headmaster;
}

} // namespace kestrin
