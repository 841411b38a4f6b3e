#pragma once

// Where the backend client keeps its secrets (the session and the PKCE
// verifier): the platform's secret store, or, where none answers, an
// owner-only file in the app's data directory.

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrin {

// Thrown by a store that cannot work at all on this machine (no secret
// service); a missing entry is not an error.
class SecretStoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The value under key, or nothing when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Each answers whether the store saved the change.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
    // Why this store cannot work on this machine, where that is known without
    // asking it (no secret service to ask); nothing where it may work.
    virtual std::optional<QString> knownUnavailable() const { return std::nullopt; }
};

// Kept in memory only (tests, and clients that must not persist).
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    // Synchronous access for tests.
    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value) { m_values.insert(key, value); }
    int size() const { return int(m_values.size()); }

private:
    QHash<QString, QString> m_values;
};

// One JSON file readable and writable only by the user (mode 0600), replaced
// atomically on every change.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(QString filePath);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    const QString &filePath() const { return m_path; }

private:
    QHash<QString, QString> load() const;
    bool save(const QHash<QString, QString> &values) const;
    QString m_path;
};

// Whether this desktop session surely has no message bus, so that no system
// secret store can answer: the bus address names only socket files that do
// not exist, or no address is set and there is neither the per-user bus
// socket in `runtimeDir` nor a display to start a bus on. Anything else (an
// abstract socket, a TCP address, a socket that exists) may have a bus.
bool sessionBusSurelyAbsent(const QString &address, const QString &runtimeDir, bool hasDisplay,
                            const std::function<bool(const QString &)> &socketExists);
// The same for this process's environment.
bool sessionBusSurelyAbsent();

// The platform's secret store through qtkeychain, one entry per key under the
// given service name. Throws SecretStoreUnavailable when no store answers;
// where the session surely has no message bus it says so without asking
// (asking would load the secret service's libraries only to fail).
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    // "the session has no message bus" where it surely has none.
    std::optional<QString> knownUnavailable() const override;

private:
    QString m_service;
};

// Uses `primary` until it proves unavailable (or says at once that it is),
// then `fallback` for the rest of the process, and says so once in the log.
class FallbackSecretStore : public SecretStore {
public:
    FallbackSecretStore(std::shared_ptr<SecretStore> primary, std::shared_ptr<FileSecretStore> fallback);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    bool usingFallback() const { return m_useFallback; }

private:
    bool primaryMayWork();
    void switchToFallback(const char *reason);
    std::shared_ptr<SecretStore> m_primary;
    std::shared_ptr<FileSecretStore> m_fallback;
    bool m_useFallback = false;
};

// The store of a desktop installation: the platform's secret store, falling
// back to `<dataDirectory>/secrets.json`.
std::shared_ptr<SecretStore> makeDefaultSecretStore(const QString &dataDirectory);

} // namespace kestrin
