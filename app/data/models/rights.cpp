/*
 * Decides whether a role may use a right by searching one fixed table of rules, and gives rights
 * their text names. The overload taking a user reduces that user to the role of one membership and
 * a flag for having a class, then asks the role overload, so both follow the same rules. Whatever
 * is unknown on the way, be it the user, the role or the right, ends in a refusal.
 */
#include "rights.h"

namespace kestrin {

namespace {

using R = KestrinRole;

// rightsTable() copies these lists on its first call, so that call must come after this file's
// static initialisation.
const QList<KestrinRole> kAdministrative{R::SuperAdmin, R::Admin, R::Headmaster};
const QList<KestrinRole> kManagers{R::SuperAdmin, R::Admin};
const QList<KestrinRole> kStaff{R::SuperAdmin, R::Admin, R::Headmaster, R::Teacher, R::TempTeacher};

} // namespace

const QList<RightRule> &rightsTable() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference.
    static const QList<RightRule> table{
        {Right::EditChild, kAdministrative},
        {Right::SeeAllClasses, kAdministrative},
        {Right::ManageFamilies, kManagers},
        {Right::ManageCalendarEvents, kManagers},
        {Right::ManageAnnouncements, kManagers},
        {Right::DeletePhoto, kAdministrative},
        {Right::SeeOwnClassOnly, {R::Teacher, R::TempTeacher}, true},
        {Right::StaffAction, kStaff},
        {Right::Administer, kAdministrative},
        {Right::ManageBilling, kManagers},
        {Right::ManageBillingSetup, {R::SuperAdmin}},
    };
    return table;
}

bool can(std::optional<KestrinRole> role, Right right, bool hasClass) {
    if (!role)
        return false;
    for (const RightRule &rule : rightsTable()) {
        // The first row for a right settles the answer, so a second row for the same right would
        // have no effect. A Teacher without a class asking for SeeOwnClassOnly passes the role
        // test but fails the class test and is refused.
        if (rule.right == right)
            return rule.roles.contains(*role) && (!rule.needsClass || hasClass);
    }
    // A right without a row is denied to all roles.
    return false;
}

#if __has_include("core/backend/auth_types.h")
bool can(const AppUser *user, Right right) {
    if (!user)
        return false;
    const UserSchoolRole *first = user->primaryRole();
    if (!first)
        return false;
    // An empty class id counts as having no class, the same as an unset one.
    const bool hasClass = first->classId.has_value() && !first->classId->isEmpty();
    return can(first->role, right, hasClass);
}
#endif

QString rightName(Right right) {
    // Without a default branch the compiler can warn when a new right has no name here.
    switch (right) {
    case Right::EditChild: return QStringLiteral("editChild");
    case Right::SeeAllClasses: return QStringLiteral("seeAllClasses");
    case Right::ManageFamilies: return QStringLiteral("manageFamilies");
    case Right::ManageCalendarEvents: return QStringLiteral("manageCalendarEvents");
    case Right::ManageAnnouncements: return QStringLiteral("manageAnnouncements");
    case Right::DeletePhoto: return QStringLiteral("deletePhoto");
    case Right::SeeOwnClassOnly: return QStringLiteral("seeOwnClassOnly");
    case Right::StaffAction: return QStringLiteral("staffAction");
    case Right::Administer: return QStringLiteral("administer");
    case Right::ManageBilling: return QStringLiteral("manageBilling");
    case Right::ManageBillingSetup: return QStringLiteral("manageBillingSetup");
    }
    return {};
}

} // namespace kestrin
