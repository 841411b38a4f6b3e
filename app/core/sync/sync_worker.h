#pragma once

// Replays the outbox against the backend, one operation at a time, oldest
// first, each under the session of the user who queued it (see OutboxService). A drain starts when the worker starts, on every connectivity report
// that brings wifi, mobile or ethernet, and when the sync banner is tapped;
// there is no timer. One drain runs at a time.
//
// A write the backend took while operations wait, and a sign-in, also start a
// drain; so does, after a drain that found no backend, the next request the
// backend answers (evidence that it is back, whatever reachability says).
//
// A replay ends one of three ways:
//  - done: the operation is removed (an insert whose row the backend already
//    holds counts as done);
//  - refused: the backend itself refused it (an error status with the
//    backend's own JSON error), the payload could not be decoded, or the
//    entity or operation is unknown. The attempt is counted and the fifth
//    refusal dead-letters the operation;
//  - not reached: no answer, a timeout, 408, 429 or 5xx, and every answer
//    that is not the backend's own (an HTML page, a redirect, a 2xx whose
//    body does not decode, a proxy's error page), and a 2xx that does not
//    name the written row (every write asks for its row back). The error is
//    kept, the attempt is not counted.
// A replay is sent with its owner's access token only, read just before it is
// sent: while another user (or nobody) is signed in, it waits (not counted).
// A 401 (an expired or rejected token) refreshes the session, when it is
// still the owner's, and tries once more with the owner's fresh token; it is
// never counted, so a drain without the owner's usable session waits.
// Anything but done stops the drain; later operations wait for the next one.
// Operations replay in the order they were queued.

#include "outbox_service.h"
#include "reachability.h"

#include "core/backend/backend_client_provider.h"
#include "core/db/app_database.h"

#include "state/provider.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrin {

// How a failed backend call of a replay counts.
enum class ReplayFailureKind {
    unreachable,  // try again on the next drain, without counting the attempt
    unauthorized, // refresh the session and try again; never counted
    duplicate,    // an insert whose row is already there: it reached the backend
    refused,      // counted; the fifth one dead-letters the operation
};

// A replay whose answer does not prove that the backend wrote the row (it
// must name the row's id): something else answered, so it counts as not reached.
class UnprovenReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether an answer to a write that asked for its rows back proves that the
// backend holds the row `rowId`: a list holding that row (by its "id"), or,
// for a single-row answer, that row. A delete's empty list proves it too (the
// row is gone).
bool answerProvesRow(const nlohmann::ordered_json &answer, const QString &rowId, bool emptyListProves = false);

// Whether an error answer is the backend's own: its JSON error object (with a
// message or a code), not a page or text from something in between.
bool isBackendErrorBody(const nlohmann::ordered_json &details);

// status: the HTTP status (0 when no answer came); code: the backend's error
// code (a SQLSTATE such as 23505); backendBody: whether the answer was the
// backend's own JSON error; insert: whether the replay inserts.
ReplayFailureKind classifyReplayFailure(int status, const QString &code, bool backendBody, bool insert);
// The same for a thrown error (BackendException and its kinds; anything
// else is a refusal).
ReplayFailureKind classifyReplayFailure(const std::exception_ptr &error, bool insert);

class SyncWorker : public QObject, public std::enable_shared_from_this<SyncWorker> {
    Q_OBJECT
public:
    SyncWorker(std::shared_ptr<AppDatabase> db, std::shared_ptr<OutboxService> outbox, SupabaseClient *client,
               std::shared_ptr<ReachabilityMonitor> monitor);
    ~SyncWorker() override;

    // Schedules the first drain for the next turn of the event loop and
    // subscribes to the monitor's change reports.
    void start();
    // Ends the subscription; a drain that runs goes on.
    void stop();
    // Replays the outbox until it is empty or a replay fails. Returns at once
    // while another drain runs; that drain then runs once more when it ends,
    // since what asked (the network back, a sign-in, a new write) may come
    // after the running drain met the backend away. Never fails.
    QCoro::Task<void> drain();
    bool isDraining() const { return m_draining; }

signals:
    void drainFinished();
    // The backend tables a drain's replays wrote to (once per drain, when any
    // replay was taken), so that what shows their rows is read again.
    void tablesReplayed(const QStringList &tables);

private:
    struct Replay {
        enum class Status { done, refused, unreachable };
        Status status = Status::done;
        QString error;
        std::optional<QString> backendLogId; // daily_log upserts: the backend's id of the log
    };

    // Whether the drain stopped at a replay that did not reach the backend.
    QCoro::Task<bool> runDrain();
    // Whether the user signed in now may replay `op` (its owner, or anyone
    // for an operation without one).
    bool ownedByCurrentUser(const PendingOperation &op) const;
    // The access token to replay `op` with: its owner's, read now; none when
    // the owner is not signed in. Empty for an operation without an owner
    // (the client's choice at sending).
    QCoro::Task<std::optional<QString>> tokenOfOwner(PendingOperation op);
    // A request to `table` carrying the replay's token.
    PostgrestBuilder replayTable(const QString &table) const;
    QCoro::Task<Replay> dispatch(PendingOperation op);
    // One call of the operation's handler; a thrown error is answered in `error`.
    QCoro::Task<bool> replayOnce(PendingOperation op, nlohmann::ordered_json payload, Replay &out,
                                 std::exception_ptr &error);
    QCoro::Task<bool> syncDailyLog(PendingOperation op, nlohmann::ordered_json payload, Replay &out);
    QCoro::Task<bool> syncIncident(PendingOperation op, nlohmann::ordered_json payload);
    QCoro::Task<bool> syncNestedEntry(PendingOperation op, nlohmann::ordered_json payload, QString table);

    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<OutboxService> m_outbox;
    QStringList m_replayedTables; // of the drain under way
    SupabaseClient *m_client;
    std::shared_ptr<ReachabilityMonitor> m_monitor;
    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_authSubscription;
    QMetaObject::Connection m_answerSubscription;
    // The last drain stopped at a replay that found no backend: the next
    // answer of the backend starts one.
    bool m_waitingForBackend = false;
    bool m_draining = false;
    bool m_drainAgain = false; // asked for while a drain ran
    QString m_replayToken; // the token of the replay in flight (empty: none pinned)
};

// The one sync worker: made (and started) when first watched, stopped when
// the provider is disposed.
extern const Provider<std::shared_ptr<SyncWorker>> syncWorkerProvider;

} // namespace kestrin
