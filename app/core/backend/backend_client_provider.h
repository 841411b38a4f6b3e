#pragma once

// The backend client as the providers see it: the process-wide client that
// start-up built, unless a test (or another container) puts its own in place.
// Repositories are handed the client by their providers and never reach for
// the process-wide one themselves.

#include "core/backend/supabase_client.h"
#include "state/provider.h"

namespace kestrin {

extern const Provider<SupabaseClient *> supabaseClientProvider;

} // namespace kestrin
