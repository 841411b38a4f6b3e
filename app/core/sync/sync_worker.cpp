/*
 * Replays the outbox's waiting operations against the backend one at a time and settles each by
 * its outcome. drain() runs passes of runDrain(); each operation goes through dispatch(), which
 * gets the owner's token, has replayOnce() send the request for its table and turns an error into
 * a verdict with classifyReplayFailure(). Success leads to the next operation, while a refusal or
 * an unreached backend ends the pass. start() connects the events that trigger a drain and stop()
 * cuts them. The drain's state lives in members across suspensions, so only one drain may run at a
 * time.
 */
#include "sync_worker.h"

#include "core/logging.h"
#include "core/sync/queued_times.h"
#include "core/sync/write_refresh.h"
#include "support/network_json.h"

#include <QPointer>
#include <QTimer>

#include <utility>

#include <execinfo.h>

namespace kestrin {

using Json = nlohmann::ordered_json;

bool isBackendErrorBody(const Json &details) {
    // Either key is enough. A body that is a string, an array or null, as a proxy's page would be,
    // does not count as the backend's own.
    return details.is_object() && (details.contains("message") || details.contains("code"));
}

ReplayFailureKind classifyReplayFailure(int status, const QString &code, bool backendBody, bool insert) {
    // The order of the checks matters: these statuses mean "try later" whatever the body says, and
    // only a 4xx with the backend's own body can get as far as duplicate or refused. Example: 403
    // with a JSON message is refused, 403 with an HTML page is unreachable.
    if (status == 0 || status == 408 || status == 429 || status >= 500)
        return ReplayFailureKind::unreachable;
    // A 2xx that did not decode, or a redirect (a captive portal): whatever
    // answered, the backend has not taken the write.
    if (status < 400)
        return ReplayFailureKind::unreachable;
    if (status == 401)
        return ReplayFailureKind::unauthorized;
    // A 4xx page from a proxy or firewall is no refusal of the backend.
    if (!backendBody)
        return ReplayFailureKind::unreachable;
    // 23505 is PostgreSQL's unique violation. For an insert it is read as the row being there
    // already, as after an earlier try whose answer was lost; for other operations it is a
    // refusal.
    if (insert && code == QLatin1String("23505"))
        return ReplayFailureKind::duplicate;
    return ReplayFailureKind::refused;
}

// For the id a1, [{"id":"a1"}] and {"id":"a1"} prove the row; {} and [{"id":"a1"},{"id":"b2"}] do
// not, since each listed row must carry the id. An empty list is left to the caller's flag.
bool answerProvesRow(const Json &answer, const QString &rowId, bool emptyListProves) {
    const std::string id = rowId.toStdString();
    auto names = [&id](const Json &row) {
        if (!row.is_object())
            return false;
        const auto it = row.find("id");
        return it != row.end() && it->is_string() && it->get<std::string>() == id;
    };
    if (answer.is_array()) {
        if (answer.empty())
            return emptyListProves;
        for (const Json &row : answer)
            if (!names(row))
                return false;
        return true;
    }
    return names(answer);
}

ReplayFailureKind classifyReplayFailure(const std::exception_ptr &error, bool insert) {
    try {
        // Rethrowing is how the type behind the pointer is read. The pointer must not be null;
        // dispatch() tests it before each call.
        std::rethrow_exception(error);
    } catch (const UnprovenReplayError &) {
        return ReplayFailureKind::unreachable;
    } catch (const NetworkException &) {
        return ReplayFailureKind::unreachable;
    } catch (const BackendException &e) {
        return classifyReplayFailure(e.status(), e.code(), isBackendErrorBody(e.details()), insert);
    } catch (...) {
        // An exception of another type is a refusal, so runDrain() settles it with markFailed()
        // and not with markDeferred().
        return ReplayFailureKind::refused;
    }
}

namespace {
const QString kDispatchRefused = QStringLiteral("dispatch returned false");
const char *const kAwaitingOwner = "waiting for the user who queued it to sign in";

QString stackTrace() {
    void *frames[16];
    const int n = backtrace(frames, 16);
    char **symbols = backtrace_symbols(frames, n);
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QString::fromLocal8Bit(symbols ? symbols[i] : "?");
    // backtrace_symbols() returns one allocated block for all the names, so a single free() is
    // enough. It returns null when memory runs out, which is why the loop falls back to "?".
    free(symbols);
    return lines.join(QLatin1Char('\n'));
}

// The keys are the entities that replayOnce() sends through syncNestedEntry(). A new one needs a
// line here and, if screens are to reload after its replay, a match in shownTableOf().
const QHash<QString, QString> &nestedTables() {
    static const QHash<QString, QString> tables = {
        {QStringLiteral("potty_entry"), QStringLiteral("potty_entries")},
        {QStringLiteral("sleep_entry"), QStringLiteral("sleep_entries")},
        {QStringLiteral("nappy_entry"), QStringLiteral("nappy_entries")},
        {QStringLiteral("milk_entry"), QStringLiteral("milk_entries")},
        {QStringLiteral("incident_child"), QStringLiteral("incident_children")},
    };
    return tables;
}

QString backendTableOf(const QString &entity) {
    // Called only for a duplicate, which takes an insert. Of the entities outside the map only
    // incident supports one, hence the fallback.
    return nestedTables().value(entity, QStringLiteral("incidents"));
}

// A write's answer must name the row; anything else did not come from the
// backend taking it (a portal's 200 {}, a cache's empty page).
void requireProof(const Json &answer, const QString &rowId, bool emptyListProves = false) {
    // The throw is classified as unreachable, so the operation stays queued for another try and is
    // not counted as written.
    if (!answerProvesRow(answer, rowId, emptyListProves))
        throw UnprovenReplayError("the answer does not name the written row " + rowId.toStdString());
}

Json decodePayload(const std::optional<QString> &text) {
    // An operation without a payload reads as {}; a delete sends none anyway. Text that is not
    // JSON, or is JSON but no object, throws, and dispatch() refuses the operation without sending
    // a request.
    if (!text)
        return Json::object();
    Json payload = parseJsonOrThrow(text->toStdString());
    if (!payload.is_object())
        throw std::runtime_error("payload is not a JSON object");
    return payload;
}
} // namespace

SyncWorker::SyncWorker(std::shared_ptr<AppDatabase> db, std::shared_ptr<OutboxService> outbox,
                       SupabaseClient *client, std::shared_ptr<ReachabilityMonitor> monitor)
    : m_db(std::move(db)), m_outbox(std::move(outbox)), m_client(client), m_monitor(std::move(monitor)) {}

SyncWorker::~SyncWorker() { stop(); }

void SyncWorker::start() {
    // A shared_ptr must own the worker before start() is called: otherwise this pointer is empty
    // and the drains that go through it do not run. It is weak so that the callbacks do not keep
    // the worker alive.
    std::weak_ptr<SyncWorker> weak = weak_from_this();
    QTimer::singleShot(0, this, [weak] {
        if (auto self = weak.lock())
            fireAndForget(self->drain());
    });
    // The tests on the stored connections here and below let start() be called twice without
    // connecting twice, which would ask for two drains per event.
    if (m_monitor && !m_subscription) {
        m_subscription = connect(m_monitor.get(), &ReachabilityMonitor::kindsChanged, this,
                                 [this](const NetworkKinds &kinds) {
                                     if (!isOnline(kinds))
                                         return;
                                     qCDebug(lcSync).noquote() << QStringLiteral("[Sync] connectivity restored — draining");
                                     fireAndForget(drain());
                                 });
    }
    // Writes made online while operations wait, and a sign-in (operations
    // that waited for a session), replay what waits.
    m_outbox->setDrainRequest([weak] {
        if (auto self = weak.lock())
            fireAndForget(self->drain());
    });
    if (m_client && !m_authSubscription)
        m_authSubscription = connect(&m_client->auth(), &AuthClient::authStateChanged, this,
                                     [this](const AuthState &state) {
                                         if (state.event == AuthChangeEvent::SignedIn)
                                             fireAndForget(drain());
                                     });
    // A drain that found no backend waits for evidence that it is back, not
    // for a timer: the next request the backend answers (a screen's read, any
    // write) starts the replay of what waits.
    if (m_client && !m_answerSubscription)
        m_answerSubscription = connect(m_client, &SupabaseClient::backendAnswered, this, [this] {
            // While a drain runs, an answer may be to one of its own requests; passing it on would
            // make drain() note another pass for no reason.
            if (!m_waitingForBackend || m_draining)
                return;
            // Cleared first, so that a burst of answers starts one drain. The drain sets it again
            // at its end if the backend was still not reached.
            m_waitingForBackend = false;
            qCDebug(lcSync).noquote() << QStringLiteral("[Sync] the backend answered — draining");
            fireAndForget(drain());
        });
}

// Cuts the triggers only: a drain that is under way runs to its end. The emptied handles let a
// later start() connect again.
void SyncWorker::stop() {
    if (m_subscription) {
        disconnect(m_subscription);
        m_subscription = {};
    }
    if (m_authSubscription) {
        disconnect(m_authSubscription);
        m_authSubscription = {};
    }
    if (m_answerSubscription) {
        disconnect(m_answerSubscription);
        m_answerSubscription = {};
    }
    if (m_outbox)
        m_outbox->setDrainRequest({});
}

namespace {
// The table whose rows the screens show for a replayed entity: a care log's
// entries show with their log, an incident's children with the incident.
QString shownTableOf(const QString &entity) {
    if (entity == QLatin1String("incident") || entity == QLatin1String("incident_child"))
        return QStringLiteral("incidents");
    if (entity == QLatin1String("daily_log") || entity.endsWith(QLatin1String("_entry")))
        return QStringLiteral("daily_logs");
    // An empty name makes runDrain() record no table for the operation.
    return {};
}
} // namespace

QCoro::Task<void> SyncWorker::drain() {
    if (m_draining) {
        // The running drain makes one more pass, so an operation queued after its last look is not
        // missed. Two drains side by side could send the same operation twice and would overwrite
        // each other's m_replayToken.
        m_drainAgain = true;
        co_return;
    }
    m_draining = true;
    // Keeps the worker alive until the drain has ended.
    std::shared_ptr<SyncWorker> self = weak_from_this().lock();
    m_replayedTables.clear();
    bool unreached = false;
    do {
        // Reset before the pass and not after it, or a request that arrives during the pass would
        // be lost.
        m_drainAgain = false;
        auto run = runDrain();
        unreached = co_await run;
    } while (m_drainAgain);
    // Cleared before the signals go out: a listener that calls drain() must start a new one, not
    // leave a note that no loop reads any more.
    m_draining = false;
    // The last pass alone decides, since it may have got through where an earlier one did not.
    m_waitingForBackend = unreached;
    // Moved out before the emit, because a listener may start a drain, which clears the member.
    const QStringList replayed = std::exchange(m_replayedTables, {});
    if (!replayed.isEmpty())
        emit tablesReplayed(replayed);
    emit drainFinished();
}

QCoro::Task<bool> SyncWorker::runDrain() {
    std::exception_ptr crash;
    bool unreached = false;
    try {
        auto first = m_outbox->nextPending();
        std::optional<PendingOperation> op = co_await first;
        while (op) {
            auto replaying = dispatch(*op);
            const Replay replay = co_await replaying;
            if (replay.status == Replay::Status::done) {
                const QString table = shownTableOf(op->entity);
                if (!table.isEmpty() && !m_replayedTables.contains(table))
                    m_replayedTables << table;
                // Each replay the backend took is removed (durably) before the
                // next is sent: after a crash at most the one in flight is sent
                // again, and an insert of it counts as done.
                if (replay.backendLogId) {
                    // Only syncDailyLog() sets backendLogId. The remap is awaited before the next
                    // operation is read, so that an entry that follows the log meets the new id
                    // when it is dispatched.
                    auto remap = m_outbox->remapDailyLogId(op->rowId, *replay.backendLogId, op->id);
                    co_await remap;
                    auto next = m_outbox->nextPending();
                    op = co_await next;
                } else {
                    auto next = m_outbox->markSuccessThenNext(op->id);
                    op = co_await next;
                }
                continue;
            }
            if (replay.status == Replay::Status::refused) {
                auto mark = m_outbox->markFailed(op->id, replay.error, op->attemptCount);
                co_await mark;
            } else {
                // Also reached when an operation is held for its owner, as dispatch() answers
                // unreachable for that too. A refusal does not set it, so the next answer from the
                // backend does not restart a drain on its account.
                unreached = true;
                auto mark = m_outbox->markDeferred(op->id, replay.error);
                co_await mark;
            }
            // Stops at the first operation that did not go through, so that those behind it do not
            // overtake it in this pass: an entry may belong to a care log the backend does not
            // have yet.
            break;
        }
    } catch (...) {
        // Kept from leaving the coroutine: it would carry drain() past the line that clears
        // m_draining, and every later drain would then do no more than leave a note.
        crash = std::current_exception();
    }
    if (crash)
        qCDebug(lcSync).noquote() << QStringLiteral("[Sync] drain crashed: ") + errorMessage(crash) + QLatin1Char('\n') +
                                  stackTrace();
    co_return unreached;
}

// Settles one operation with at most two tries, the second only after a 401. Errors of a try come
// back from replayOnce() as a value and not as a throw, because the refresh and the second try
// have to be awaited and C++ allows no co_await inside a catch handler.
QCoro::Task<SyncWorker::Replay> SyncWorker::dispatch(PendingOperation op) {
    Replay out;
    Json payload;
    try {
        payload = decodePayload(op.payloadJson);
        // Works on the decoded copy, so both tries send the same upgraded times.
        giveQueuedTimesAnOffset(payload);
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        qCDebug(lcSync).noquote() << QStringLiteral("[Sync] dispatch exception for op %1: %2").arg(op.id).arg(error);
        out.status = Replay::Status::refused;
        out.error = error;
        co_return out;
    }

    // An entry queued for a log that has since taken the backend's id.
    if (auto it = payload.find("daily_log_id"); it != payload.end() && it->is_string()) {
        const QString logId = QString::fromStdString(it->get<std::string>());
        // Asked at dispatch, because the log's own upsert may have gone through moments before in
        // the same pass. Example: a log queued as L1 got the id B7 from the backend, so an entry
        // with daily_log_id L1 is sent with B7.
        const QString current = m_outbox->currentDailyLogId(logId);
        if (current != logId)
            *it = current.toStdString();
    }

    const bool insert = op.operation == QLatin1String("insert");
    // Sent only with its owner's token: while another user (or nobody) is
    // signed in, the operation waits for its owner.
    auto ownerToken = tokenOfOwner(op);
    std::optional<QString> token = co_await ownerToken;
    if (!token) {
        out.status = Replay::Status::unreachable;
        out.error = QString::fromLatin1(kAwaitingOwner);
        co_return out;
    }
    // replayTable() puts this on the requests of the replay; when it is empty, the header is left
    // to the client.
    m_replayToken = *token;
    std::exception_ptr error;
    // replayOnce() fills out and error by reference. Both live in this frame, which lasts until
    // the call has been awaited.
    auto first = replayOnce(op, payload, out, error);
    bool ok = co_await first;
    if (error && classifyReplayFailure(error, insert) == ReplayFailureKind::unauthorized) {
        // The token expired or was rejected: a fresh one of the owner, then
        // once more. No session, another user's, or a refresh that fails
        // leaves the operation waiting.
        std::exception_ptr refreshError;
        // Ownership is tested before the refresh, so that another user's session is not refreshed
        // on behalf of this operation.
        if (m_client && m_client->auth().currentSession() && ownedByCurrentUser(op)) {
            try {
                auto refresh = m_client->auth().refreshSession();
                co_await refresh;
            } catch (const BackendException &) {
                refreshError = std::current_exception();
            }
        } else {
            // refreshError doubles as the sign not to try again; with nothing to refresh it takes
            // the 401 itself.
            refreshError = error;
        }
        if (!refreshError) {
            // The whole check runs again and not just a read of the new token, as the user may
            // have changed during the refresh.
            auto again = tokenOfOwner(op);
            token = co_await again;
            if (!token)
                refreshError = error;
        }
        if (refreshError) {
            qCDebug(lcSync).noquote() << QStringLiteral("[Sync] not signed in as its owner — op %1 waits: %2")
                                             .arg(op.id)
                                             .arg(errorMessage(refreshError));
            m_replayToken.clear();
            out.status = Replay::Status::unreachable;
            // The outbox keeps the replay's own error; the refresh's error goes to the log only.
            out.error = errorMessage(error);
            co_return out;
        }
        m_replayToken = *token;
        // Without this reset a second try that succeeds would still be judged by the first one's
        // 401.
        error = nullptr;
        auto second = replayOnce(op, payload, out, error);
        ok = co_await second;
    }
    m_replayToken.clear();

    if (error) {
        switch (classifyReplayFailure(error, insert)) {
        case ReplayFailureKind::duplicate:
            qCDebug(lcSync).noquote() << QStringLiteral("[Sync] %1 %2 already applied (opId=%3)")
                                      .arg(backendTableOf(op.entity), op.operation)
                                      .arg(op.id);
            // No backendLogId is set here, so runDrain() removes the operation by
            // markSuccessThenNext().
            out.status = Replay::Status::done;
            break;
        case ReplayFailureKind::unreachable:
        // A second 401 ends here: the operation waits, and there is no third try in this pass.
        case ReplayFailureKind::unauthorized:
            out.status = Replay::Status::unreachable;
            out.error = errorMessage(error);
            break;
        case ReplayFailureKind::refused:
            out.status = Replay::Status::refused;
            out.error = errorMessage(error);
            break;
        }
        co_return out;
    }
    // False without an error means an unknown entity, an operation its entity does not support, or
    // an update that matched no row.
    if (!ok) {
        out.status = Replay::Status::refused;
        out.error = kDispatchRefused;
        co_return out;
    }
    out.status = Replay::Status::done;
    co_return out;
}

bool SyncWorker::ownedByCurrentUser(const PendingOperation &op) const {
    if (!op.userId)
        return true; // queued before owners were kept: anyone's
    const std::optional<Session> &session = m_client ? m_client->auth().currentSession() : std::nullopt;
    return session && session->user.id() == *op.userId;
}

// nullopt tells dispatch() to leave the operation waiting, while an empty string lets it be sent
// without a header of its own. For an operation with an owner, an empty token from the client
// counts as no token.
QCoro::Task<std::optional<QString>> SyncWorker::tokenOfOwner(PendingOperation op) {
    if (!m_client)
        co_return QString();
    QString token;
    try {
        auto reading = m_client->auth().accessTokenForRequest();
        token = co_await reading;
    } catch (const std::exception &e) {
        qCDebug(lcSync).noquote() << QStringLiteral("[Sync] no token for op %1: %2").arg(op.id).arg(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    if (!op.userId)
        co_return token; // empty: the client's own choice at sending
    // The token must still be the session's, and the session the owner's
    // (the user may have changed while it was read).
    const std::optional<Session> &session = m_client->auth().currentSession();
    // Example: A's token is read and B signs in before the await returns. The session now holds
    // B's token and id, so A's operation waits instead of going out.
    if (token.isEmpty() || !session || session->accessToken != token || session->user.id() != *op.userId)
        co_return std::nullopt;
    co_return token;
}

PostgrestBuilder SyncWorker::replayTable(const QString &table) const {
    PostgrestBuilder builder = m_client->from(table);
    if (!m_replayToken.isEmpty())
        builder.header("Authorization", "Bearer " + m_replayToken.toUtf8());
    return builder;
}

QCoro::Task<bool> SyncWorker::replayOnce(PendingOperation op, Json payload, Replay &out, std::exception_ptr &error) {
    bool ok = false;
    try {
        if (op.entity == QLatin1String("daily_log")) {
            auto call = syncDailyLog(op, payload, out);
            ok = co_await call;
        } else if (op.entity == QLatin1String("incident")) {
            auto call = syncIncident(op, payload);
            ok = co_await call;
        } else if (nestedTables().contains(op.entity)) {
            auto call = syncNestedEntry(op, payload, nestedTables().value(op.entity));
            ok = co_await call;
        } else {
            qCDebug(lcSync).noquote() << QStringLiteral("[Sync] unknown entity: ") + op.entity;
            ok = false;
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_return ok;
}

QCoro::Task<bool> SyncWorker::syncDailyLog(PendingOperation op, Json payload, Replay &out) {
    if (op.operation != QLatin1String("upsert")) {
        qCDebug(lcSync).noquote() << QStringLiteral("[Sync] unsupported daily_log op: ") + op.operation;
        co_return false;
    }
    // The written row comes back, so that a log made on this machine can take
    // the id the backend gave it.
    auto call =
        replayTable(QStringLiteral("daily_logs")).upsert(payload, QStringLiteral("child_id,log_date")).select(QStringLiteral("id")).single().execute();
    // The upsert matches on child and date, so a log the backend already holds for that day is
    // updated and answers with its own id, which may differ from op.rowId.
    const Json row = co_await call;
    // The log has no id of ours to check: the answer must name the backend's.
    if (!row.is_object() || !row.contains("id") || !row["id"].is_string() || row["id"].get<std::string>().empty())
        throw UnprovenReplayError("the answer does not name the written care log");
    out.backendLogId = QString::fromStdString(row["id"].get<std::string>());
    qCDebug(lcSync).noquote() << QStringLiteral("[Sync] daily_log upsert ok (opId=%1)").arg(op.id);
    co_return true;
}

QCoro::Task<bool> SyncWorker::syncIncident(PendingOperation op, Json payload) {
    if (op.operation != QLatin1String("insert")) {
        qCDebug(lcSync).noquote() << QStringLiteral("[Sync] unsupported incident op: ") + op.operation;
        co_return false;
    }
    auto call = replayTable(QStringLiteral("incidents")).insert(payload).select(QStringLiteral("id")).execute();
    const Json answer = co_await call;
    // If the row was written but the answer does not prove it, the operation is sent again; the
    // repeat can then meet the unique violation and count as done.
    requireProof(answer, op.rowId);
    qCDebug(lcSync).noquote() << QStringLiteral("[Sync] incident insert ok (opId=%1)").arg(op.id);
    co_return true;
}

QCoro::Task<bool> SyncWorker::syncNestedEntry(PendingOperation op, Json payload, QString table) {
    const QString id = QStringLiteral("id");
    if (op.operation == QLatin1String("insert")) {
        auto call = replayTable(table).insert(payload).select(id).execute();
        const Json answer = co_await call;
        requireProof(answer, op.rowId);
    } else if (op.operation == QLatin1String("update")) {
        // select() asks for the changed rows back; their ids are the proof that the write reached
        // the table.
        auto call = replayTable(table).update(payload).eq(id, op.rowId).select(id).execute();
        const Json answer = co_await call;
        // No row to change (gone, or out of the user's reach) is the backend's refusal.
        if (answer.is_array() && answer.empty()) {
            qCDebug(lcSync).noquote() << QStringLiteral("[Sync] %1 update found no row (opId=%2)").arg(table).arg(op.id);
            co_return false;
        }
        requireProof(answer, op.rowId);
    } else if (op.operation == QLatin1String("delete")) {
        auto call = replayTable(table).remove().eq(id, op.rowId).select(id).execute();
        const Json answer = co_await call;
        // Unlike the update, an empty list is accepted: no row is left under the id, as when an
        // earlier try went through and its answer was lost.
        requireProof(answer, op.rowId, /*emptyListProves=*/true);
    } else {
        qCDebug(lcSync).noquote() << QStringLiteral("[Sync] unsupported %1 op: %2").arg(table, op.operation);
        co_return false;
    }
    qCDebug(lcSync).noquote() << QStringLiteral("[Sync] %1 %2 ok (opId=%3)").arg(table, op.operation).arg(op.id);
    co_return true;
}

// ---------------------------------------------------------------------------

const Provider<std::shared_ptr<SyncWorker>> syncWorkerProvider("syncWorkerProvider", [](Ref ref) {
    auto worker = std::make_shared<SyncWorker>(ref.watch(appDatabaseProvider), ref.watch(outboxServiceProvider),
                                               ref.watch(supabaseClientProvider),
                                               ref.read(reachabilityMonitorProvider));
    // What the replays wrote is read again wherever it shows (an incident
    // reported offline, a care log saved offline).
    ProviderContainer *container = &ref.container();
    // Connected before start(), so that the first drain's tablesReplayed already has its listener.
    QObject::connect(worker.get(), &SyncWorker::tablesReplayed, container->context(),
                     [container](const QStringList &tables) {
                         for (const QString &table : tables)
                             refreshAfterWrite(*container, table);
                     });
    worker->start();
    std::weak_ptr<SyncWorker> weak = worker;
    ref.onDispose([weak] {
        // Called outright and not left to the destructor, because a running drain keeps the worker
        // alive past this point and its triggers would stay connected until then.
        if (auto w = weak.lock())
            w->stop();
    });
    return worker;
});

} // namespace kestrin

#include "moc_sync_worker.cpp"
