/*
 * Builds the routes of the two photo screens from one module name: the gallery at a path the
 * caller picks, and the upload screen at a fixed path, with an optional class id handed from the
 * URL query to the screen.
 */
#include "photo_routes.h"

namespace kestrin {

static const QString kModule = QStringLiteral("Kestrin.Features.Photos");

Route photoGalleryRoute(const QString &path) {
    return Route::screen(path, kModule, QStringLiteral("PhotoGalleryScreen"));
}

Route photoUploadRoute() {
    return Route::screen(QStringLiteral("/photos/upload"), kModule, QStringLiteral("PhotoUploadScreen"),
                         [](const RouterState &s) {
                             const auto classId = s.queryParameter(QStringLiteral("classId"));
                             // Without a class the screen keeps its own empty one.
                             return classId ? QVariantMap{{QStringLiteral("classId"), *classId}} : QVariantMap{};
                         });
}

} // namespace kestrin
