#pragma once

#include "router_state.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace kestrin {

// A page to show: a QML type, named by its module and type name
// ("Kestrin.Features.Auth", "LoginScreen"), and the properties it is
// created with.
struct Page {
    QString module;
    QString type;
    QVariantMap properties;
};

using PageBuilder = std::function<Page(const RouterState &)>;
// A screen's arguments, taken from the location.
using ArgumentsFn = std::function<QVariantMap(const RouterState &)>;
// Answers a location to go to instead, or none to go on.
using RedirectFn = std::function<std::optional<QString>(const RouterState &)>;

// One entry of the route table. A path starting with "/" is absolute; a child
// route's path may instead be relative to its parent ("incidents" under
// "/child/:childId"). Segments starting with ":" are path parameters. A route
// without a builder must have a redirect.
struct Route {
    QString path;
    PageBuilder builder;
    RedirectFn redirect;
    std::vector<Route> routes; // child routes

    static Route page(QString path, PageBuilder builder, std::vector<Route> children = {}) {
        return Route{std::move(path), std::move(builder), {}, std::move(children)};
    }
    // A screen without arguments.
    static Route screen(QString path, QString module, QString type, std::vector<Route> children = {}) {
        auto b = [module, type](const RouterState &) { return Page{module, type, {}}; };
        return Route{std::move(path), std::move(b), {}, std::move(children)};
    }
    // A screen with arguments taken from the location.
    static Route screen(QString path, QString module, QString type, ArgumentsFn arguments,
                        std::vector<Route> children = {}) {
        auto b = [module, type, arguments](const RouterState &s) { return Page{module, type, arguments(s)}; };
        return Route{std::move(path), std::move(b), {}, std::move(children)};
    }
    static Route redirectOnly(QString path, RedirectFn redirect) {
        return Route{std::move(path), {}, std::move(redirect), {}};
    }
};

// One branch of a stateful shell: its name (how the shell names it), its
// routes; it opens at initialLocation (its first route's path when empty).
struct ShellBranch {
    QString name;
    std::vector<Route> routes;
    QString initialLocation;
};

// A shell around several branches, each with a page stack of its own that is
// kept while another branch is shown. The builder gets the state of the
// location and makes the shell page; the page receives the shell's
// navigation object as the property "navigationShell".
struct ShellRoute {
    PageBuilder builder;
    std::vector<ShellBranch> branches;
};

// A top-level entry: a route or a shell.
struct RouteEntry {
    std::optional<Route> route;
    std::optional<ShellRoute> shell;

    RouteEntry(Route r) : route(std::move(r)) {}
    RouteEntry(ShellRoute s) : shell(std::move(s)) {}
};

} // namespace kestrin
