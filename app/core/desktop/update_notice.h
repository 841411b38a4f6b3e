#pragma once

#include "platform/auto_updater.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <memory>

namespace kestrin {

// What the auto-updater has to tell the user: a newer version (with its
// release notes), or, after a check the user asked for, that this version is
// the newest or that the check failed. The window shows it as a dialog.
class UpdateNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool hasReleaseNotes READ hasReleaseNotes NOTIFY changed)

public:
    // Follows the updater of the current platform registry (none: stays closed).
    explicit UpdateNotice(QObject *parent = nullptr);
    // Follows `updater`.
    explicit UpdateNotice(std::shared_ptr<AutoUpdater> updater, QObject *parent = nullptr);

    bool isOpen() const { return m_open; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    bool hasReleaseNotes() const { return m_releaseNotes.isValid(); }
    QUrl releaseNotes() const { return m_releaseNotes; }

    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void openReleaseNotes();

signals:
    void changed();

private:
    void follow(std::shared_ptr<AutoUpdater> updater);
    void show(const QString &title, const QString &message, const QUrl &notes = {});

    std::shared_ptr<AutoUpdater> m_updater;
    bool m_open = false;
    QString m_title;
    QString m_message;
    QUrl m_releaseNotes;
};

} // namespace kestrin
