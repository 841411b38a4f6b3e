// SQLite's temporary directory is process-wide: the first opening of the
// process sets it, later openings (after a new provider container, say) never
// ask again. A process of its own, so that nothing opened a database before.

#include "core/db/app_database.h"

#include "db_test_helpers.h"

#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include <atomic>

using namespace kestrin;

class TestDatabaseTemporaryDirectory : public QObject {
    Q_OBJECT

private slots:
    void askedOncePerProcess() {
        QTemporaryDir dir;
        std::atomic<int> asked = 0;
        const QString tempPath = dir.filePath(QStringLiteral("sqlite-tmp"));
        QVERIFY(QDir().mkpath(tempPath));
        auto options = [&](const QString &name) {
            AppDatabase::Options o;
            o.filePath = dir.filePath(name);
            o.temporaryDirectory = [&asked, tempPath]() -> std::optional<QString> {
                ++asked;
                return tempPath;
            };
            return o;
        };

        {
            AppDatabase db(options(QStringLiteral("first.sqlite")));
            QCOMPARE(asked.load(), 0); // not before the first statement
            QCOMPARE(testing::await(db.count(db.entityCache())), 0);
            QCOMPARE(asked.load(), 1);
            QCOMPARE(QString::fromUtf8(sqlite3_temp_directory), tempPath);
        }
        AppDatabase second(options(QStringLiteral("first.sqlite")));
        QCOMPARE(testing::await(second.count(second.entityCache())), 0);
        AppDatabase third(options(QStringLiteral("third.sqlite")));
        QCOMPARE(testing::await(third.count(third.entityCache())), 0);
        QCOMPARE(asked.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseTemporaryDirectory)
#include "tst_database_temporary_directory.moc"
