#include "host_plugins.h"

#include "appcast.h"
#include "platform/auto_updater.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace kestrin {
namespace {

constexpr qint64 kMaxFeedBytes = 1 << 20;

// Reads the appcast over https, compares the newest item's version with the
// running one and reports what it found. Downloads and runs nothing.
class AppcastUpdater : public AutoUpdater {
public:
    AppcastUpdater() {
        m_timer.setTimerType(Qt::VeryCoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { startBackgroundCheck(); });
    }

    QCoro::Task<void> setFeedUrl(const QString &text) override {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            throw std::runtime_error("the update feed address is not valid: " + text.toStdString());
        const bool loopback = QHostAddress(url.host()).isLoopback() || url.host() == QLatin1String("localhost");
        if (url.scheme() != QLatin1String("https") && !(url.scheme() == QLatin1String("http") && loopback))
            throw std::runtime_error("the update feed must be an https address: " + text.toStdString());
        m_feed = url;
        co_return;
    }

    QCoro::Task<void> setScheduledCheckInterval(int seconds) override {
        if (seconds <= 0)
            throw std::runtime_error("the update check interval must be positive");
        m_timer.start(std::chrono::seconds(seconds));
        co_return;
    }

    // Starts a check and completes once the request is on its way; what the
    // check finds is reported by the signals.
    QCoro::Task<void> checkForUpdates(bool inBackground) override {
        startCheck(inBackground);
        co_return;
    }

private:
    void startBackgroundCheck() {
        try {
            startCheck(true);
        } catch (const std::exception &) {
            // The schedule only runs once a feed is set.
        }
    }

    void startCheck(bool inBackground) {
        if (!m_feed.isValid())
            throw std::runtime_error("no update feed is set");
        QNetworkRequest request(m_feed);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(30000);
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QStringLiteral("Kestrin Staff/%1").arg(QCoreApplication::applicationVersion()));
        QNetworkReply *reply = m_network.get(request);
        reply->setReadBufferSize(kMaxFeedBytes);
        connect(reply, &QNetworkReply::finished, this, [this, reply, inBackground] {
            reply->deleteLater();
            finishCheck(reply, inBackground);
        });
    }

    void finishCheck(QNetworkReply *reply, bool inBackground) {
        QString failure;
        std::optional<UpdateInfo> newest;
        if (reply->error() != QNetworkReply::NoError) {
            failure = reply->errorString();
        } else {
            try {
                newest = newestAppcastItem(reply->read(kMaxFeedBytes));
            } catch (const std::exception &e) {
                failure = QString::fromStdString(e.what());
            }
        }
        if (!failure.isEmpty()) {
            // An unreachable server is the updater's own affair: a background
            // check stays silent, a check the user asked for says so.
            if (!inBackground)
                emit checkFailed(failure);
            return;
        }
        if (newest && compareVersions(newest->version, QCoreApplication::applicationVersion()) > 0)
            emit updateAvailable(*newest, inBackground);
        else if (!inBackground)
            emit upToDate();
    }

    QNetworkAccessManager m_network;
    QTimer m_timer;
    QUrl m_feed;
};

} // namespace

void AutoUpdaterPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<AutoUpdater>(std::make_shared<AppcastUpdater>());
}

} // namespace kestrin
