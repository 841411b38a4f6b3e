/*
 * Keeps preferences in a hash and mirrors them to one JSON file. open() fills the hash once, and
 * the getters read nothing else. Each setter changes the hash, then save() serialises all of it on
 * the calling thread and queues the bytes on a single writer thread, so a later snapshot is
 * written after an earlier one.
 */
#include "shared_preferences.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrin {

const Provider<std::shared_ptr<SharedPreferences>> sharedPreferencesProvider(
    "sharedPreferencesProvider",
    [](Ref) -> std::shared_ptr<SharedPreferences> { throw UnimplementedError("sharedPreferencesProvider not overridden"); });

FilePreferencesStore::FilePreferencesStore(QString path) : m_path(std::move(path)), m_writer(new QThreadPool) {
    m_writer->setMaxThreadCount(1); // saves happen in call order
}

FilePreferencesStore::~FilePreferencesStore() {
    // Blocks until the queued snapshots have been dealt with, so closing the store does not drop a
    // pending save.
    m_writer->waitForDone();
}

std::shared_ptr<FilePreferencesStore> FilePreferencesStore::open(const QString &filePath) {
    std::shared_ptr<FilePreferencesStore> store(new FilePreferencesStore(filePath));
    QFile f(filePath);
    if (f.open(QIODevice::ReadOnly)) {
        // Malformed JSON, or a root that is not an object, gives an empty object and so an empty
        // store.
        const QJsonObject obj = QJsonDocument::fromJson(f.readAll()).object();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            // Values that are neither strings nor arrays are not loaded, so the next save() leaves
            // them out of the file.
            if (it->isString())
                store->m_values.insert(it.key(), it->toString());
            else if (it->isArray()) {
                QStringList list;
                for (const auto &v : it->toArray())
                    list << v.toString();
                store->m_values.insert(it.key(), list);
            }
        }
    }
    return store;
}

std::optional<QString> FilePreferencesStore::getString(const QString &key) const {
    auto it = m_values.constFind(key);
    // A list under this key answers nullopt instead of being converted, although containsKey() is
    // true for it.
    if (it == m_values.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<QStringList> FilePreferencesStore::getStringList(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::QStringList)
        return std::nullopt;
    return it->toStringList();
}

bool FilePreferencesStore::containsKey(const QString &key) const { return m_values.contains(key); }

QCoro::Task<bool> FilePreferencesStore::setString(const QString &key, const QString &value) {
    m_values.insert(key, value);
    return save();
}

QCoro::Task<bool> FilePreferencesStore::setStringList(const QString &key, const QStringList &value) {
    m_values.insert(key, value);
    return save();
}

QCoro::Task<bool> FilePreferencesStore::remove(const QString &key) {
    m_values.remove(key);
    return save();
}

static bool writeSnapshot(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Writes go to a temporary file that commit() renames over the target, so an early return
    // leaves the previous file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

QCoro::Task<bool> FilePreferencesStore::save() {
    QJsonObject obj;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (it->typeId() == QMetaType::QStringList)
            obj.insert(it.key(), QJsonArray::fromStringList(it->toStringList()));
        else
            obj.insert(it.key(), it->toString());
    }
    const QByteArray bytes = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    const QString path = m_path;
    // The job captures copies of the path and bytes, not the store, so the writer thread does not
    // touch m_values while the caller goes on changing it.
    QFuture<bool> written = QtConcurrent::run(m_writer.get(), [path, bytes] { return writeSnapshot(path, bytes); });
    co_return co_await written;
}

} // namespace kestrin
