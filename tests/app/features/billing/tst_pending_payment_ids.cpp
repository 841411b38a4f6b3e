// The id under which a payment is recorded stays in the local store until the
// backend has answered for it: the history pruner, which removes cached lists
// nobody read for its window, leaves a pending id alone however old it is, so
// the app started again months later still sends that payment under the same
// id. Once answered the id is released and the line's next payment gets a
// new one.

#include "../../core/db/db_test_helpers.h"

#include "core/db/app_database.h"
#include "core/db/entity_cache_service.h"
#include "core/db/history_pruner.h"
#include "features/billing/billing_providers.h"

#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using Json = EntityCacheService::Json;
using testing::await;

class TestPendingPaymentIds : public QObject {
    Q_OBJECT

private slots:
    void pendingIdOutlivesThePruner() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        AppDatabase::Options o;
        o.filePath = dir.filePath(QStringLiteral("store.sqlite"));
        auto db = std::make_shared<AppDatabase>(o);
        const QDateTime now = QDateTime::currentDateTime();
        QDateTime at = now.addDays(-120);
        const QString user = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000a1");
        auto cache = std::make_shared<EntityCacheService>(
            db, [&at] { return at; }, [user] { return std::optional<QString>(user); });

        // Four months ago: two payments on their way, and a cached list.
        PendingPaymentIds before(cache);
        const QString pending = await(before.idFor(QStringLiteral("line-1")));
        const QString answered = await(before.idFor(QStringLiteral("line-2")));
        QVERIFY(!pending.isEmpty() && pending != answered);
        await(cache->put(QStringLiteral("classes"), QStringLiteral("c-1"), Json{{"id", "c-1"}},
                         QStringLiteral("school:1")));
        // The second was answered; then the app lived on, caching as it went.
        await(before.release(QStringLiteral("line-2"), answered));
        at = now;
        await(cache->put(QStringLiteral("children"), QStringLiteral("k-1"), Json{{"id", "k-1"}},
                         QStringLiteral("class:1")));

        // A later start of the app: nothing read yet, a pruning pass.
        auto later = std::make_shared<EntityCacheService>(db, [&at] { return at; },
                                                          [user] { return std::optional<QString>(user); });
        HistoryPruner pruner(db, later, HistoryPruner::kDefaultRetentionDays);
        const HistoryPruner::Result removed = await(pruner.prune(QDate::currentDate()));
        QCOMPARE(removed.cacheRows, 1); // the old list went
        QVERIFY(!await(later->get(QStringLiteral("classes"), QStringLiteral("c-1"))));

        // The pending payment is sent again under its own id; the answered one's line gets a new id.
        PendingPaymentIds restarted(later);
        QCOMPARE(await(restarted.idFor(QStringLiteral("line-1"))), pending);
        const QString next = await(restarted.idFor(QStringLiteral("line-2")));
        QVERIFY(!next.isEmpty());
        QVERIFY(next != answered);

        // Answered at last, it goes like any other.
        await(restarted.release(QStringLiteral("line-1"), pending));
        QVERIFY(!await(later->get(QString::fromLatin1(PendingPaymentIds::kKind), QStringLiteral("line-1"))));
        await(db->close());
    }

    // Only the marked kinds are kept: as stored per user, and not a kind that merely starts alike.
    void keptKinds_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("pending ids of a user") << "pending_payment_ids@5c4f2a10-0000-4000-8000-0000000000a1" << true;
        QTest::newRow("pending ids without owner") << "pending_payment_ids" << true;
        QTest::newRow("a backend list") << "payments@5c4f2a10-0000-4000-8000-0000000000a1" << false;
        QTest::newRow("a longer name") << "pending_payment_ids_old" << false;
    }
    void keptKinds() {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        QCOMPARE(KeptCacheKind::contains(stored), kept);
    }
};

QTEST_GUILESS_MAIN(TestPendingPaymentIds)
#include "tst_pending_payment_ids.moc"
