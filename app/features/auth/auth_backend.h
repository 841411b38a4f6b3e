#pragma once

// The sign-in feature stands on the backend client and the entity cache.
#if __has_include("core/backend/supabase_client.h") && __has_include("core/db/entity_cache_service.h")
#define KESTRIN_HAS_AUTH_BACKEND 1
#endif
