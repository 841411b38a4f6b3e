/*
 * Stores secrets by key in one of several places behind the same coroutine interface: in memory,
 * in an owner-only JSON file, or in the system keychain. The default store tries the keychain
 * first and moves to the file once the keychain proves unusable. That move depends on two signals:
 * knownUnavailable(), which is asked before a call, and the SecretStoreUnavailable exception,
 * which a keychain call throws. A plain false or an empty optional is an ordinary answer and does
 * not cause a switch.
 */
#include "secret_store.h"

#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

#include <qt6keychain/keychain.h>

namespace kestrin {

// --- memory -----------------------------------------------------------------

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
    co_return value(key);
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString value) {
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecretStore::remove(QString key) {
    // Removing a key that is not there also counts as success.
    m_values.remove(key);
    co_return true;
}

std::optional<QString> MemorySecretStore::value(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

// --- file -------------------------------------------------------------------

FileSecretStore::FileSecretStore(QString filePath) : m_path(std::move(filePath)) {}

QHash<QString, QString> FileSecretStore::load() const {
    QHash<QString, QString> values;
    QFile file(m_path);
    if (!file.exists())
        return values;
    // A file left readable by others (copied, restored from a backup, made
    // by an older version) is made the owner's alone before it is used.
    constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any group or other permission bit triggers the change, so a file with mode 0644 becomes 0600
    // before its content is read.
    if (file.permissions() & kOthers)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    // Malformed JSON, or JSON whose top level is not an object, gives an empty object here and so
    // no values. Entries that are not strings are skipped below.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it->isString())
            values.insert(it.key(), it->toString());
    return values;
}

bool FileSecretStore::save(const QHash<QString, QString> &values) const {
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), it.value());
    // QSaveFile writes to a temporary file and puts it in place on commit(), so an interrupted
    // save leaves the previous file whole. Returning early discards the temporary file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner-only before any secret is written to the temporary file.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // commit() also fails if the write before it failed, so this one result covers both.
    return file.commit();
}

QCoro::Task<std::optional<QString>> FileSecretStore::read(QString key) {
    const auto values = load();
    auto it = values.constFind(key);
    if (it == values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<bool> FileSecretStore::write(QString key, QString value) {
    // The file holds all keys together, so changing one means loading and rewriting the whole set.
    // Nothing is awaited between load and save, so coroutines on the same thread cannot interleave
    // here.
    auto values = load();
    values.insert(key, value);
    co_return save(values);
}

QCoro::Task<bool> FileSecretStore::remove(QString key) {
    auto values = load();
    // With no such key and no file there is nothing to remove, and returning here avoids creating
    // an empty file.
    if (!values.remove(key) && !QFile::exists(m_path))
        co_return true;
    co_return save(values);
}

// --- keychain ---------------------------------------------------------------

bool sessionBusSurelyAbsent(const QString &address, const QString &runtimeDir, bool hasDisplay,
                            const std::function<bool(const QString &)> &socketExists) {
    // Returns true only when no bus can be reached; any doubt gives false, so the keychain is
    // still tried. Without an address, the usual socket in the runtime directory is checked first,
    // and a display also counts as a chance, since D-Bus can start a bus through X11.
    if (address.trimmed().isEmpty()) {
        if (!runtimeDir.isEmpty() && socketExists(runtimeDir + QStringLiteral("/bus")))
            return false;
        return !hasDisplay;
    }
    // "unix:path=/run/user/1000/bus;unix:abstract=…": each entry a transport
    // and its comma-separated keys; any entry that may connect counts.
    for (const QString &entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Other transports, such as tcp, have no socket file whose absence would prove anything.
        if (!entry.startsWith(QLatin1String("unix:")))
            return false;
        QString path;
        for (const QString &pair : entry.mid(5).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // D-Bus addresses escape special characters, so %20 in the path has to become a space
            // before the file is looked up. A guid only identifies the server and is ignored.
            if (pair.startsWith(QLatin1String("path=")))
                path = QUrl::fromPercentEncoding(pair.mid(5).toUtf8());
            else if (!pair.startsWith(QLatin1String("guid=")))
                return false; // abstract, dir, tmpdir, runtime: not a file to look for
        }
        // An entry that names no path cannot be ruled out. With path=/run/user/1000/bus, the
        // answer depends on whether that socket exists.
        if (path.isEmpty() || socketExists(path))
            return false;
    }
    return true;
}

// Reads the environment on every call. A DISPLAY that is set but empty counts as no display.
bool sessionBusSurelyAbsent() {
    return sessionBusSurelyAbsent(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                  qEnvironmentVariable("XDG_RUNTIME_DIR"), !qEnvironmentVariableIsEmpty("DISPLAY"),
                                  [](const QString &path) { return QFileInfo::exists(path); });
}

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

// Gives the same answer as requireSessionBus() but as a value, so a caller can avoid the
// exception.
std::optional<QString> KeychainSecretStore::knownUnavailable() const {
    if (sessionBusSurelyAbsent())
        return QStringLiteral("the session has no message bus");
    return std::nullopt;
}

namespace {
void requireSessionBus() {
    if (sessionBusSurelyAbsent())
        throw SecretStoreUnavailable("the session has no message bus");
}

// Sorts errors for write() and remove(): these four mean that the keychain cannot be used and
// become an exception, while the rest are a failed operation and return false. Denied access
// belongs to the first group, so it also leads to the fallback.
bool backendMissing(QKeychain::Error error) {
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError || error == QKeychain::AccessDenied;
}
} // namespace

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
    requireSessionBus();
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    // The job must outlive its finished signal, because its error and text are read after the
    // wait. It is therefore deleted by hand with deleteLater(), once the results are copied.
    job->setAutoDelete(false);
    // Keeps the library from falling back to its own plain-text storage; the choice of fallback
    // stays with FallbackSecretStore.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const QKeychain::Error error = job->error();
    const QString text = job->textData();
    const QString reason = job->errorString();
    job->deleteLater();
    if (error == QKeychain::NoError)
        co_return text;
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    // Unlike write() and remove(), a read throws on every error except a missing entry, because an
    // empty optional would wrongly say that no secret is stored.
    throw SecretStoreUnavailable(reason.toStdString());
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value) {
    requireSessionBus();
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const QKeychain::Error error = job->error();
    const QString reason = job->errorString();
    job->deleteLater();
    if (error == QKeychain::NoError)
        co_return true;
    if (backendMissing(error))
        throw SecretStoreUnavailable(reason.toStdString());
    co_return false;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key) {
    requireSessionBus();
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const QKeychain::Error error = job->error();
    const QString reason = job->errorString();
    job->deleteLater();
    // A missing entry is already the wanted result, so it counts as removed.
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound)
        co_return true;
    if (backendMissing(error))
        throw SecretStoreUnavailable(reason.toStdString());
    co_return false;
}

