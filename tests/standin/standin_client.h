/*
 * Turns Qt's asynchronous network calls into plain calls that return a finished result, so a test
 * reads as a sequence of requests and checks. The verb helpers serialise their JSON and go through
 * one send function, which adds the key headers, runs a local event loop until the reply or the
 * timeout, and copies the outcome into a value. Credentials are public fields read afresh on every
 * request, so a test switches user between calls by changing them.
 */
#pragma once
// A small blocking HTTP client for driving the stand-in over the network in tests.
#include "standin_server.h"
#include "test_waits.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace kestrin::standin::testing {

using json = nlohmann::ordered_json;

struct Reply {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    // Parsing without exceptions: an empty or malformed body, such as that of a 204, gives a
    // discarded value instead of throwing.
    json data() const {
        return json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    }
    // Pass the name in lower case, as send() stores it; an absent header gives an empty array.
    QByteArray header(const QByteArray &n) const { return headers.value(n); }
};

// For values placed in a query: "a b&c" becomes "a%20b%26c", so the ampersand cannot start a new
// parameter.
inline QString enc(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

class Client {
public:
    explicit Client(StandinServer &server) : m_server(server) {}

    QByteArray apiKey;       // empty: the server's publishable key
    QByteArray bearer;       // empty: the publishable key
    bool sendApiKey = true;

    // pathAndQuery: e.g. "/rest/v1/children?select=*" (already percent-encoded)
    Reply send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
               const QList<QPair<QByteArray, QByteArray>> &headers = {}, int timeoutMs = kestrin::test::kPatienceMs) {
        QNetworkRequest req(QUrl::fromEncoded((m_server.baseUrl().toString() + pathAndQuery).toUtf8(), QUrl::StrictMode));
        const QByteArray key = apiKey.isEmpty() ? m_server.publishableKey().toUtf8() : apiKey;
        if (sendApiKey) req.setRawHeader("apikey", key);
        // With bearer empty, this carries the same key as above, so setting apiKey alone changes
        // both headers. Clearing sendApiKey drops only the apikey header.
        req.setRawHeader("Authorization", "Bearer " + (bearer.isEmpty() ? key : bearer));
        if (!body.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Set last, so a caller's header replaces a default of the same name.
        for (const auto &h : headers) req.setRawHeader(h.first, h.second);
        QNetworkReply *reply = method == "HEAD" ? m_nam.head(req) : m_nam.sendCustomRequest(req, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        Reply r;
        // Still unfinished means the timer ended the loop. The error is set by hand because
        // abort() would leave a cancellation in the reply, not a timeout.
        if (!reply->isFinished()) {
            reply->abort();
            r.error = QNetworkReply::TimeoutError;
        } else {
            r.error = reply->error();
        }
        // Stays 0 when no status line arrived. An HTTP refusal such as 403 fills both status and
        // error.
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        for (const auto &pair : reply->rawHeaderPairs()) r.headers.insert(pair.first.toLower(), pair.second);
        reply->deleteLater();
        return r;
    }
    Reply get(const QString &pq, const QList<QPair<QByteArray, QByteArray>> &h = {}) { return send("GET", pq, {}, h); }
    Reply post(const QString &pq, const json &body, const QList<QPair<QByteArray, QByteArray>> &h = {}) {
        return send("POST", pq, QByteArray::fromStdString(body.dump()), h);
    }
    Reply patch(const QString &pq, const json &body, const QList<QPair<QByteArray, QByteArray>> &h = {}) {
        return send("PATCH", pq, QByteArray::fromStdString(body.dump()), h);
    }

private:
    StandinServer &m_server;
    QNetworkAccessManager m_nam;
};

// Keys of the demo school.
inline const QString kSchool = StandinServer::kDemoSchoolId;
inline const QString kButterflies = StandinServer::kDemoClassId;
inline const QString kLions = StandinServer::kDemoSecondClassId;

// One column of the rows as text, in row order. Strings come without quotes, other values as JSON:
// 8 gives "8", null gives "null". Every row must hold the key, since a const lookup cannot add it.
inline QStringList field(const json &rows, const char *key) {
    QStringList out;
    for (const json &r : rows)
        out << (r[key].is_string() ? QString::fromStdString(r[key].get<std::string>())
                                   : QString::fromStdString(r[key].dump()));
    return out;
}

} // namespace kestrin::standin::testing
