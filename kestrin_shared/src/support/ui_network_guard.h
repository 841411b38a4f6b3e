#pragma once

// The views never reach the network themselves. Pictures come through the
// app's image loader (the network image cache and its image provider), which
// fetches only what the backend signed; every other address a view could be
// given (an image or a component source, a picture in rich text) is refused
// by the engine's network access before any connection is made.

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

namespace kestrin {

// A network access manager that answers every request with an error of its
// own, at once, without a connection; only the app's compiled-in resources
// (qrc) and inline data pass.
class RefusingNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit RefusingNetworkAccessManager(QObject *parent = nullptr);

    // Whether a view may load from `url` through the engine.
    static bool allows(const QUrl &url);
    // How many requests were refused, process-wide.
    static int refusals();

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;
};

class RefusingNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

// Gives `engine` the refusing factory (once; the engine owns none before).
void installUiNetworkGuard(QQmlEngine *engine);

} // namespace kestrin
