#pragma once

#include "features/auth/auth_providers.h"
#include "state/async_value.h"
#include "state/provider.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace kestrin {

// A school's incident rows for the administration list, by school id (empty
// unless the signed-in user holds a role in the school).
extern const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> adminIncidentsListProvider;

// What a screen built on the signed-in user shows of that user's load: its
// loading placeholder until the user is there, the error when the load
// failed, otherwise the school of the user's first role (empty: no school,
// nothing below the app bar).
struct AdminUserView {
    bool loading = false;
    QString error;
    QString schoolId;
    bool operator==(const AdminUserView &) const = default;
};
AdminUserView adminUserViewOf(const AsyncValue<MaybeUser> &user);

} // namespace kestrin
