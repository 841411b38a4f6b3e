/*
 * Deletes old rows from the local caches in one transaction per pass, driven by a single-shot
 * timer. The provider builds the pruner and starts the timer; when it fires, runScheduled calls
 * prune and starts it again once the pass has ended. prune collects its cut-offs and the cache's
 * read lists first, then hands plain values to the database worker. There it deletes entries
 * before the days they hang on, and old entity-cache lists last.
 */
#include "history_pruner.h"

#include "core/logging.h"
#include "providers/shared_preferences.h"
#include "state/async.h"

#include <QDateTime>
#include <QPointer>

namespace kestrin {

const QString HistoryPruner::kRetentionPreference = QStringLiteral("local_history_retention_days");

namespace {

constexpr int kDayMs = 24 * 60 * 60 * 1000;
constexpr int kFirstPassDelayMs = 2 * 60 * 1000;

// The care-log ids and entry ids that operations waiting in the outbox (dead-
// lettered ones too: they may be retried by hand) still name.
const QString kPendingLogIds = QStringLiteral(
    "SELECT \"row_id\" FROM \"pending_operations\" WHERE \"entity\" = 'daily_log' "
    "UNION SELECT json_extract(\"payload_json\", '$.daily_log_id') FROM \"pending_operations\" "
    "WHERE json_valid(\"payload_json\") AND json_extract(\"payload_json\", '$.daily_log_id') IS NOT NULL");
// Takes row ids of all entities without a filter; an id that matches by chance only keeps an entry
// longer.
const QString kPendingRowIds = QStringLiteral("SELECT \"row_id\" FROM \"pending_operations\"");

// The cached days to remove: older than the cut-off and not named by the outbox.
QString staleLogs() {
    // ISO dates sort as text in calendar order, so a plain "<" works. With a window of 7 days, a
    // pass on the 20th has the 13th as its cut-off: the 13th stays and the 12th goes. The numbered
    // ?1 lets the query be nested in a larger statement with one bound value.
    return QStringLiteral("SELECT \"id\" FROM \"daily_logs_cache\" WHERE \"log_date\" < ?1 AND \"id\" NOT IN (%1)")
        .arg(kPendingLogIds);
}

} // namespace

// The window is raised to at least 1, since zero or a negative number would move the cut-off to
// today or later.
HistoryPruner::HistoryPruner(std::shared_ptr<AppDatabase> db, std::shared_ptr<EntityCacheService> cache,
                             int retentionDays)
    : m_db(std::move(db)), m_cache(std::move(cache)), m_retentionDays(std::max(1, retentionDays)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HistoryPruner::runScheduled);
}

// " 30 " gives 30, while "0", "-5", "1.5", "abc" and a number too large for an int give the
// default.
int HistoryPruner::retentionFromText(const std::optional<QString> &text) {
    if (!text)
        return kDefaultRetentionDays;
    bool ok = false;
    const int days = text->trimmed().toInt(&ok);
    return ok && days >= 1 ? days : kDefaultRetentionDays;
}

