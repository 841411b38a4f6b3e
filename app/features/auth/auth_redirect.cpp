/*
 * Maps the sign-in state and the current location to the place to go instead, where none means
 * stay. A location that is already the target answers none, which keeps redirects from repeating.
 */
#include "auth_redirect.h"

namespace kestrin {

std::optional<QString> authRedirect(AuthGate gate, const QString &location) {
    switch (gate) {
    case AuthGate::Loading:
        return std::nullopt;
    case AuthGate::SignedOut:
        return location == QLatin1String("/login") ? std::nullopt : std::optional<QString>(QStringLiteral("/login"));
    case AuthGate::NoRole:
        return location == QLatin1String("/waiting") ? std::nullopt
                                                     : std::optional<QString>(QStringLiteral("/waiting"));
    case AuthGate::HasRole:
        // Other locations are kept, so a user with a role stays on the page they opened.
        if (location == QLatin1String("/login") || location == QLatin1String("/splash") ||
            location == QLatin1String("/waiting"))
            return QStringLiteral("/home");
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kestrin
