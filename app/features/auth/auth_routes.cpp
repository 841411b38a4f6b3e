/*
 * Gives the router its auth screens and the redirect decided from the auth notifier's state, and
 * signals it to decide again through two provider subscriptions.
 */
#include "auth_routes.h"

namespace kestrin {

std::vector<Route> authRoutes() {
    const QString module = QStringLiteral("Kestrin.Features.Auth");
    return {
        Route::screen(QStringLiteral("/splash"), module, QStringLiteral("SplashScreen")),
        Route::screen(QStringLiteral("/login"), module, QStringLiteral("LoginScreen")),
        Route::screen(QStringLiteral("/waiting"), module, QStringLiteral("WaitingAccessScreen")),
    };
}

std::optional<QString> signInRedirect(const AsyncValue<MaybeUser> &state, const QString &matchedLocation) {
    return authRedirect(authGateOf(state), matchedLocation);
}

AuthRefreshNotifier::AuthRefreshNotifier(Ref ref, QObject *parent) : ChangeNotifier(parent) {
    ref.listen(authStateStreamProvider,
               [this](const AsyncValue<AuthState> *, const AsyncValue<AuthState> &) { notifyListeners(); });
    ref.listen(authNotifierProvider, [this](const AsyncValue<MaybeUser> *, const AsyncValue<MaybeUser> &next) {
        // A loading state is skipped because the redirect has no answer for it yet; a settled
        // error notifies just like a settled user.
        if (!next.isLoading())
            notifyListeners();
    });
}

} // namespace kestrin

#include "moc_auth_routes.cpp"
