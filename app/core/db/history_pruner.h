#pragma once

// Keeps the local store from growing without end. In the background, once a
// while after start and then daily, it removes:
//   - cached care-log days older than the retention window, with the entries
//     recorded under them, unless an operation waiting in the outbox still
//     refers to the log or the entry;
//   - entity-cache lists (a kind and scope; a kind's rows without scope count
//     as one list) not read or written for as long as the window, measured
//     back from the newest write of the cache, so that a machine that was
//     offline for a long time keeps what it has. Lists read in this process
//     are kept, and so are the kinds marked KeptCacheKind (rows of work not
//     yet finished, such as a payment's id until the backend answered).
//
//   auto pruner = container.read(historyPrunerProvider);   // schedules itself
//   auto removed = co_await pruner->prune(QDate::currentDate());

#include "app_database.h"
#include "entity_cache_service.h"

#include "state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QTimer>

#include <memory>

namespace kestrin {

class HistoryPruner : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultRetentionDays = 90;
    // The preference that sets the window in days (a whole number, at least 1).
    static const QString kRetentionPreference;

    struct Result {
        qint64 days = 0;      // care-log rows removed
        qint64 entries = 0;   // entry rows removed
        qint64 cacheRows = 0; // entity-cache rows removed
    };

    HistoryPruner(std::shared_ptr<AppDatabase> db, std::shared_ptr<EntityCacheService> cache,
                  int retentionDays = kDefaultRetentionDays);

    int retentionDays() const { return m_retentionDays; }
    // The window a preference text gives: a whole number of days of at least
    // 1, else the default.
    static int retentionFromText(const std::optional<QString> &text);

    // One pass, as one transaction on the database worker.
    QCoro::Task<Result> prune(QDate today);

    // The first pass after `firstDelayMs`, then one a day.
    void schedule(int firstDelayMs);

private:
    void runScheduled();

    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<EntityCacheService> m_cache;
    int m_retentionDays;
    QTimer m_timer;
    bool m_running = false;
};

// The pruner of the container's store, scheduled when first read.
extern const Provider<std::shared_ptr<HistoryPruner>> historyPrunerProvider;

} // namespace kestrin
