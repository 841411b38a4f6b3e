// Every reader of JSON text that came from outside the program (a settings
// column that arrived as text, the local store's cached rows and queued
// writes, the preference and secret files) refuses a text nested 300,000
// deep the way it refuses text that is not JSON, and still reads a real one.
// Such a text must never reach a copy or print of the value (the stack would
// overflow).

#include "core/backend/secret_store.h"
#include "core/db/entity_cache_service.h"
#include "core/db/stored_json.h"
#include "core/sync/outbox_service.h"
#include "core/sync/sync_worker.h"
#include "features/admin/school_settings_view_model.h"
#include "features/school/school_modules.h"
#include "providers/shared_preferences.h"

#include "db_test_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using Json = nlohmann::ordered_json;
using testing::await;

namespace {

constexpr int kDeep = 300000;

// {"k":{"k":…"v"…}} nested `depth` objects deep.
QByteArray nestedObjects(int depth) {
    QByteArray text;
    text.reserve(depth * 6 + 4);
    for (int i = 0; i < depth; ++i)
        text += "{\"k\":";
    text += "\"v\"";
    text += QByteArray(depth, '}');
    return text;
}

QByteArray nestedArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// A queued write as the outbox keeps it, with `payload` as its stored text.
kestrin::PendingOperationsCompanion queued(const QString &entity, const QByteArray &payload) {
    kestrin::PendingOperationsCompanion rest;
    rest.payloadJson = QString::fromUtf8(payload);
    return kestrin::PendingOperationsCompanion::insert(entity, QStringLiteral("insert"), QStringLiteral("row-1"), rest);
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestDeepJsonTexts : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_counter = 0;

    std::shared_ptr<AppDatabase> freshDatabase() {
        AppDatabase::Options o;
        o.filePath = m_dir.filePath(QStringLiteral("store_%1.sqlite").arg(++m_counter));
        return std::make_shared<AppDatabase>(o);
    }

    // Whether each reader read the text (true) or refused it (false).

    bool schoolSettingsRead(const QByteArray &text) {
        // A settings text that reads gives Tuesday only; anything refused
        // gives the default days.
        const Json row = {{"id", "s-1"}, {"settings", text.toStdString()}};
        return operatingDaysOfRow(row) == QSet<int>{2};
    }

    bool storedObjectRead(const QByteArray &text) {
        const auto parsed = objectFromText(QString::fromUtf8(text));
        if (parsed)
            (void)Json(*parsed).dump(); // a value answered must copy and print
        return parsed.has_value();
    }

    bool entityCacheRead(const QByteArray &text) {
        auto db = freshDatabase();
        EntityCacheService cache(db);
        EntityCacheCompanion row;
        row.entityType = QStringLiteral("schools");
        row.rowId = QStringLiteral("s-1");
        row.payloadJson = QString::fromUtf8(text);
        await(db->insert(db->entityCache(), row));
        const auto one = await(cache.get(QStringLiteral("schools"), QStringLiteral("s-1")));
        const auto all = await(cache.list(QStringLiteral("schools")));
        if (one)
            (void)Json(*one).dump();
        await(db->close());
        return one.has_value() && all.size() == 1;
    }

    bool queuedWriteRead(const QByteArray &text) {
        // An entity nothing replays: a payload that reads is dispatched (and
        // refused for its entity); one that does not read is refused for it.
        auto db = freshDatabase();
        auto outbox = std::make_shared<OutboxService>(db);
        auto worker = std::make_shared<SyncWorker>(db, outbox, nullptr, nullptr);
        await(db->insert(db->pendingOperations(), queued(QStringLiteral("no_such_entity"), text)));
        await(worker->drain());
        const auto ops = await(db->select(db->pendingOperations()));
        await(db->close());
        if (ops.size() != 1 || ops.front().attemptCount != 1 || !ops.front().lastError)
            return false;
        return *ops.front().lastError == QLatin1String("dispatch returned false");
    }

    bool preferencesRead(const QByteArray &text) {
        const QString path = m_dir.filePath(QStringLiteral("prefs_%1.json").arg(++m_counter));
        writeFile(path, "{\"kestrin_locale\":\"af\",\"deep\":" + text + "}");
        const auto store = FilePreferencesStore::open(path);
        return store->getString(QStringLiteral("kestrin_locale")) == QStringLiteral("af");
    }

    bool secretsRead(const QByteArray &text) {
        const QString path = m_dir.filePath(QStringLiteral("secrets_%1.json").arg(++m_counter));
        writeFile(path, "{\"session\":\"s\",\"deep\":" + text + "}");
        FileSecretStore store(path);
        return await(store.read(QStringLiteral("session"))) == QStringLiteral("s");
    }

    bool readBy(const QString &reader, const QByteArray &text) {
        if (reader == QLatin1String("school settings"))
            return schoolSettingsRead(text);
        if (reader == QLatin1String("stored object"))
            return storedObjectRead(text);
        if (reader == QLatin1String("entity cache"))
            return entityCacheRead(text);
        if (reader == QLatin1String("queued write"))
            return queuedWriteRead(text);
        if (reader == QLatin1String("preferences file"))
            return preferencesRead(text);
        if (reader == QLatin1String("secrets file"))
            return secretsRead(text);
        qFatal("unknown reader");
    }

private slots:
    void deepTextIsRefused_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        const QByteArray real = R"({"operating_days":[2],"modules":{"messages":true,"photos":false}})";
        for (const char *reader : {"school settings", "stored object", "entity cache", "queued write",
                                   "preferences file", "secrets file"}) {
            QTest::addRow("%s: a real text", reader) << QString::fromLatin1(reader) << real << true;
            QTest::addRow("%s: objects 300,000 deep", reader)
                << QString::fromLatin1(reader) << nestedObjects(kDeep) << false;
            QTest::addRow("%s: arrays 300,000 deep", reader)
                << QString::fromLatin1(reader) << nestedArrays(kDeep) << false;
        }
    }
    void deepTextIsRefused() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        QCOMPARE(readBy(reader, text), read);
    }

    // What the deep text turns into where it is refused.
    void refusedTextsFallBack() {
        // School settings: the defaults, Monday to Friday.
        const Json row = {{"settings", nestedObjects(kDeep).toStdString()}};
        QCOMPARE(operatingDaysOfRow(row), SchoolModules::defaults().operatingDays);

        // A queued write: refused with the reason kept, counted as an attempt.
        auto db = freshDatabase();
        auto outbox = std::make_shared<OutboxService>(db);
        auto worker = std::make_shared<SyncWorker>(db, outbox, nullptr, nullptr);
        await(db->insert(db->pendingOperations(), queued(QStringLiteral("incident"), nestedObjects(kDeep))));
        await(worker->drain());
        const auto ops = await(db->select(db->pendingOperations()));
        QCOMPARE(ops.size(), size_t(1));
        QCOMPARE(ops.front().attemptCount, 1);
        QVERIFY2(ops.front().lastError && ops.front().lastError->contains(QLatin1String("nested deeper")),
                 qPrintable(ops.front().lastError.value_or(QString())));
        await(db->close());
    }
};

QTEST_GUILESS_MAIN(TestDeepJsonTexts)
#include "tst_deep_json_texts.moc"
