#pragma once

// What the sign-in feature gives the router: its three screens, the sign-in
// redirect and the signal that makes the router run it again.

#include "auth_providers.h"
#include "core/router/route.h"
#include "core/router/router.h"

#include <optional>
#include <vector>

namespace kestrin {

// "/splash", "/login" and "/waiting", in that order.
std::vector<Route> authRoutes();

// The sign-in redirect for the auth notifier's state and a matched location:
// none while it loads; a signed-out user to "/login", a user without a
// school role to "/waiting", a user with one away from those three screens to
// "/home". Nothing else.
std::optional<QString> signInRedirect(const AsyncValue<MaybeUser> &state, const QString &matchedLocation);

// The router's refresh signal: fires on every auth event and whenever the
// auth notifier settles. It listens through the provider's Ref in its
// constructor only and holds no state.
class AuthRefreshNotifier : public ChangeNotifier {
    Q_OBJECT
public:
    explicit AuthRefreshNotifier(Ref ref, QObject *parent = nullptr);
};

} // namespace kestrin
