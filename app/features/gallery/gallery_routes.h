#pragma once

// The developers' component gallery: one page showing every shared control in
// its states. Its route is always in the table, but only opens when the app
// was started with --component-gallery (or KESTRIN_COMPONENT_GALLERY=1); then
// it is also the first location, signed in or not.

#include "core/router/route.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

inline const QString kComponentGalleryPath = QStringLiteral("/component-gallery");

// Whether the gallery is switched on by these arguments or this environment value.
bool componentGalleryRequested(const QStringList &arguments, const QByteArray &environmentValue);
// The same for this process.
bool componentGalleryEnabled();

Route componentGalleryRoute();

// Where a request for `matchedLocation` goes instead: nowhere for the gallery
// while it is enabled; `fallback` (the sign-in redirect's answer, else the
// home page) when it is not. None for every other location.
std::optional<QString> componentGalleryRedirect(bool enabled, const QString &matchedLocation,
                                                const std::optional<QString> &signInAnswer);

} // namespace kestrin