// --- fallback ---------------------------------------------------------------

FallbackSecretStore::FallbackSecretStore(std::shared_ptr<SecretStore> primary, std::shared_ptr<FileSecretStore> fallback)
    : m_primary(std::move(primary)), m_fallback(std::move(fallback)) {}

// A primary that says it cannot work is not asked: the switch then costs no
// exception thrown through the coroutines that wait for the store.
bool FallbackSecretStore::primaryMayWork() {
    // After the switch the primary is not asked again.
    if (m_useFallback)
        return false;
    if (const std::optional<QString> reason = m_primary->knownUnavailable()) {
        switchToFallback(reason->toUtf8().constData());
        return false;
    }
    return true;
}

void FallbackSecretStore::switchToFallback(const char *reason) {
    if (m_useFallback)
        return;
    // The switch goes one way and is logged once; the early return above keeps calls that failed
    // at the same time from logging it again.
    m_useFallback = true;
    qDebug().noquote() << QStringLiteral("[SecretStore] no system secret store available (%1); keeping secrets in an "
                                         "owner-only file: %2")
                              .arg(QString::fromUtf8(reason), m_fallback->filePath());
}

QCoro::Task<std::optional<QString>> FallbackSecretStore::read(QString key) {
    if (primaryMayWork()) {
        // The reason is copied out because e.what() is valid only while the exception lives. The
        // fallback is called after the catch block, since C++ does not allow co_await inside a
        // handler.
        std::string failure;
        try {
            co_return co_await m_primary->read(key);
        } catch (const SecretStoreUnavailable &e) {
            failure = e.what();
        }
        switchToFallback(failure.c_str());
    }
    co_return co_await m_fallback->read(key);
}

QCoro::Task<bool> FallbackSecretStore::write(QString key, QString value) {
    if (primaryMayWork()) {
        std::string failure;
        try {
            // A false from the primary is returned as it is; only the exception sends the secret
            // to the file.
            co_return co_await m_primary->write(key, value);
        } catch (const SecretStoreUnavailable &e) {
            failure = e.what();
        }
        switchToFallback(failure.c_str());
    }
    co_return co_await m_fallback->write(key, value);
}

QCoro::Task<bool> FallbackSecretStore::remove(QString key) {
    if (primaryMayWork()) {
        std::string failure;
        try {
            // Removes the key only from the store in use, by the same steps as read() and write().
            co_return co_await m_primary->remove(key);
        } catch (const SecretStoreUnavailable &e) {
            failure = e.what();
        }
        switchToFallback(failure.c_str());
    }
    co_return co_await m_fallback->remove(key);
}

std::shared_ptr<SecretStore> makeDefaultSecretStore(const QString &dataDirectory) {
    // Creating the stores touches neither the keychain nor the file; the first read, write or
    // remove decides which one is used.
    return std::make_shared<FallbackSecretStore>(std::make_shared<KeychainSecretStore>(QStringLiteral("Kestrin Staff")),
                                                 std::make_shared<FileSecretStore>(dataDirectory +
                                                                                   QStringLiteral("/secrets.json")));
}

} // namespace kestrin
