#include "core/backend/backend_client_provider.h"

namespace kestrin {

const Provider<SupabaseClient *> supabaseClientProvider("supabaseClientProvider",
                                                         [](Ref) { return &SupabaseClient::instance(); });

} // namespace kestrin
