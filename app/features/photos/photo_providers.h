#pragma once

#include "data/repositories/photo_repository.h"
#include "state/provider.h"

#include <nlohmann/json.hpp>

#include <QList>

#include <memory>

namespace kestrin {

// The photo screens' repository over the app's backend client and the
// configuration record (kept alive).
extern const Provider<std::shared_ptr<PhotoRepository>> photoRepositoryProvider;

// The gallery's photo rows (newest first, at most 50): a class-scoped
// teacher's class, else the first role's school; empty without a user or a
// role. Dropped when no screen watches it, so every visit loads afresh;
// invalidated after a delete and after an upload ran to its end.
extern const FutureProvider<QList<nlohmann::ordered_json>> schoolPhotosProvider;

} // namespace kestrin
