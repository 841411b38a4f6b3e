#include "message_changes.h"

#include "core/backend/backend_client_provider.h"
#include "core/backend/supabase_client.h"

namespace kestrin {

SupabaseClient *liveClientOf(ProviderContainer &container) {
    SupabaseClient *client = nullptr;
    // Listening leaves a failed build as its state instead of throwing it here.
    Subscription offered = container.listen(
        supabaseClientProvider, [&client](SupabaseClient *const *, SupabaseClient *const &value) { client = value; },
        /*fireImmediately=*/true);
    return client;
}

MessageChanges::MessageChanges(SupabaseClient &client, const QString &channelName, const QString &filter,
                               std::function<bool(const PostgresChangePayload &)> counts,
                               std::function<void()> onChanges, QObject *parent)
    : QObject(parent), m_realtime(&client.realtime()), m_counts(std::move(counts)), m_onChanges(std::move(onChanges)) {
    m_burst.setSingleShot(true);
    m_burst.setInterval(kBurstMs);
    connect(&m_burst, &QTimer::timeout, this, [this] {
        if (m_onChanges)
            m_onChanges();
    });
    m_channel = client.channel(channelName);
    QPointer<MessageChanges> self(this);
    m_channel->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("messages"), filter,
                                 [self](const PostgresChangePayload &change) {
                                     if (self)
                                         self->changed(change);
                                 });
    // Every join after the first follows a gap (the socket dropped, the
    // server restarted): changes made meanwhile were never told, so once the
    // server follows the table again the owner reloads once, as for a burst.
    connect(m_channel, &RealtimeChannel::ready, this, [this] {
        if (m_joinedBefore && m_onChanges && !m_burst.isActive())
            m_burst.start();
        m_joinedBefore = true;
    });
    m_channel->subscribe();
}

MessageChanges::~MessageChanges() {
    m_burst.stop();
    if (m_realtime && m_channel)
        m_realtime->removeChannel(m_channel);
}

void MessageChanges::changed(const PostgresChangePayload &change) {
    if (m_counts && !m_counts(change))
        return;
    if (!m_burst.isActive())
        m_burst.start();
}

} // namespace kestrin

#include "moc_message_changes.cpp"
