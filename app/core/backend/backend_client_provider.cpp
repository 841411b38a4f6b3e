/*
 * Hands out the process-wide client and builds a function that looks up the signed-in user's id
 * afresh at each call.
 */
#include "core/backend/backend_client_provider.h"

#include <QPointer>

#include <stdexcept>

namespace kestrin {

const Provider<SupabaseClient *> supabaseClientProvider("supabaseClientProvider",
                                                         [](Ref) { return &SupabaseClient::instance(); });

std::function<std::optional<QString>()> sessionUserOf(SupabaseClient *client) {
    // Without a client the returned function is itself empty, so test it before calling: an empty
    // std::function throws.
    if (!client)
        return {};
    // Becomes null once the client is destroyed, so a function kept longer answers none.
    QPointer<SupabaseClient> guard(client);
    return [guard]() -> std::optional<QString> {
        if (!guard)
            return std::nullopt;
        const std::optional<AuthUser> user = guard->auth().currentUser();
        if (!user || user->id().isEmpty())
            return std::nullopt;
        return user->id();
    };
}

SupabaseClient *backendClientIfAny(Ref &ref) {
    try {
        return ref.read(supabaseClientProvider);
    } catch (const std::logic_error &) {
        return nullptr;
    }
}

} // namespace kestrin
