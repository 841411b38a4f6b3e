#pragma once

#include "core/router/route.h"

namespace kestrin {

// The photo gallery at `path`: "/photos/gallery" over the shell, "/gallery"
// as the shell's photos branch.
Route photoGalleryRoute(const QString &path);
// "/photos/upload": uploading photos, the class from the query parameter "classId".
Route photoUploadRoute();

} // namespace kestrin
