#pragma once

// A live feed of the changes to the backend's `messages` rows, for as long
// as its owner holds it: a realtime channel with one postgres_changes
// binding (every event, schema "public", table "messages", an optional
// filter), left and removed when the feed goes. Changes that arrive in a
// burst are told once: the first starts a short wait, and the changes that
// arrive during it are told with it. A rejoin after a gap (a dropped socket,
// a restarted server) is told as such a burst: the owner reloads once.

#include "core/backend/realtime_client.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace kestrin {

class SupabaseClient;
class ProviderContainer;

// The app's backend client as the container offers it; null where there is
// none to offer (a view shown without a backend), so that nothing is live.
SupabaseClient *liveClientOf(ProviderContainer &container);

class MessageChanges : public QObject {
    Q_OBJECT

public:
    // How long a burst of changes is gathered before it is told.
    static constexpr int kBurstMs = 150;

    // `counts` decides which changes matter (none: all); `onChanges` is
    // called once per burst of changes that matter.
    MessageChanges(SupabaseClient &client, const QString &channelName, const QString &filter,
                   std::function<bool(const PostgresChangePayload &)> counts, std::function<void()> onChanges,
                   QObject *parent = nullptr);
    ~MessageChanges() override;

    RealtimeChannel *channel() const { return m_channel; }

private:
    void changed(const PostgresChangePayload &change);

    QPointer<RealtimeClient> m_realtime;
    QPointer<RealtimeChannel> m_channel;
    std::function<bool(const PostgresChangePayload &)> m_counts;
    std::function<void()> m_onChanges;
    QTimer m_burst;
    bool m_joinedBefore = false;
};

} // namespace kestrin
