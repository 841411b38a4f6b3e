// When a damaged local store is moved aside, the writes still queued in it are
// read (as far as the file yields them) into the fresh store, with their
// owners, in their order; what cannot be read is reported, and the sync
// banner says so.
#include "core/db/app_database.h"
#include "core/db/entity_cache_service.h"
#include "core/sync/outbox_service.h"
#include "db_test_helpers.h"
#include "features/shell/main_shell.h"
#include "l10n/app_localizations.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using testing::await;
using Json = nlohmann::ordered_json;

namespace {

// The outbox gets this id from its callback at enqueue time, and the tests expect it on each write
// that comes out of the fresh store.
const QString kOwner = QStringLiteral("7d1f0c2a-0000-4000-8000-00000000a001");

// A store with many cached rows and two queued writes of one user.
void writeFileWithQueue(const QString &path) {
    AppDatabase::Options options;
    options.filePath = path;
    auto db = std::make_shared<AppDatabase>(options);
    EntityCacheService cache(db);
    std::vector<Json> rows;
    for (int i = 0; i < 400; ++i)
        rows.push_back(Json{{"id", QString("row-%1").arg(i).toStdString()}, {"text", std::string(200, 'x')}});
    // The cached rows go in before the queue and make up the bulk of the file, so damage to its
    // last pages can miss the two short queue rows.
    await(cache.putMany(QStringLiteral("children"), rows, &EntityCacheService::idOfRow, QStringLiteral("school:s")));
    OutboxService outbox(db, nullptr, [] { return std::optional<QString>(kOwner); });
    // The sleep entry is queued before the incident. Ordering by id after the salvage must give
    // the same sequence.
    await(outbox.enqueue(QStringLiteral("sleep_entry"), QStringLiteral("insert"), QStringLiteral("nap-1"),
                         Json{{"id", "nap-1"}, {"sleep_start", "2026-03-02T12:00:00.000"}}));
    await(outbox.enqueue(QStringLiteral("incident"), QStringLiteral("insert"), QStringLiteral("inc-1"),
                         Json{{"id", "inc-1"}, {"description", "Bumped a knee"}}));
    await(db->close());
}

// Overwrites pages of the file with garbage: the given page (1-based), or the
// last `count` pages.
void damagePages(const QString &path, qint64 page, int count = 1) {
    int pageSize = 4096;
    {
        // The page size is asked for while the file still reads. The inner scope closes this
        // connection before the bytes are overwritten behind SQLite's back.
        testing::RawDb f(path);
        pageSize = f.scalar("PRAGMA page_size").toInt();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 pages = file.size() / pageSize;
    // In a file of 50 pages, page 0 with a count of 8 starts at 50 - 8 + 1 = 43 and covers 43 to
    // 50. A positive page starts right there.
    const qint64 first = page > 0 ? page : pages - count + 1;
    for (qint64 p = first; p < first + count; ++p) {
        // SQLite numbers pages from 1, so page 1 lies at offset 0 and page 3 at twice the page
        // size.
        file.seek((p - 1) * pageSize);
        file.write(QByteArray(pageSize, '\x7f'));
    }
}

// A store with 100 queued writes of one user, each with a payload of some
// hundred bytes, so that the outbox spans many pages.
constexpr int kQueued = 100;
void writeFileWithLongQueue(const QString &path) {
    AppDatabase::Options options;
    options.filePath = path;
    auto db = std::make_shared<AppDatabase>(options);
    OutboxService outbox(db, nullptr, [] { return std::optional<QString>(kOwner); });
    // The fixed seed gives the same payloads on each run, so the rows spread over the pages in the
    // same way.
    QRandomGenerator random(62);
    for (int i = 1; i <= kQueued; ++i) {
        // The 300 bytes become 600 hex characters per row, so 100 rows take over 60,000 bytes. The
        // length must stay a multiple of 4, because the next call fills it as 75 whole 32-bit
        // words.
        QByteArray noise(300, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        // The number in the id is the place in the queue. The order check later cuts it out of the
        // row id again.
        const QString id = QStringLiteral("nap-%1").arg(i);
        await(outbox.enqueue(QStringLiteral("sleep_entry"), QStringLiteral("insert"), id,
                             Json{{"id", id.toStdString()}, {"notes", noise.toHex().toStdString()}}));
    }
    await(db->close());
}

// The outbox's leaf pages in key order, with how many rows each holds.
std::vector<std::pair<qint64, int>> outboxLeaves(const QString &path) {
    testing::RawDb f(path);
    std::vector<std::pair<qint64, int>> out;
    // SQLite's dbstat table has a row for each page of a b-tree, and its path sorts leaves in key
    // order. Indexes appear under their own names, so the cells counted here are rows of the table
    // itself. This needs an SQLite built with dbstat and a file that is still sound.
    for (const auto &r : f.rows(QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = 'pending_operations' "
                                               "AND pagetype = 'leaf' ORDER BY path")))
        out.emplace_back(r.at(0).toLongLong(), r.at(1).toInt());
    return out;
}

// Overwrites `count` bytes of page `page` (1-based) from its start with random bytes.
void scribble(const QString &path, qint64 page, int count, quint32 seed) {
    int pageSize = 4096;
    {
        testing::RawDb f(path);
        pageSize = f.scalar("PRAGMA page_size").toInt();
    }
    QByteArray noise(count, Qt::Uninitialized);
    // The seed fixes the noise, so a failing run can be repeated with the same bytes.
    QRandomGenerator random(seed);
    for (char &c : noise)
        c = char(random.bounded(256));
    // ReadWrite does not truncate: the bytes of the page after `count`, and the other pages, stay
    // as they were.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek((page - 1) * pageSize);
    file.write(noise);
}

// The page number is read from the schema table through SQLite, so this has to run before the file
// is damaged. The result can be handed to damagePages as its 1-based page.
qint64 rootPageOf(const QString &path, const QString &table) {
    testing::RawDb f(path);
    return f.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table)).toLongLong();
}

} // namespace

