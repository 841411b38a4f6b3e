#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

namespace kestrin {

// A newer version offered by the update feed.
struct UpdateInfo {
    QString version;        // machine version, compared with ours
    QString displayVersion; // what the user reads
    QUrl releaseNotes;
    bool operator==(const UpdateInfo &) const = default;
};

// Checks an appcast feed for newer versions. On this platform it only tells
// the user that an update exists; it downloads and runs nothing.
class AutoUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kInterfaceId = "kestrin.AutoUpdater";
    using QObject::QObject;

    // Each throws when the updater cannot accept the call.
    virtual QCoro::Task<void> setFeedUrl(const QString &url) = 0;
    virtual QCoro::Task<void> setScheduledCheckInterval(int seconds) = 0;
    // Starts a check and completes once it is under way; its outcome comes as
    // a signal. In the background a check reports only a found update; in the
    // foreground it also reports "up to date" and failures.
    virtual QCoro::Task<void> checkForUpdates(bool inBackground) = 0;

signals:
    void updateAvailable(const kestrin::UpdateInfo &info, bool inBackground);
    void upToDate();
    void checkFailed(const QString &message);
};

} // namespace kestrin
