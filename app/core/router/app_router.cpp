#include "app_router.h"

#include "features/auth/auth_providers.h"

namespace kestrin {

QUrl screenUrl(const QString &relativePath) {
    return QUrl(QStringLiteral("qrc:/Kestrin/App/") + relativePath);
}

std::vector<RouteEntry> appRoutes() {
    std::vector<RouteEntry> routes;
    routes.emplace_back(Route::page(QStringLiteral("/splash"), screenUrl(QStringLiteral("features/auth/SplashScreen.qml"))));
    routes.emplace_back(Route::page(QStringLiteral("/login"), screenUrl(QStringLiteral("features/auth/LoginScreen.qml"))));
    routes.emplace_back(
        Route::page(QStringLiteral("/waiting"), screenUrl(QStringLiteral("features/auth/WaitingAccessScreen.qml"))));
    routes.emplace_back(Route::page(QStringLiteral("/home"), screenUrl(QStringLiteral("core/router/HomePlaceholder.qml"))));
    return routes;
}

AuthRefreshNotifier::AuthRefreshNotifier(Ref ref, QObject *parent) : ChangeNotifier(parent) {
#ifdef KESTRIN_HAS_AUTH_BACKEND
    ref.listen(authStateStreamProvider,
               [this](const AsyncValue<AuthState> *, const AsyncValue<AuthState> &) { notifyListeners(); });
    ref.listen(authNotifierProvider, [this](const AsyncValue<MaybeUser> *, const AsyncValue<MaybeUser> &next) {
        if (!next.isLoading())
            notifyListeners();
    });
#else
    (void)ref;
#endif
}

const Provider<std::shared_ptr<Router>> routerProvider("routerProvider", [](Ref ref) {
    auto *refresh = new AuthRefreshNotifier(ref);
    RouterOptions options;
    options.routes = appRoutes();
    options.initialLocation = QStringLiteral("/splash");
    options.refreshListenable = refresh;
#ifdef KESTRIN_HAS_AUTH_BACKEND
    ProviderContainer *container = &ref.container();
    options.redirect = [container](const RouterState &state) {
        return authRedirect(authGateOf(container->read(authNotifierProvider)), state.matchedLocation());
    };
#endif
    auto router = std::make_shared<Router>(std::move(options));
    refresh->setParent(router.get());
    return router;
});

} // namespace kestrin
