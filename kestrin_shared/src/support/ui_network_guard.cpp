/*
 * Keeps a QML engine off the network by giving it a factory whose managers refuse what is neither
 * qrc nor data. An allowed request goes on to the base class; a refused one is counted, logged and
 * answered by a reply that holds its error from the start and signals it later. The counter is
 * shared by every manager in the process.
 */
#include "ui_network_guard.h"

#include <QAtomicInt>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QTimer>

namespace kestrin {

Q_LOGGING_CATEGORY(lcUiNetwork, "kestrin.ui.network")

namespace {

// Atomic because a QML engine may use its managers from more than one thread.
QAtomicInt s_refusals;

// The answer to a refused request: no bytes, an access error, finished on the
// next turn of the event loop as a real reply would be.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        setOpenMode(QIODevice::ReadOnly);
        setError(QNetworkReply::ContentAccessDenied, QStringLiteral("The views may not load %1").arg(request.url().toDisplayString()));
        setFinished(true);
        // The caller can connect its slots only after the constructor returns, so the signals wait
        // for the event loop. With `this` as context, a reply deleted earlier sends none.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(QNetworkReply::ContentAccessDenied);
            emit finished();
        });
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

protected:
    // -1 tells QIODevice that no more data will come.
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

RefusingNetworkAccessManager::RefusingNetworkAccessManager(QObject *parent) : QNetworkAccessManager(parent) {}

bool RefusingNetworkAccessManager::allows(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("data");
}

int RefusingNetworkAccessManager::refusals() { return s_refusals.loadRelaxed(); }

QNetworkReply *RefusingNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                           QIODevice *outgoingData) {
    if (allows(request.url()))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    s_refusals.fetchAndAddRelaxed(1);
    // Query and user info may carry tokens or passwords and are left out of the log line.
    qCInfo(lcUiNetwork) << "refused" << request.url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    return new RefusedReply(op, request, this);
}

QNetworkAccessManager *RefusingNetworkAccessFactory::create(QObject *parent) {
    return new RefusingNetworkAccessManager(parent);
}

void installUiNetworkGuard(QQmlEngine *engine) {
    if (!engine || engine->networkAccessManagerFactory())
        return;
    // The engine does not own its factory: one serves every engine.
    static RefusingNetworkAccessFactory factory;
    engine->setNetworkAccessManagerFactory(&factory);
}

} // namespace kestrin

#include "moc_ui_network_guard.cpp"
