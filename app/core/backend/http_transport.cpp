/*
 * Sends one HTTP request through Qt's network manager and hands back status, headers and body,
 * with helpers that compare header names without regard to case. send() returns 4xx and 5xx
 * answers like any other, so callers judge the status themselves; it throws NetworkException when
 * no complete answer arrived.
 */
#include "http_transport.h"

#include "backend_errors.h"
#include "support/network_deadline.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kestrin {

// The first match counts. An absent header and an empty one look alike here; hasHeader tells them
// apart.
QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name) {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool hasHeader(const HttpHeaders &headers, const QByteArray &name) {
    for (const auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void setHeaderIfAbsent(HttpHeaders &headers, const QByteArray &name, const QByteArray &value) {
    if (!hasHeader(headers, name))
        headers.append({name, value});
}

void setHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value) {
    // Drops all spellings of the name first, so "accept" and "Accept" cannot both remain.
    headers.removeIf([&](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

HttpTransport::HttpTransport() : m_manager(std::make_unique<QNetworkAccessManager>()) {}

HttpTransport::~HttpTransport() = default;

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request, int timeoutMs) {
    QNetworkRequest netRequest(request.url);
    for (const auto &[name, value] : request.headers)
        netRequest.setRawHeader(name, value);
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect comes back to the caller as its 3xx answer instead of being followed.
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (timeoutMs > 0)
        netRequest.setTransferTimeout(timeoutMs);

    QNetworkReply *reply = request.body.isEmpty() && request.method == "GET"
                               ? m_manager->get(netRequest)
                               : m_manager->sendCustomRequest(netRequest, request.method, request.body);
    // The transfer timeout above only notices silence; an answer that keeps
    // trickling in would hold the caller for ever. The deadline covers the
    // whole exchange, from sending to the last byte of the answer.
    abortReplyAtDeadline(reply, timeoutMs);
    // -1 adds no limit here; a timeout set above aborts the reply, which finishes it and ends this
    // wait.
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));

    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 100 are of the network layer: no (complete) answer arrived.
    const bool transportFailed = reply->error() != QNetworkReply::NoError && reply->error() < 100;
    // A 404 is a reply error above 100 and passes as an answer. A connection dropped after status
    // 200 is an error below 100 and throws, so a partial body is not taken for a whole one.
    if (!status.isValid() || transportFailed) {
        // Qt reports a transfer timeout as OperationCanceledError, because it aborts the reply, so
        // that error counts as timed out too.
        const bool timedOut = replyPastDeadline(reply) || reply->error() == QNetworkReply::OperationCanceledError ||
                              reply->error() == QNetworkReply::TimeoutError;
        const QString message = timedOut ? QStringLiteral("The request timed out after %1 ms").arg(timeoutMs)
                                         : reply->errorString();
        reply->deleteLater();
        // No status is passed, so it stays 0, which failureKindOf reads as NoAnswer.
        NetworkException error(message);
        error.setTimeout(timedOut);
        throw error;
    }
    response.status = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    response.body = reply->readAll();
    reply->deleteLater();
    co_return response;
}

} // namespace kestrin
