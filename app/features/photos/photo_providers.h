#pragma once

#include "data/repositories/photo_repository.h"
#include "state/provider.h"

#include <memory>

namespace kestrin {

// The photo screens' repository over the app's backend client and the
// configuration record (kept alive).
extern const Provider<std::shared_ptr<PhotoRepository>> photoRepositoryProvider;

} // namespace kestrin
