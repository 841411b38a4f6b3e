#pragma once

#include "data/models/calendar_event.h"
#include "state/provider.h"

#include <QList>
#include <QString>

namespace kestrin {

// The staff birthdays of a school (the active staff whose profile has a date
// of birth); empty for an empty school id or when the backend cannot be
// reached. Kept until invalidated: the profile invalidates the user's school
// after a date of birth was saved.
extern const Family<FutureProvider<QList<StaffBirthday>>, QString> staffBirthdaysProvider;

} // namespace kestrin
