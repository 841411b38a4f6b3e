/*
 * Holds the process-wide pointer to the current registry: null until set, and not owned.
 */
#include "platform_registry.h"

namespace kestrin {

static PlatformRegistry *s_current = nullptr;

PlatformRegistry *PlatformRegistry::current() { return s_current; }
void PlatformRegistry::setCurrent(PlatformRegistry *registry) { s_current = registry; }

} // namespace kestrin
