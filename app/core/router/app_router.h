#pragma once

#include "router.h"
#include "state/provider.h"

#include <QUrl>

#include <memory>

namespace kestrin {

// Where the app's screens live.
QUrl screenUrl(const QString &relativePath);

// The app's routes, in the order the router tries them.
std::vector<RouteEntry> appRoutes();

// The refresh signal of the router: fires on every auth event and whenever
// the auth notifier settles. It listens through the provider's Ref in its
// constructor only and holds no state.
class AuthRefreshNotifier : public ChangeNotifier {
    Q_OBJECT
public:
    explicit AuthRefreshNotifier(Ref ref, QObject *parent = nullptr);
};

// The one router of the app, made on the root view's first watch and kept.
extern const Provider<std::shared_ptr<Router>> routerProvider;

} // namespace kestrin
