#pragma once

// The app's route table, put together from what each feature contributes,
// and the router made from it.

#include "core/router/route.h"
#include "core/router/router.h"
#include "shell_branches.h"
#include "state/provider.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace kestrin {

// A screen whose feature has not been built yet: its route shows the
// "coming soon" page with this title (and the arguments it would get).
struct PendingScreen {
    QString module;
    QString type;
    const char *title; // English; translated in the context "AppRoutes"
};

// Every screen that is still to come, in one list. A route to a screen that
// neither exists nor stands here is a fault (a test looks for it).
const QList<PendingScreen> &pendingScreens();

// The routes of a shell branch.
Route shellBranchRoute(MainShellBranch branch);

// The routes as the features give them, in the order the router tries them:
// the sign-in screens, the screens over the shell, then the shell with its
// branches in shellBranches() order.
std::vector<RouteEntry> featureRoutes();

// featureRoutes() with every pending screen shown as its coming-soon page:
// the app's route table.
std::vector<RouteEntry> appRoutes();

// The app's router: appRoutes(), first location "/splash", the sign-in
// redirect, refreshed by the auth state.
std::shared_ptr<Router> makeAppRouter(Ref ref);

} // namespace kestrin