// Each salvage test closes a store, damages chosen pages from outside and opens it again through
// AppDatabase. The outcome is then read in up to three places: the rows in the fresh queue, the
// salvage report or its providers, and the banner built from those numbers.
class TestDamagedQueue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QT_LOGGING_RULES", "kestrin.*.warning=false"); }

    void queuedWritesOfADamagedFileAreQueuedAgain() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kestrin.sqlite"));
        writeFileWithQueue(path);
        damagePages(path, 0, 8); // cached rows and indexes; the queue's page is sound

        AppDatabase::Options options;
        options.filePath = path;
        auto db = std::make_shared<AppDatabase>(options);
        const auto &ops = db->pendingOperations();
        // This first statement opens the file and so triggers the salvage. The report is read only
        // after it.
        const auto queued = await(db->select(ops, {.orderBy = {ops.id.asc()}}));
        QCOMPARE(queued.size(), size_t(2));
        QCOMPARE(queued[0].entity, QStringLiteral("sleep_entry"));
        QCOMPARE(queued[0].rowId, QStringLiteral("nap-1"));
        QCOMPARE(queued[1].entity, QStringLiteral("incident"));
        // The payload is parsed before it is compared, so spacing in the stored text does not
        // matter.
        QVERIFY(Json::parse(queued[1].payloadJson->toStdString()) ==
                (Json{{"id", "inc-1"}, {"description", "Bumped a knee"}}));
        for (const auto &op : queued) {
            QCOMPARE(op.userId, std::optional<QString>(kOwner));
            // Nothing was ever sent in this test, so the salvage must not leave a write looking as
            // if it had been tried.
            QCOMPARE(op.attemptCount, qint64(0));
        }
        const auto report = db->salvageReport();
        QVERIFY(report);
        // Both writes came over and nothing was lost, although cached rows on the damaged pages
        // were: the report is about the queue alone.
        QCOMPARE(report->recovered, 2);
        QVERIFY(!report->lostAny());
        QVERIFY(QFile::exists(report->movedTo));
        await(db->close());
    }

    // The queue's own page is gone: the banner tells that queued changes were lost.
    void aQueueThatCannotBeReadIsReported() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kestrin.sqlite"));
        writeFileWithQueue(path);
        // The two short rows fit on the table's root page, so overwriting that single page takes
        // the whole queue. The page number is looked up before the damage is done.
        damagePages(path, rootPageOf(path, QStringLiteral("pending_operations")));

        AppDatabase::Options options;
        options.filePath = path;
        auto db = std::make_shared<AppDatabase>(options);
        // The override makes the providers use the same database object as the test, so the
        // opening they cause is the one checked below.
        ProviderContainer container({appDatabaseProvider.overrideWithValue(db)});
        const int unreadable = await(container.future(unreadableQueuedChangesProvider));
        // Any value but 0 means a loss: a positive count when the rows are known, -1 when their
        // number is not.
        QVERIFY(unreadable != 0);
        QCOMPARE(await(db->count(db->pendingOperations())), qint64(0));
        const SyncBannerState banner = syncBannerState(0, true, 0, {}, 0, unreadable);
        QVERIFY(banner.visible);
        QVERIFY(banner.dismissable);
        QVERIFY(banner.message.contains(QStringLiteral("damaged")));
        await(db->close());
    }

    // A damaged page in the middle of the queue costs the rows on it, not
    // those after it; the report counts both.
    void rowsPastADamagedPageAreKept_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("withIndexes");
        QTest::newRow("a page of random bytes") << 4096 << true;
        QTest::newRow("12 bytes over a page's header") << 12 << true;
        // Without the indexes nothing names the rows of the damaged page: what
        // follows it is still read, and the loss is reported as unknown.
        QTest::newRow("a page of random bytes, no indexes") << 4096 << false;
    }
    // One leaf from the middle of a 100-row queue is damaged, and the rows on both sides of it
    // must survive. With 12 bytes, only the 8-byte leaf header and the first two cell pointers are
    // hit, while the row contents further down the page stay in place.
    void rowsPastADamagedPageAreKept() {
        QFETCH(int, bytes);
        QFETCH(bool, withIndexes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kestrin.sqlite"));
        writeFileWithLongQueue(path);
        if (!withIndexes) {
            testing::RawDb f(path);
            // The indexes hold entries for the queue's rows on pages of their own. Dropping them
            // leaves the table as the only source, which is the case where the loss cannot be
            // counted.
            for (const char *index : {"pending_operations_head", "pending_operations_row", "pending_operations_log"})
                f.exec(QStringLiteral("DROP INDEX \"%1\"").arg(QLatin1String(index)));
        }
        // The leaves are measured before the damage, since afterwards the row count of the chosen
        // page could not be read.
        const auto leaves = outboxLeaves(path);
        // With five leaves the middle one is index 5 / 2 = 2, which leaves two before it and two
        // after it.
        QVERIFY2(leaves.size() >= 5, "the queue spans too few pages");
        const auto [page, onPage] = leaves.at(leaves.size() / 2);
        scribble(path, page, bytes, 7);

        AppDatabase::Options options;
        options.filePath = path;
        auto db = std::make_shared<AppDatabase>(options);
        ProviderContainer container({appDatabaseProvider.overrideWithValue(db)});
        const int unreadable = await(container.future(unreadableQueuedChangesProvider));
        const int kept = await(container.future(salvagedQueuedChangesProvider));
        // If the page held 6 rows, 94 must be kept. The lost count is then 6 with indexes and -1
        // without them.
        QCOMPARE(kept, kQueued - onPage);
        QCOMPARE(unreadable, withIndexes ? onPage : -1);

        // Kept in their order, the last one too.
        const auto &ops = db->pendingOperations();
        const auto queued = await(db->select(ops, {.orderBy = {ops.id.asc()}}));
        QCOMPARE(int(queued.size()), kept);
        QCOMPARE(queued.front().rowId, QStringLiteral("nap-1"));
        // The last row lies behind the damaged page, so its presence shows that reading went on
        // past the gap.
        QCOMPARE(queued.back().rowId, QStringLiteral("nap-%1").arg(kQueued));
        int previous = 0;
        for (const auto &op : queued) {
            const int n = op.rowId.mid(4).toInt();
            // The comparison is strict but allows jumps: the numbers missing from the damaged page
            // are fine, while a duplicate or a swapped pair fails.
            QVERIFY(n > previous);
            previous = n;
            QCOMPARE(op.userId, std::optional<QString>(kOwner));
        }

        // The banner says how many were kept and how many were lost.
        const SyncBannerState banner = syncBannerState(kept, true, 0, {}, 0, unreadable, kept);
        // With `kept` passed as the first argument too, the text is looked for in the notice. The
        // table test below passes 0 there and finds the same kind of text in the message.
        QVERIFY(banner.notice.contains(QString::number(kept)));
        if (withIndexes)
            QVERIFY(banner.notice.contains(QString::number(onPage)));
        await(db->close());
    }

    // An `unreadable` of -1 stands for a loss of unknown size. When there is both a loss and a
    // wait for an owner, the loss takes the message and the wait moves to the notice. Counts of 1
    // have rows of their own because their wording differs from the plural.
    void theBannerCountsWhatWasNotRead_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("unreadable");
        QTest::addColumn<int>("awaitingOwner");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notice");
        QTest::newRow("two unread") << "en" << 2 << 0 << 0
                                    << "2 queued changes could not be read from the damaged local store" << "";
        QTest::newRow("an unknown number") << "en" << -1 << 0 << 0
                                           << "Changes still queued in the damaged local store could not be read"
                                           << "";
        QTest::newRow("waiting for their owner") << "en" << 0 << 3 << 0
                                                 << "3 changes wait for the person who made them to sign in" << "";
        QTest::newRow("both") << "en" << 1 << 1 << 0 << "1 queued change could not be read from the damaged local store"
                              << "1 change waits for the person who made it to sign in";
        QTest::newRow("af, waiting for their owner")
            << "af" << 0 << 2 << 0 << "2 veranderinge wag totdat die persoon wat dit gemaak het, inteken" << "";
        QTest::newRow("af, two unread")
            << "af" << 2 << 0 << 0 << "2 veranderinge in wagry kon nie uit die beskadigde plaaslike stoor gelees word nie"
            << "";
        QTest::newRow("kept and lost") << "en" << 8 << 0 << 92
                                       << "92 queued changes kept from the damaged local store, 8 lost" << "";
        QTest::newRow("one kept, one lost") << "en" << 1 << 0 << 1
                                            << "1 queued change kept from the damaged local store, 1 lost" << "";
        QTest::newRow("kept, an unknown number lost")
            << "en" << -1 << 0 << 17
            << "17 queued changes kept from the damaged local store; others could not be read" << "";
        QTest::newRow("af, kept and lost")
            << "af" << 8 << 0 << 92
            << "92 veranderinge in wagry is uit die beskadigde plaaslike stoor behou, 8 is verlore" << "";
        QTest::newRow("af, one kept, one lost")
            << "af" << 1 << 0 << 1
            << "1 verandering in wagry is uit die beskadigde plaaslike stoor behou, 1 is verlore" << "";
        QTest::newRow("af, kept, an unknown number lost")
            << "af" << -1 << 0 << 17
            << "17 veranderinge in wagry is uit die beskadigde plaaslike stoor behou; ander kon nie gelees word nie"
            << "";
    }
    void theBannerCountsWhatWasNotRead() {
        QFETCH(QString, locale);
        QFETCH(int, unreadable);
        QFETCH(int, awaitingOwner);
        std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(locale);
        // syncBannerState is given no locale, so its language comes from the translator installed
        // on the application. A locale may come without a translator, hence the check.
        if (l10n->translator())
            QCoreApplication::installTranslator(l10n->translator());
        QFETCH(int, kept);
        const SyncBannerState s = syncBannerState(0, true, 0, {}, awaitingOwner, unreadable, kept);
        // The translator is removed before the checks, because a failing check returns at once and
        // would leave it installed for the next row.
        if (l10n->translator())
            QCoreApplication::removeTranslator(l10n->translator());
        QVERIFY(s.visible);
        QTEST(s.message, "message");
        QTEST(s.notice, "notice");
        // Only a loss can be dismissed. The rows that merely wait for an owner, with `unreadable`
        // at 0, expect a banner that cannot be.
        QCOMPARE(s.dismissable, unreadable != 0);
    }
};

QTEST_GUILESS_MAIN(TestDamagedQueue)
#include "tst_damaged_queue.moc"
