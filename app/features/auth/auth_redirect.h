#pragma once

#include <QString>

#include <optional>

namespace kestrin {

// What the sign-in redirect needs to know of the auth state.
enum class AuthGate {
    Loading,   // a load, sign-in or sign-up is under way
    SignedOut, // no user
    NoRole,    // a user without any school role
    HasRole,   // a user with at least one school role
};

// The sign-in redirect for a matched location: where to go instead, or none.
std::optional<QString> authRedirect(AuthGate gate, const QString &matchedLocation);

} // namespace kestrin
