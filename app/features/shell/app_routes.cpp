/*
 * Puts the route table together from what the features contribute and builds the router on it.
 * appRoutes takes the table of featureRoutes and wraps its page builders, so that a page listed in
 * pendingScreens() is swapped for the coming-soon page at the moment it is built. makeAppRouter
 * then adds the first location, the redirect and the notifier that makes the router look at the
 * auth state again.
 */
#include "app_routes.h"

#include "features/admin/admin_routes.h"
#include "features/announcements/announcement_routes.h"
#include "features/auth/auth_routes.h"
#include "features/billing/billing_routes.h"
#include "features/calendar/calendar_routes.h"
#include "features/children/child_routes.h"
#include "features/classes/class_routes.h"
#include "features/daily_log/daily_log_routes.h"
#include "features/dashboard/dashboard_routes.h"
#include "features/families/family_routes.h"
#include "features/gallery/gallery_routes.h"
#include "features/incidents/incident_routes.h"
#include "features/messages/message_routes.h"
#include "features/photos/photo_routes.h"
#include "features/profile/profile_routes.h"
#include "features/weekly_content/weekly_content_routes.h"

#include <QCoreApplication>

namespace kestrin {

const QList<PendingScreen> &pendingScreens() {
    // While the list has no entries, pendingOr hands each page back as it came; the wrappers are
    // put in place all the same.
    static const QList<PendingScreen> screens{
    };
    return screens;
}

namespace {

// A pending screen's page is the coming-soon page, titled for it, holding
// the arguments the screen would get.
Page pendingOr(Page page) {
    for (const PendingScreen &p : pendingScreens()) {
        // Module and type must both match, so a screen of the same type name in another module is
        // left alone. The title is translated on each build and so follows the language in force
        // at that time.
        if (p.module == page.module && p.type == page.type)
            return Page{QStringLiteral("Kestrin.App"), QStringLiteral("ComingSoonScreen"),
                        {{QStringLiteral("title"), QCoreApplication::translate("AppRoutes", p.title)},
                         {QStringLiteral("arguments"), page.properties}}};
    }
    return page;
}

PageBuilder pendingAware(PageBuilder builder) {
    // A route without a builder has to stay without one: a wrapper would make it look as if it had
    // a page and would then call the empty builder.
    if (!builder)
        return builder;
    return [builder](const RouterState &s) { return pendingOr(builder(s)); };
}

Route pendingAware(Route route) {
    // Works on its own copy of the route: the builder and each child are moved out, wrapped and
    // put back, down through all nested levels.
    route.builder = pendingAware(std::move(route.builder));
    for (Route &child : route.routes)
        child = pendingAware(std::move(child));
    return route;
}

} // namespace

Route shellBranchRoute(MainShellBranch branch) {
    switch (branch) {
    case MainShellBranch::Home:
        return homeBranchRoute();
    case MainShellBranch::Classes:
        return classesBranchRoute();
    case MainShellBranch::Calendar:
        return calendarBranchRoute();
    case MainShellBranch::Families:
        return familiesBranchRoute();
    case MainShellBranch::Notices:
        return announcementsBranchRoute();
    case MainShellBranch::Chat:
        return messagesBranchRoute();
    case MainShellBranch::Photos:
        return photoGalleryRoute(QStringLiteral("/gallery"));
    case MainShellBranch::Admin:
        return adminBranchRoute();
    case MainShellBranch::Profile:
        return profileBranchRoute();
    }
    // Reached when no case returns, for a value the switch does not name; Home is shown then.
    return homeBranchRoute();
}

std::vector<RouteEntry> featureRoutes() {
    std::vector<RouteEntry> table;
    for (Route &r : authRoutes())
        table.emplace_back(std::move(r));
    table.emplace_back(familyDetailRoute());
    for (Route &r : billingRoutes())
        table.emplace_back(std::move(r));
    table.emplace_back(childProfileRoute());
    table.emplace_back(dailyLogRoute());
    table.emplace_back(weeklyContentRoute());
    table.emplace_back(childIncidentsRoute());
    table.emplace_back(incidentReportRoute());
    table.emplace_back(addChildRoute());
    // The photo gallery is in the table twice: here over the shell, and under "/gallery" as the
    // shell's Photos branch.
    table.emplace_back(photoGalleryRoute(QStringLiteral("/photos/gallery")));
    table.emplace_back(photoUploadRoute());
    for (Route &r : adminScreenRoutes())
        table.emplace_back(std::move(r));
    table.emplace_back(threadRoute());
    table.emplace_back(manageClassesRoute());
    table.emplace_back(componentGalleryRoute());

    ShellRoute shell;
    shell.builder = [](const RouterState &) {
        return Page{QStringLiteral("Kestrin.Features.Shell"), QStringLiteral("MainShell"), {}};
    };
    // A branch is stored under its shellBranchName, the same name MainShellViewModel passes to
    // goBranch, so the two must keep using that function.
    for (MainShellBranch b : shellBranches())
        shell.branches.push_back({shellBranchName(b), {shellBranchRoute(b)}, {}});
    table.emplace_back(std::move(shell));
    return table;
}

std::vector<RouteEntry> appRoutes() {
    std::vector<RouteEntry> table = featureRoutes();
    for (RouteEntry &entry : table) {
        if (entry.route)
            entry.route = pendingAware(std::move(*entry.route));
        // The shell's branches are lists of their own beside the top-level routes, so the wrapping
        // above does not reach them.
        if (entry.shell) {
            for (ShellBranch &branch : entry.shell->branches)
                for (Route &r : branch.routes)
                    r = pendingAware(std::move(r));
        }
    }
    return table;
}

std::shared_ptr<Router> makeAppRouter(Ref ref) {
    // The options need the notifier before there is a router to be its parent, so it is made
    // without one and adopted at the end.
    auto *refresh = new AuthRefreshNotifier(ref);
    RouterOptions options;
    options.routes = appRoutes();
    const bool gallery = componentGalleryEnabled();
    options.initialLocation = gallery ? kComponentGalleryPath : QStringLiteral("/splash");
    options.refreshListenable = refresh;
    // The redirect is called long after this function has returned, so it holds the container's
    // address and not a reference to the local `ref`. The container must outlive the router.
    ProviderContainer *container = &ref.container();
    options.redirect = [container, gallery](const RouterState &state) -> std::optional<QString> {
        const QString location = state.matchedLocation();
        // Read anew at each redirect, so the decision rests on the auth state of that moment and
        // not on the one at start-up.
        const std::optional<QString> signIn = signInRedirect(container->read(authNotifierProvider), location);
        // The component gallery has its own rule, which weighs whether it is enabled and gets the
        // sign-in answer to work with; other locations take the sign-in answer as it is.
        if (location == kComponentGalleryPath)
            return componentGalleryRedirect(gallery, location, signIn);
        return signIn;
    };
    auto router = std::make_shared<Router>(std::move(options));
    // From here the notifier is deleted together with the router.
    refresh->setParent(router.get());
    return router;
}

} // namespace kestrin
