/*
 * Turns the updater's three signals into one notice that QML reads. follow connects the signals,
 * and their handlers go through show, which overwrites the notice before it; dismiss and
 * openReleaseNotes close it. The properties share the changed signal, so it is emitted only after
 * the fields are set.
 */
#include "update_notice.h"

#include "platform/platform_registry.h"
#include "platform/platform_services.h"
#include "state/async.h"

#include <QCoreApplication>

namespace kestrin {

UpdateNotice::UpdateNotice(QObject *parent) : QObject(parent) {
    if (PlatformRegistry *platform = PlatformRegistry::current())
        follow(platform->get<AutoUpdater>());
}

UpdateNotice::UpdateNotice(std::shared_ptr<AutoUpdater> updater, QObject *parent) : QObject(parent) {
    follow(std::move(updater));
}

void UpdateNotice::follow(std::shared_ptr<AutoUpdater> updater) {
    // The shared pointer keeps the updater alive while this notice is connected to it.
    m_updater = std::move(updater);
    if (!m_updater)
        return;
    connect(m_updater.get(), &AutoUpdater::updateAvailable, this, [this](const UpdateInfo &info, bool) {
        show(tr("Update available"),
             tr("Kestrin Staff %1 is available. You have version %2.")
                 .arg(info.displayVersion, QCoreApplication::applicationVersion()),
             info.releaseNotes);
    });
    connect(m_updater.get(), &AutoUpdater::upToDate, this, [this] {
        // Without notes, show stores an empty URL, so hasReleaseNotes turns false even after a
        // notice that had them.
        show(tr("You're up to date"),
             tr("Kestrin Staff %1 is the newest version.").arg(QCoreApplication::applicationVersion()));
    });
    connect(m_updater.get(), &AutoUpdater::checkFailed, this, [this](const QString &) {
        show(tr("Update check failed"), tr("The update server could not be reached. Try again later."));
    });
}

void UpdateNotice::show(const QString &title, const QString &message, const QUrl &notes) {
    m_title = title;
    m_message = message;
    m_releaseNotes = notes;
    m_open = true;
    emit changed();
}

void UpdateNotice::dismiss() {
    if (!m_open)
        return;
    m_open = false;
    emit changed();
}

void UpdateNotice::openReleaseNotes() {
    PlatformRegistry *platform = PlatformRegistry::current();
    auto launcher = platform ? platform->get<UrlLauncher>() : nullptr;
    if (launcher && m_releaseNotes.isValid())
        fireAndForget(launcher->launch(m_releaseNotes));
    // Closes the notice even when there is no launcher or no valid link; the launch is not
    // awaited.
    dismiss();
}

} // namespace kestrin

#include "moc_update_notice.cpp"
