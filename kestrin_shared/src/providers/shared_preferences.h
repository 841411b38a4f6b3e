#pragma once

#include "state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QThreadPool;

namespace kestrin {

// The device's key-value store of strings and string lists. All values are
// loaded when the store is opened; reads are synchronous, writes change the
// value at once and complete when the store has saved it.
class SharedPreferences {
public:
    virtual ~SharedPreferences() = default;

    virtual std::optional<QString> getString(const QString &key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString &key) const = 0;
    virtual bool containsKey(const QString &key) const = 0;

    // Each answers whether the store saved the change.
    virtual QCoro::Task<bool> setString(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<bool> setStringList(const QString &key, const QStringList &value) = 0;
    virtual QCoro::Task<bool> remove(const QString &key) = 0;
};

// Preferences in one JSON file, replaced atomically on every write. Writes are
// saved one after another, in call order, off the UI thread.
class FilePreferencesStore : public SharedPreferences {
public:
    // Opens (loads) the file; a missing or unreadable file gives an empty store.
    static std::shared_ptr<FilePreferencesStore> open(const QString &filePath);
    ~FilePreferencesStore() override;

    std::optional<QString> getString(const QString &key) const override;
    std::optional<QStringList> getStringList(const QString &key) const override;
    bool containsKey(const QString &key) const override;
    QCoro::Task<bool> setString(const QString &key, const QString &value) override;
    QCoro::Task<bool> setStringList(const QString &key, const QStringList &value) override;
    QCoro::Task<bool> remove(const QString &key) override;

    QString filePath() const { return m_path; }

private:
    explicit FilePreferencesStore(QString path);
    QCoro::Task<bool> save();

    QString m_path;
    QHash<QString, QVariant> m_values;
    std::unique_ptr<QThreadPool> m_writer;
};

// The opened store. Start-up overrides it; read without the override it fails.
extern const Provider<std::shared_ptr<SharedPreferences>> sharedPreferencesProvider;

} // namespace kestrin
