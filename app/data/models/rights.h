#pragma once

// What each role may do: the one table every screen asks. A right follows
// the role of the signed-in user's first school role; without a user or a
// role there is none.

#include "data/models/app_user.h"
#include "data/models/kestrin_role.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrin {

enum class Right {
    EditChild,            // edit a child, upload its photo, link it to a family
    SeeAllClasses,        // every class on the class list; choose the calendar's class
    ManageFamilies,       // create a family; change a family, its children and parents
    ManageCalendarEvents, // add, edit and delete calendar events
    ManageAnnouncements,  // delete an announcement; write a school-wide announcement
    DeletePhoto,          // delete a photo of the gallery
    SeeOwnClassOnly,      // see only the own class's children, threads and photos (needs a class)
    StaffAction,          // every other staff action (the family codes card included)
    Administer,           // the administrative dashboard and the administration hub
    ManageBilling,        // generate invoices, record payments, cancel invoices, see overdue accounts
    ManageBillingSetup,   // fee templates and billing settings
};

struct RightRule {
    Right right;
    QList<KestrinRole> roles;
    bool needsClass = false;  // the role's membership must name a class
};

// The table, one row per right, in the order of the enumeration.
const QList<RightRule> &rightsTable();

// Whether `role` (with or without a class of its own) has `right`.
bool can(std::optional<KestrinRole> role, Right right, bool hasClass = false);

#if __has_include("core/backend/auth_types.h")
// The right of the user's first school role; none without a user or a role.
bool can(const AppUser *user, Right right);
inline bool can(const std::optional<AppUser> &user, Right right) { return can(user ? &*user : nullptr, right); }
#endif

// The name of a right, for logs and test tables ("editChild").
QString rightName(Right right);

} // namespace kestrin
