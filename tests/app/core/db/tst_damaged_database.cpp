// A local store that cannot be read (garbage, a truncated file, a folder in
// its place) is moved aside and a fresh one is made; the store and its folder
// are the user's alone.
#include "core/db/app_database.h"
#include "core/db/entity_cache_service.h"
#include "db_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include <sys/stat.h>

using namespace kestrin;
using testing::await;
using Json = nlohmann::ordered_json;

namespace {

// Only the permission bits are returned: a folder's st_mode of 040700 masked with 0777 gives 0700.
// A path that cannot be read gives -1, which equals no mode, so a missing file fails the
// comparison.
int modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// A database of the current version with enough rows to span many pages.
void writeSoundFile(const QString &path) {
    // The 400 rows hold 80,000 bytes of text alone, which keeps the file well above the 40,000
    // bytes the truncation case asks for. A test below also compares the row count with 400.
    AppDatabase::Options options;
    options.filePath = path;
    auto db = std::make_shared<AppDatabase>(options);
    EntityCacheService cache(db);
    std::vector<Json> rows;
    for (int i = 0; i < 400; ++i)
        rows.push_back(Json{{"id", QString("row-%1").arg(i).toStdString()}, {"text", std::string(200, 'x')}});
    await(cache.putMany(QStringLiteral("children"), rows, &EntityCacheService::idOfRow, QStringLiteral("school:s")));
    // The close is awaited so that the caller can damage or reopen the file with no connection
    // still writing to it.
    await(db->close());
}

// Folders are listed as well as files, because a folder found in the store's place keeps being a
// folder after the move. The answers are bare names, so callers join them with the directory
// again.
QStringList asideNames(const QString &dir) {
    return QDir(dir).entryList({QStringLiteral("kestrin.sqlite.damaged-*")}, QDir::Files | QDir::Dirs | QDir::Hidden);
}

} // namespace

// Each test works in a temporary directory of its own, so whatever the aside pattern finds there
// came from that test. The store is opened through the cache service, closed, and then judged from
// the file system.
class TestDamagedDatabase : public QObject {
    Q_OBJECT

private slots:
    void damagedFilesAreMovedAside_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("folder in its place") << "folder";
        QTest::newRow("zeroed header") << "zeroed";
    }
    void damagedFilesAreMovedAside() {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kestrin.sqlite"));
        if (damage == "folder") {
            // The subfolder makes the folder non-empty and serves as a marker: it is looked for
            // later inside the folder that was moved.
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else if (damage == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // These bytes do not begin with SQLite's header string, so the file is no database at
            // all. The QFile closes at the end of the block, before the store is opened.
            f.write(QByteArray(8192, '\x5a'));
        } else {
            writeSoundFile(path);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (damage == "truncated") {
                // A third of more than 40,000 bytes is over 13,000, so the file header survives
                // while pages it counts on are gone.
                QVERIFY(f.size() > 40000);
                QVERIFY(f.resize(f.size() / 3));
            } else {
                // SQLite's file header is the first 100 bytes. Only that is blanked; the file
                // keeps its length and its later pages.
                f.seek(0);
                f.write(QByteArray(100, '\0'));
            }
        }

        AppDatabase::Options options;
        options.filePath = path;
        auto db = std::make_shared<AppDatabase>(options);
        EntityCacheService cache(db);
        // The first statement opens a fresh file and works.
        QCOMPARE(await(cache.list(QStringLiteral("children"))).size(), size_t(0));
        // Writing and reading back shows that the new file takes data and does not merely answer
        // an empty list.
        await(cache.put(QStringLiteral("children"), QStringLiteral("c-1"), Json{{"id", "c-1"}}));
        QVERIFY(await(cache.get(QStringLiteral("children"), QStringLiteral("c-1"))).has_value());
        await(db->close());

        QVERIFY(QFileInfo(path).isFile());
        const QStringList aside = asideNames(dir.path());
        // Exactly one entry: several statements ran after the opening, and none of them moved
        // anything a second time.
        QCOMPARE(aside.size(), 1);
        // The name goes on with eight digits, a hyphen and six digits, as in
        // kestrin.sqlite.damaged-20260302-081500. The pattern has no end anchor, so a suffix may
        // follow.
        QVERIFY(aside[0].contains(QRegularExpression(QStringLiteral("^kestrin\\.sqlite\\.damaged-\\d{8}-\\d{6}"))));
        if (damage == "folder")
            QVERIFY(QFileInfo(dir.filePath(aside[0]) + QStringLiteral("/inside")).isDir());
        else
            QVERIFY(QFileInfo(dir.filePath(aside[0])).size() > 0); // kept for a look, not deleted
    }

    // The counterpart of the damage cases: opening a store that reads well must keep its 400 rows
    // and leave nothing aside.
    void aSoundFileStaysWhereItIs() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kestrin.sqlite"));
        writeSoundFile(path);
        AppDatabase::Options options;
        options.filePath = path;
        auto db = std::make_shared<AppDatabase>(options);
        EntityCacheService cache(db);
        QCOMPARE(await(cache.list(QStringLiteral("children"))).size(), size_t(400));
        await(db->close());
        QVERIFY(asideNames(dir.path()).isEmpty());
    }

    void fileAndFolderAreOwnerOnly() {
        QTemporaryDir root;
        // The parent is opened up to 0755, so the owner-only modes checked below cannot come from
        // a private parent folder.
        QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                               QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QString folder = root.filePath(QStringLiteral("data/kestrin"));
        AppDatabase::Options options;
        options.documentsDirectory = [folder] { return folder; };
        auto db = std::make_shared<AppDatabase>(options);
        EntityCacheService cache(db);
        await(cache.put(QStringLiteral("children"), QStringLiteral("c-1"), Json{{"id", "c-1"}}));
        await(db->close());
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(QDir(folder).filePath(AppDatabase::kFileName)), 0600);

        // An existing file and folder that others could read are tightened.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
        // The file is now 0604 and the folder 0705. The next opening has to bring both back to
        // 0600 and 0700.
        QFile::setPermissions(QDir(folder).filePath(AppDatabase::kFileName),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        auto again = std::make_shared<AppDatabase>(options);
        EntityCacheService cacheAgain(again);
        // This read makes the second instance open the store, and shows that tightening the modes
        // kept the row.
        QVERIFY(await(cacheAgain.get(QStringLiteral("children"), QStringLiteral("c-1"))).has_value());
        await(again->close());
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(QDir(folder).filePath(AppDatabase::kFileName)), 0600);
    }
};

QTEST_GUILESS_MAIN(TestDamagedDatabase)
#include "tst_damaged_database.moc"
