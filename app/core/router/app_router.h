#pragma once

#include "router.h"
#include "state/provider.h"

#include "features/auth/auth_redirect.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace kestrin {

enum class KestrinRole;

// Where the app's screens live.
QUrl screenUrl(const QString &relativePath);

// The page of a screen: its own QML file when the app has it, else the
// "coming soon" page titled for it. `args` are the screen's arguments.
Page screenPage(const QString &relativePath, const QString &title, QVariantMap args = {});

// The app's routes, in the order the router tries them: the sign-in screens,
// the screens over the shell, then the shell with its nine branches.
std::vector<RouteEntry> appRoutes();

// Whether a user whose first role is `role` may open a location: families and
// administration need an administrative role, billing super_admin or admin.
bool roleMayOpen(std::optional<KestrinRole> role, const QString &matchedLocation);

// The global redirect: the sign-in redirect, then the role check above.
std::optional<QString> appRedirect(AuthGate gate, std::optional<KestrinRole> role, const QString &matchedLocation);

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
