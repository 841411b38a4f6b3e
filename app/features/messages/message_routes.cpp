/*
 * Defines the two routes of the message screens: one thread, whose screen gets its properties from
 * the path and an optional extra map, and the conversation list, which gets none.
 */
#include "message_routes.h"

namespace kestrin {

static const QString kModule = QStringLiteral("Kestrin.Features.Messages");

Route threadRoute() {
    return Route::screen(
        QStringLiteral("/messages/thread/:threadId"), kModule, QStringLiteral("ThreadScreen"), [](const RouterState &s) {
            // Without an extra map the empty one stands in, so both lookups below fall back to
            // their defaults.
            const QVariantMap m = s.extraMap().value_or(QVariantMap{});
            return QVariantMap{
                {QStringLiteral("threadId"), s.pathParameter(QStringLiteral("threadId"))},
                {QStringLiteral("subject"),
                 RouterState::stringIn(m, QStringLiteral("subject")).value_or(QStringLiteral("Message"))},
                {QStringLiteral("isClosed"), RouterState::boolIn(m, QStringLiteral("isClosed")).value_or(false)}};
        });
}

Route messagesBranchRoute() {
    return Route::screen(QStringLiteral("/messages"), kModule, QStringLiteral("MessagesScreen"));
}

} // namespace kestrin