QCoro::Task<HistoryPruner::Result> HistoryPruner::prune(QDate today) {
    const QString cutoffDay = today.addDays(-m_retentionDays).toString(Qt::ISODate);
    // Widened before multiplying, because an int would overflow from 24,856 days on.
    const qint64 windowSecs = qint64(m_retentionDays) * 24 * 60 * 60;
    const qint64 nowSecs = QDateTime::currentSecsSinceEpoch();
    // Copied here because get and list change the set on the caller's side while the worker runs.
    // Without a cache service no list counts as read.
    const QSet<QString> keep = m_cache ? m_cache->readLists() : QSet<QString>{};
    // Captures values and not the pruner, so the work does not depend on the pruner staying alive.
    std::function<Result(sql::Connection &)> work = [cutoffDay, windowSecs, nowSecs, keep](sql::Connection &c) {
        return sql::inTransaction(c, [&] {
            Result result;
            // Care-log days: their entries first (those still queued stay), then the days.
            for (const char *table :
                 {"potty_entries_cache", "sleep_entries_cache", "nappy_entries_cache", "milk_entries_cache"}) {
                // The subquery finds entries through daily_logs_cache, so it must run while the
                // old days are still there; deleting the days first would strand their entries.
                result.entries += c.run({QStringLiteral("DELETE FROM \"%1\" WHERE \"daily_log_id\" IN (%2) "
                                                        "AND \"id\" NOT IN (%3)")
                                             .arg(QString::fromLatin1(table), staleLogs(), kPendingRowIds),
                                         {cutoffDay}});
            }
            result.days += c.run({QStringLiteral("DELETE FROM \"daily_logs_cache\" WHERE \"id\" IN (%1)").arg(staleLogs()),
                                  {cutoffDay}});

            // Entity-cache lists, measured back from the newest write of the cache.
            qint64 newest = 0;
            // max over an empty table still yields one row holding NULL, which leaves newest at 0
            // and ends the pass with the care-log counts alone.
            c.forEachRow({QStringLiteral("SELECT max(\"updated_at\") FROM \"entity_cache\""), {}},
                         [&newest](const std::vector<sql::SqlValue> &cells) {
                             if (!sql::isNull(cells.at(0)))
                                 newest = sql::SqlTraits<qint64>::fromSql(cells.at(0));
                         });
            if (newest == 0)
                return result;
            // If the last write was 200 days ago and the window is 90, the cut-off lies 290 days
            // back, so recent lists of an idle machine survive. The min with the present stops a
            // row stamped in the future from pulling the cut-off forward.
            const qint64 cutoff = std::min(newest, nowSecs) - windowSecs;
            struct List {
                QString kind;
                std::optional<QString> scope;
            };
            // Gathered first so that no rows are deleted while the select is still stepping
            // through the same table.
            std::vector<List> stale;
            // One row at or after the cut-off keeps its whole list. GROUP BY puts NULL scopes into
            // one group, and kinds that carry a user id are judged separately for each user.
            c.forEachRow({QStringLiteral("SELECT \"entity_type\", \"scope_key\" FROM \"entity_cache\" "
                                         "GROUP BY \"entity_type\", \"scope_key\" HAVING max(\"updated_at\") < ?"),
                          {cutoff}},
                         [&stale](const std::vector<sql::SqlValue> &cells) {
                             List l{sql::SqlTraits<QString>::fromSql(cells.at(0)), std::nullopt};
                             if (!sql::isNull(cells.at(1)))
                                 l.scope = sql::SqlTraits<QString>::fromSql(cells.at(1));
                             stale.push_back(std::move(l));
                         });
            for (const List &l : stale) {
                if (KeptCacheKind::contains(l.kind))
                    continue; // rows that stand for unfinished work stay until removed
                // The any-scope key covers get and unscoped list calls and spares every scope of
                // the kind; the second key spares just the scope that was listed. For rows without
                // a scope only the first can match, as list never notes a "-" key.
                if (keep.contains(EntityCacheService::listKey(l.kind, std::nullopt, true)) ||
                    keep.contains(EntityCacheService::listKey(l.kind, l.scope)))
                    continue;
                // "= NULL" is never true in SQL, so lists without a scope need their own
                // statement.
                if (l.scope)
                    result.cacheRows += c.run({QStringLiteral("DELETE FROM \"entity_cache\" WHERE \"entity_type\" = ? "
                                                              "AND \"scope_key\" = ? AND \"updated_at\" < ?"),
                                               {l.kind, *l.scope, cutoff}});
                else
                    result.cacheRows += c.run({QStringLiteral("DELETE FROM \"entity_cache\" WHERE \"entity_type\" = ? "
                                                              "AND \"scope_key\" IS NULL AND \"updated_at\" < ?"),
                                               {l.kind, cutoff}});
            }
            return result;
        });
    };
    auto pending = m_db->onWorker<Result>(std::move(work), {QStringLiteral("daily_logs_cache"),
                                                            QStringLiteral("potty_entries_cache"),
                                                            QStringLiteral("sleep_entries_cache"),
                                                            QStringLiteral("nappy_entries_cache"),
                                                            QStringLiteral("milk_entries_cache"),
                                                            QStringLiteral("entity_cache")});
    const Result result = co_await pending;
    co_return result;
}

// Starting a running timer restarts it, so a second call replaces the earlier delay.
void HistoryPruner::schedule(int firstDelayMs) { m_timer.start(firstDelayMs); }

// Returning early leaves the timer stopped: a pass under way starts it again when it ends, and a
// closed database needs no further pass.
void HistoryPruner::runScheduled() {
    if (m_running || m_db->isClosed())
        return;
    m_running = true;
    // Either callback may run after the pruner is destroyed; the QPointer is null by then and the
    // callback does nothing.
    QPointer<HistoryPruner> self(this);
    whenDone<Result>(
        prune(QDate::currentDate()),
        [self](Result r) {
            if (!self)
                return;
            self->m_running = false;
            if (r.days || r.entries || r.cacheRows)
                qCDebug(lcDatabase).noquote()
                    << QStringLiteral("[Database] pruned %1 cached days, %2 entries, %3 cached rows")
                           .arg(r.days)
                           .arg(r.entries)
                           .arg(r.cacheRows);
            // Started only after the pass has finished, so the day is counted from its end.
            self->m_timer.start(kDayMs);
        },
        [self](std::exception_ptr error) {
            if (!self)
                return;
            self->m_running = false;
            // Rethrown to tell the error types apart: a closed database returns before the timer
            // is started again, while other standard exceptions are logged and retried a day
            // later.
            try {
                std::rethrow_exception(error);
            } catch (const sql::DatabaseClosedError &) {
                return; // the store has gone: nothing more to prune
            } catch (const std::exception &e) {
                // A full disk or a damaged file: the history stays, the next pass tries again.
                qCWarning(lcDatabase).noquote() << QStringLiteral("[Database] pruning failed: ") +
                                                       QString::fromUtf8(e.what());
            }
            self->m_timer.start(kDayMs);
        });
}

// The window is read once, when the pruner is built, so a changed preference does not reach a
// pruner that already exists.
const Provider<std::shared_ptr<HistoryPruner>> historyPrunerProvider("historyPrunerProvider", [](Ref ref) {
    int days = HistoryPruner::kDefaultRetentionDays;
    try {
        days = HistoryPruner::retentionFromText(ref.read(sharedPreferencesProvider)->getString(
            HistoryPruner::kRetentionPreference));
    } catch (const UnimplementedError &) {
        // No preference store (tests, tools): the default window.
    }
    auto pruner = std::make_shared<HistoryPruner>(ref.watch(appDatabaseProvider), ref.watch(entityCacheServiceProvider),
                                                  days);
    pruner->schedule(kFirstPassDelayMs);
    return pruner;
});

} // namespace kestrin

#include "moc_history_pruner.cpp"
