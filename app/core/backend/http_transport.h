#pragma once

// The one HTTP path of the backend client: a request description that can be
// built and inspected without a network, and a sender over
// QNetworkAccessManager with a per-request timeout.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace kestrin {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Header names compare case-insensitively.
QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name);
bool hasHeader(const HttpHeaders &headers, const QByteArray &name);
// Adds the header unless one of that name is already there.
void setHeaderIfAbsent(HttpHeaders &headers, const QByteArray &name, const QByteArray &value);
// Replaces every header of that name.
void setHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value);

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
    bool isSuccess() const { return status >= 200 && status < 300; }
};

class HttpTransport {
public:
    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    // Sends the request and answers the server's response, whatever its
    // status. No answer, a dropped connection or no completion within
    // timeoutMs throws NetworkException (status 0).
    QCoro::Task<HttpResponse> send(HttpRequest request, int timeoutMs);

    QNetworkAccessManager *manager() const { return m_manager.get(); }

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace kestrin
