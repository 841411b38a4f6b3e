/*
 * Decides whether the component gallery can be opened, by a command-line switch or an environment
 * variable, and supplies its route and the redirect that turns visitors away while it is off.
 */
#include "gallery_routes.h"

#include <QCoreApplication>

namespace kestrin {

bool componentGalleryRequested(const QStringList &arguments, const QByteArray &environmentValue) {
    // Both matches are exact: a value such as "true" does not enable it.
    return arguments.contains(QStringLiteral("--component-gallery")) || environmentValue == "1";
}

bool componentGalleryEnabled() {
    // Without an application object there are no arguments to read, so only the environment
    // counts.
    const QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    return componentGalleryRequested(args, qgetenv("KESTRIN_COMPONENT_GALLERY"));
}

Route componentGalleryRoute() {
    return Route::screen(kComponentGalleryPath, QStringLiteral("Kestrin.Features.Gallery"),
                         QStringLiteral("ComponentGalleryScreen"));
}

std::optional<QString> componentGalleryRedirect(bool enabled, const QString &matchedLocation,
                                                const std::optional<QString> &signInAnswer) {
    if (matchedLocation != kComponentGalleryPath)
        return std::nullopt;
    if (enabled)
        return std::nullopt;
    // While the gallery is off, the sign-in redirect goes first; without one, the visitor lands on
    // "/home".
    return signInAnswer ? signInAnswer : std::optional<QString>(QStringLiteral("/home"));
}

} // namespace kestrin
