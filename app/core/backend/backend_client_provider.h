#pragma once

// The backend client as the providers see it: the process-wide client that
// start-up built, unless a test (or another container) puts its own in place.
// Repositories are handed the client by their providers and never reach for
// the process-wide one themselves.

#include "core/backend/supabase_client.h"
#include "state/provider.h"

#include <functional>
#include <optional>

namespace kestrin {

extern const Provider<SupabaseClient *> supabaseClientProvider;

// The id of the user of the client's session now (none: no client, or nobody
// signed in); the function may outlive the client.
std::function<std::optional<QString>()> sessionUserOf(SupabaseClient *client);
// The container's backend client, or none when it has none (tools and tests
// without a backend).
SupabaseClient *backendClientIfAny(Ref &ref);

} // namespace kestrin
