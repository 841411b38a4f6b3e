/*
 * Runs a local HTTP and websocket server that stands in for a hosted backend. A new socket is
 * wrapped in an HttpConnection; its requests reach onRequest, which logs them and picks an
 * injected fault, then answer, which plays the fault or calls route to hand the request to auth,
 * REST or a registered function. Websocket handshakes go through onUpgrade to the realtime hub
 * instead. Password hashing runs on a pool and comes back to the server's thread as a queued call.
 * A client may leave during a delay, so postponed work holds its connection in a QPointer and
 * tests it before use.
 */
#include "standin_server.h"

#include "http/http_connection.h"
#include "http/json_limits.h"
#include "procedures/procedures.h"
#include "realtime/realtime_hub.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <limits>

using json = nlohmann::ordered_json;

namespace kestrin::standin {

namespace {

HttpResponse gatewayError(int status, const QString &message, const QString &hint = {}) {
    json body = {{"message", message.toStdString()}};
    if (!hint.isEmpty()) body["hint"] = hint.toStdString();
    return HttpResponse::json(status, body);
}

QString queryParam(const QString &rawQuery, const QString &key) {
    // The first part with this name wins, and its value is all that follows the first '=':
    // "apikey=a=b" gives "a=b". Percent escapes are decoded in the value, not in the name.
    for (const QString &part : rawQuery.split('&', Qt::SkipEmptyParts))
        if (part.section('=', 0, 0) == key) return QUrl::fromPercentEncoding(part.section('=', 1).toUtf8());
    return {};
}

QByteArray bearer(const RecordedRequest &req) {
    const QByteArray auth = req.header("authorization");
    // 7 is the length of "bearer ". Another scheme, or the word without a token, gives an empty
    // result, which route treats as no token.
    if (auth.size() > 7 && auth.left(7).compare("bearer ", Qt::CaseInsensitive) == 0) return auth.mid(7).trimmed();
    return {};
}

} // namespace

StandinServer::StandinServer(QObject *parent) : QObject(parent) { init({}); }

StandinServer::StandinServer(const QString &databasePath, QObject *parent) : QObject(parent) { init(databasePath); }

StandinServer::~StandinServer() {
    // Hashing in flight answers into this server: let it finish first.
    m_hashPool.clear();
    // clear() has removed the jobs that had not started; this waits for the running ones, since
    // they still use this object. The answers they queued are not delivered, because Qt discards
    // queued calls to a destroyed receiver.
    m_hashPool.waitForDone();
    stop();
}

namespace {
// The static lives inside the function, so it is built on first use, whatever the order of static
// initialisation. init copies it, hence a later change does not reach servers that exist already.
std::function<void(const RecordedRequest &)> &observerOfNewServers() {
    static std::function<void(const RecordedRequest &)> observer;
    return observer;
}
} // namespace

void StandinServer::setObserverOfNewServers(std::function<void(const RecordedRequest &)> observer) {
    observerOfNewServers() = std::move(observer);
}

void StandinServer::init(const QString &databasePath) {
    m_observer = observerOfNewServers();
    // The store comes first: auth, REST and the hub are all handed a reference to it.
    m_store = std::make_unique<Store>(databasePath);
    m_auth = std::make_unique<AuthService>(*m_store);
    // An empty environment variable counts as unset and leaves the default in place.
    if (const QByteArray secret = qgetenv("KESTRIN_STANDIN_JWT_SECRET"); !secret.isEmpty()) m_auth->setJwtSecret(secret);
    if (const QByteArray pw = qgetenv("KESTRIN_STANDIN_DEMO_PASSWORD"); !pw.isEmpty()) m_demoPassword = QString::fromUtf8(pw);
    m_rest = std::make_unique<rest::RestHandler>(*m_store);
    m_realtime = new RealtimeHub(
        *m_store,
        [this](const QString &token) -> RealtimeHub::TokenInfo {
            // The publishable key names no user, so it yields an empty TokenInfo rather than an
            // error. Refusals leave this callback as a thrown QString, not as a std::exception.
            if (token == m_publishableKey || token.startsWith("sb_")) return {};
            const auto check = m_auth->checkAccessToken(token.toUtf8());
            if (check.result == AuthService::TokenCheck::Expired) throw QString("InvalidJWTToken: Token has expired");
            if (check.result == AuthService::TokenCheck::SessionEnded)
                throw QString("InvalidJWTToken: Session from session_id claim in JWT does not exist");
            if (check.result != AuthService::TokenCheck::Ok) throw QString("InvalidJWTToken: The token provided is not a valid JWT");
            const auto exp = check.claims.find("exp");
            const auto session = check.claims.find("session_id");
            // A missing or non-numeric "exp" becomes 0, and a missing session id an empty string.
            return {QString::fromStdString(check.claims.value("sub", std::string())),
                    exp != check.claims.end() && exp->is_number() ? exp->get<qint64>() : 0,
                    session != check.claims.end() && session->is_string()
                        ? QString::fromStdString(session->get<std::string>())
                        : QString()};
        },
        this);
    m_realtime->setSessionCheck([this](const QString &sessionId) {
        // A session lives as long as its row: deleting it from _auth_sessions ends the session for
        // realtime.
        return !m_store->query("SELECT id FROM _auth_sessions WHERE id = ?", {sessionId}).isEmpty();
    });
    connect(&m_tcp, &QTcpServer::newConnection, this, &StandinServer::onNewConnection);
    registerProjectProcedures(*this);
}

bool StandinServer::start(quint16 port) {
    if (!m_tcp.listen(QHostAddress::LocalHost, port)) return false;
    // Must follow listen(): with port 0 the system picks the port, and baseUrl() asks the socket
    // for the real one.
    m_auth->setIssuer(baseUrl().toString() + "/auth/v1");
    return true;
}

void StandinServer::stop() {
    m_tcp.close();
    // Loops over a copy, because a dropped connection's closed signal leads to a handler that
    // removes it from m_connections and m_waiting.
    const auto conns = m_connections;
    for (HttpConnection *c : conns) c->drop();
    const auto waiting = m_waiting;
    for (HttpConnection *c : waiting) c->drop();
    if (m_realtime) m_realtime->dropAll();
}

quint16 StandinServer::port() const { return m_tcp.serverPort(); }

QUrl StandinServer::baseUrl() const { return QUrl(QString("http://127.0.0.1:%1").arg(port())); }

void StandinServer::setJwtSecret(const QByteArray &secret) { m_auth->setJwtSecret(secret); }
QByteArray StandinServer::jwtSecret() const { return m_auth->jwtSecret(); }
void StandinServer::setAccessTokenLifetime(int seconds) { m_auth->setAccessTokenLifetime(seconds); }
void StandinServer::setAutoConfirm(bool on) { m_auth->setAutoConfirm(on); }
void StandinServer::setFlowStateLifetime(int seconds) { m_auth->setFlowStateLifetime(seconds); }
void StandinServer::setRefreshTokenReuseInterval(int seconds) { m_auth->setRefreshTokenReuseInterval(seconds); }
void StandinServer::setAuthRateLimits(const AuthRateLimits &limits) { m_auth->setRateLimits(limits); }
void StandinServer::setRequestBudget(const rest::RequestBudget &budget) { m_rest->setBudget(budget); }
rest::RequestBudget StandinServer::requestBudget() const { return m_rest->budget(); }
void StandinServer::setMaxChannelsPerSocket(int n) { m_realtime->setMaxChannelsPerSocket(n); }
void StandinServer::setRealtimeLimits(const RealtimeLimits &limits) { m_realtime->setLimits(limits); }
RealtimeLimits StandinServer::realtimeLimits() const { return m_realtime->limits(); }

std::optional<QString> StandinServer::userOfToken(const QByteArray &token) const {
    const auto check = m_auth->checkAccessToken(token);
    if (check.result != AuthService::TokenCheck::Ok) return std::nullopt;
    // A valid token without "sub" gives an empty string, which differs from the nullopt of a
    // refused token.
    return QString::fromStdString(check.claims.value("sub", std::string()));
}

void StandinServer::setRequestLogLimits(int maxRequests, qsizetype maxBodyBytes) {
    // The log keeps at least one request, which record() relies on when it trims. New limits also
    // cut what is already stored, oldest requests first.
    m_logMaxRequests = std::max(1, maxRequests);
    m_logMaxBodyBytes = std::max<qsizetype>(0, maxBodyBytes);
    if (m_requests.size() > m_logMaxRequests) m_requests.remove(0, m_requests.size() - m_logMaxRequests);
    for (RecordedRequest &r : m_requests)
        if (r.body.size() > m_logMaxBodyBytes) r.body.truncate(m_logMaxBodyBytes);
}

void StandinServer::record(const RecordedRequest &request) {
    // The observer sees the whole body; the logged copy is shortened further down.
    if (m_observer) m_observer(request);
    // Makes room before appending: with a limit of 100 and 100 entries it removes 100 - 100 + 1 =
    // 1, so the log is back at 100 afterwards.
    if (m_requests.size() >= m_logMaxRequests) m_requests.remove(0, m_requests.size() - m_logMaxRequests + 1);
    m_requests.append(request);
    if (m_requests.last().body.size() > m_logMaxBodyBytes) m_requests.last().body.truncate(m_logMaxBodyBytes);
}

void StandinServer::injectFault(const QByteArray &method, const QString &pathPrefix, Fault fault) {
    // Rules are tried in the order they were added. The method is put in upper case to match the
    // request's; an empty one matches any method.
    m_faults.append(FaultRule{method.toUpper(), pathPrefix, fault});
}

void StandinServer::setUnreachable(bool on) {
    // The port stays open while this is on: onNewConnection still accepts sockets and aborts them
    // at once.
    m_unreachable = on;
    if (on) {
        const auto conns = m_connections;
        for (HttpConnection *c : conns) c->drop();
        m_realtime->dropAll();
    }
}

void StandinServer::dropRealtimeConnections() { m_realtime->dropAll(); }
int StandinServer::realtimeConnectionCount() const { return m_realtime->connectionCount(); }
qint64 StandinServer::realtimeQueuedBytes() const { return m_realtime->queuedBytes(); }

QString StandinServer::createUser(const QString &email, const QString &password, const json &userMetadata) {
    return m_auth->createUser(email, password, userMetadata);
}

json StandinServer::sessionFor(const QString &userId) { return m_auth->createSession(userId); }

QList<QString> StandinServer::passwordRecoveryRequests() const { return m_auth->passwordRecoveryRequests(); }
QList<SentEmail> StandinServer::sentEmails() const { return m_auth->sentEmails(); }

void StandinServer::registerRpc(const QString &name, RpcHandler handler) { m_rest->registerRpc(name, std::move(handler)); }
void StandinServer::registerRpc(const QString &name, const QStringList &parameters, RpcHandler handler) {
    m_rest->registerRpc(name, parameters, std::move(handler));
}

const QSet<QString> &StandinServer::migrationProcedures() {
    static const QSet<QString> names{QStringLiteral("record_payment"), QStringLiteral("create_message_thread"),
                                     QStringLiteral("replace_sibling_discount_rules")};
    return names;
}

void StandinServer::setMigrationInstalled(bool installed) {
    m_migrationInstalled = installed;
    // Passes the whole set each time, so the empty set makes the withheld procedures available
    // again.
    m_rest->setWithheldRpcs(installed ? QSet<QString>() : migrationProcedures());
}

void StandinServer::registerFunction(const QString &name, FunctionHandler handler) {
    m_functions.insert(name, std::move(handler));
}

// ---------------------------------------------------------------- connections

void StandinServer::onNewConnection() {
    // One newConnection signal can stand for several pending sockets, so the queue is emptied
    // here.
    while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
        if (m_unreachable) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Realtime sockets have their own bound (RealtimeLimits): however many
        // are open, HTTP requests are answered.
        const bool full = m_limits.maxConnections > 0 && m_connections.size() >= m_limits.maxConnections;
        if (full && m_limits.maxWaitingConnections <= 0) {
            // One too many: answered at once and closed, costing nothing further.
            const QByteArray body = R"({"message":"Too many open connections"})";
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Incoming bytes are read and thrown away, as closing with unread data can reset the
            // connection before the client has the answer. A client that does not close is cut off
            // after two seconds.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
            socket->disconnectFromHost();
            continue;
        }
        if (full && m_waiting.size() >= m_limits.maxWaitingConnections) {
            // The one that has waited longest for its head makes way.
            HttpConnection *oldest = m_waiting.takeFirst();
            oldest->drop();
        }
        auto *conn = new HttpConnection(socket, m_limits, this);
        // From here the connection object owns the socket and deletes it along with itself;
        // onUpgrade has to undo this.
        socket->setParent(conn);
        connect(conn, &HttpConnection::requestReceived, this, &StandinServer::onRequest);
        connect(conn, &HttpConnection::upgradeRequested, this, &StandinServer::onUpgrade);
        connect(conn, &HttpConnection::closed, this, [this](HttpConnection *c) {
            m_connections.remove(c);
            m_waiting.removeOne(c);
            c->deleteLater();
        });
        if (!full) {
            m_connections.insert(conn);
            continue;
        }
        // Past the cap the connection waits for its head, counted apart: a
        // websocket handshake goes to realtime (open HTTP connections never
        // keep a socket out); a request is let in only in place of a slow one.
        m_waiting.append(conn);
        conn->setAdmission([this](HttpConnection *c) { return admit(c); });
        QPointer<HttpConnection> guard(conn);
        QTimer::singleShot(m_limits.headerTimeoutMs, this, [this, guard] {
            // A connection that was admitted or upgraded in the meantime is no longer in m_waiting
            // and is left alone.
            if (guard && m_waiting.contains(guard.data())) {
                m_waiting.removeOne(guard.data());
                guard->drop();
            }
        });
    }
}

bool StandinServer::admit(HttpConnection *conn) {
    m_waiting.removeOne(conn);
    if (m_limits.maxConnections > 0 && m_connections.size() >= m_limits.maxConnections) {
        // The oldest request still arriving (a head or a body sent slowly)
        // makes way: holding connections with slow requests keeps nobody out.
        HttpConnection *slowest = nullptr;
        qint64 since = std::numeric_limits<qint64>::max();
        for (HttpConnection *c : std::as_const(m_connections)) {
            // A negative value means that no request is partly received. With -1, 500 and 200 the
            // connection at 200 is chosen, the earliest start.
            const qint64 started = c->unfinishedRequestSince();
            if (started >= 0 && started < since) {
                since = started;
                slowest = c;
            }
        }
        // No open connection is still receiving a request, so there is none to displace and the
        // newcomer is refused.
        if (!slowest) return false;
        // Removing before inserting keeps the cap: with 100 of 100 open the set goes to 99 and
        // back to 100.
        m_connections.remove(slowest);
        slowest->evict();
    }
    m_connections.insert(conn);
    return true;
}

void StandinServer::releaseHeldAnswers(std::optional<Fault> as) {
    // The list is emptied first: if `as` itself holds answers, answer() appends to the new list
    // and not to the one being walked. The requests go to answer() and not onRequest(), so they
    // are not logged twice and use up no further fault.
    const auto held = std::exchange(m_heldAnswers, {});
    for (const auto &[conn, req] : held) {
        if (!conn)
            continue; // the client gave up meanwhile
        if (m_unreachable)
            conn->drop();
        else
            answer(conn, req, as);
    }
}

int StandinServer::heldAnswerCount() const { return int(m_heldAnswers.size()); }

void StandinServer::clearFaults() {
    // A request already waiting out a delay carries its own copy of the fault and still gets it.
    m_faults.clear();
    const auto held = std::exchange(m_held, {});
    for (const QPointer<HttpConnection> &conn : held)
        if (conn)
            conn->drop();
    const auto heldAnswers = std::exchange(m_heldAnswers, {});
    for (const auto &held : heldAnswers)
        if (held.first)
            held.first->drop();
}

std::optional<Fault> StandinServer::takeFault(const RecordedRequest &req) {
    for (int i = 0; i < m_faults.size(); ++i) {
        FaultRule &rule = m_faults[i];
        if (!rule.method.isEmpty() && rule.method != req.method) continue;
        if (!req.path.startsWith(rule.prefix)) continue;
        // Copied before the rule can be removed, since removeAt invalidates the reference.
        Fault f = rule.fault;
        // With times = 2 the rule serves two requests and is then removed. Zero or less never
        // counts down, so the rule stays until clearFaults().
        if (rule.fault.times > 0 && --rule.fault.times == 0) m_faults.removeAt(i);
        return f;
    }
    return std::nullopt;
}

void StandinServer::onRequest(HttpConnection *conn, const RecordedRequest &req) {
    if (m_unreachable) {
        conn->drop();
        return;
    }
    // Logged before the fault is played, so requests that end in a dropped connection are in the
    // log as well.
    record(req);
    // The fault is used up on arrival, not when its delay ends.
    std::optional<Fault> fault = takeFault(req);
    if (fault && fault->delayMs > 0) {
        QPointer<HttpConnection> guard(conn);
        QTimer::singleShot(fault->delayMs, this, [this, guard, req, fault] {
            if (!guard) return;
            // The server may have become unreachable during the delay, so this is tested again.
            if (m_unreachable) {
                guard->drop();
                return;
            }
            answer(guard, req, fault);
        });
        return;
    }
    answer(conn, req, fault);
}

void StandinServer::answer(HttpConnection *conn, const RecordedRequest &req, std::optional<Fault> fault,
                           const AuthService::HashResult *hashed) {
    // The first kind that is set wins, in the order written here. A fault with none of these, such
    // as a mere delay, falls through to the normal answer.
    if (fault) {
        if (fault->dropConnection) {
            conn->drop();
            return;
        }
        if (fault->noAnswer) {
            m_held.append(QPointer<HttpConnection>(conn)); // open until the client gives up or the fault is cleared
            return;
        }
        if (fault->holdAnswer) {
            // The request has not been run yet: its writes happen only when releaseHeldAnswers
            // passes it back to answer().
            m_heldAnswers.append({QPointer<HttpConnection>(conn), req});
            return;
        }
        if (fault->loseAnswer) {
            // The write is made; its answer is lost on the way back.
            try {
                route(req);
            } catch (const std::exception &) {
            }
            // The request did run, so a sign-out still closes its realtime channels although the
            // client hears nothing.
            afterRequest(req);
            conn->drop();
            return;
        }
        if (fault->malformedJson) {
            HttpResponse r;
            r.status = fault->status > 0 ? fault->status : 200;
            r.setHeader("Content-Type", "application/json; charset=utf-8");
            // The default body breaks off inside an array, so a JSON parser must reject it.
            r.body = fault->body.isEmpty() ? QByteArray(R"({"malformed": [1, 2,)") : fault->body;
            conn->send(r, false, fault->dripIntervalMs);
            return;
        }
        if (fault->status > 0) {
            HttpResponse r;
            r.status = fault->status;
            if (!fault->contentType.isEmpty())
                r.setHeader("Content-Type", fault->contentType);
            else if (!fault->body.isEmpty())
                r.setHeader("Content-Type", "application/json; charset=utf-8");
            for (const auto &[name, value] : fault->headers)
                r.setHeader(name, value);
            r.body = fault->body;
            conn->send(r, req.method == "HEAD", fault->dripIntervalMs);
            return;
        }
    }
    // Sign-in work: rate limits first, then any password hashing on a
    // worker thread, so that the event loop keeps answering everyone else.
    if (!hashed && req.path.startsWith("/auth/v1/") && !checkApiKey(req)) {
        // Reached on the first pass only: the second pass brings `hashed`, so a request is not put
        // through admit() twice. One with a bad API key skips this block and gets its 401 from
        // route().
        const QString path = req.path.mid(QString("/auth/v1").size());
        if (auto refused = m_auth->admit(req, path)) {
            conn->send(*refused, req.method == "HEAD");
            return;
        }
        if (auto job = m_auth->hashJob(req, path)) {
            QPointer<HttpConnection> guard(conn);
            // Just work() runs on the pool thread. The connection is not touched there; the guard
            // is merely carried along and tested back on the server's thread.
            m_hashPool.start([this, guard, req, work = std::move(*job)] {
                const AuthService::HashResult result = work();
                QMetaObject::invokeMethod(
                    this,
                    [this, guard, req, result] {
                        if (!guard || m_unreachable) {
                            if (guard) guard->drop();
                            return;
                        }
                        // Second pass through answer(): the result skips the sign-in block above
                        // and is handed to route(). No fault is given.
                        answer(guard, req, std::nullopt, &result);
                    },
                    Qt::QueuedConnection);
            });
            return;
        }
    }
    HttpResponse r;
    try {
        // A StandinError keeps its own status and code; other exceptions become a 500 with XX000.
        r = route(req, hashed);
    } catch (const StandinError &e) {
        r = rest::RestHandler::errorResponse(e);
    } catch (const std::exception &e) {
        r = HttpResponse::json(500, json{{"code", "XX000"}, {"details", nullptr}, {"hint", nullptr}, {"message", e.what()}});
    }
    // Runs before the answer is sent, so ended channels are dealt with before the client hears
    // that its sign-out worked.
    afterRequest(req);
    conn->send(r, req.method == "HEAD", fault ? fault->dripIntervalMs : 0);
}

void StandinServer::afterRequest(const RecordedRequest &req) {
    // A sign-out (or an account removed) ends its sessions' realtime channels at once.
    if (req.path.startsWith("/auth/v1/") || req.path.startsWith("/functions/v1/")) m_realtime->closeEndedSessions();
}

std::optional<HttpResponse> StandinServer::checkApiKey(const RecordedRequest &req) const {
    // The first non-empty source decides: a wrong apikey header is refused even when the query
    // holds the right key. The query form serves browser websockets, which cannot set headers.
    QString key = QString::fromUtf8(req.header("apikey"));
    if (key.isEmpty()) key = QString::fromUtf8(req.header("x-api-key"));
    if (key.isEmpty()) key = queryParam(req.query, "apikey");
    if (key.isEmpty())
        return gatewayError(401, "No API key found in request", "No `apikey` request header or url param was found.");
    if (key != m_publishableKey)
        return gatewayError(401, "Invalid API key", "Double check your Supabase `anon` or `service_role` API key.");
    return std::nullopt;
}

HttpResponse StandinServer::route(const RecordedRequest &req, const AuthService::HashResult *hashed) {
    // Whatever a request writes to an audited table, through any path, is logged.
    AuditScope audit(*m_store);
    const QString &path = req.path;
    const bool isRest = path == "/rest/v1" || path.startsWith("/rest/v1/");
    const bool isAuth = path.startsWith("/auth/v1/");
    const bool isFunction = path.startsWith("/functions/v1/");
    // An unknown path gets 404 before the API key is looked at.
    if (!isRest && !isAuth && !isFunction) return gatewayError(404, "no Route matched with those values");
    if (auto denied = checkApiKey(req)) return *denied;

    // Auth requests leave here with their bearer token unchecked; the token rules below cover REST
    // and functions.
    if (isAuth) return m_auth->handle(req, path.mid(QString("/auth/v1").size()), hashed);

    StandinContext ctx{*m_store, std::nullopt, "anon"};
    const QByteArray token = bearer(req);
    // The publishable key sent as bearer token is no JWT and leaves the caller as anon, just like
    // no token at all.
    if (!token.isEmpty() && token != m_publishableKey.toUtf8()) {
        const auto check = m_auth->checkAccessToken(token);
        if (check.result == AuthService::TokenCheck::Ok) {
            ctx.userId = QString::fromStdString(check.claims.value("sub", std::string()));
            ctx.role = QString::fromStdString(check.claims.value("role", std::string("authenticated")));
        } else if (isFunction) {
            return HttpResponse::json(401, json{{"code", 401}, {"message", "Invalid JWT"}});
        } else {
            StandinError e;
            e.status = 401;
            if (check.result == AuthService::TokenCheck::Expired) {
                e.code = "PGRST303";
                e.message = "JWT expired";
            } else if (check.result == AuthService::TokenCheck::SessionEnded) {
                // Signed out: the token is refused although it has not run out.
                e.code = "PGRST301";
                e.message = "JWT session has ended";
            } else if (check.result == AuthService::TokenCheck::Malformed) {
                e.code = "PGRST301";
                // Parts are the dots plus one: "a.b" has one dot and gives "Expected 3 parts in
                // JWT; got 2". Three parts that still cannot be read get the other message.
                const qsizetype parts = token.count('.') + 1;
                e.message = parts == 3 ? QString("JWT cryptographic operation failed")
                                       : QString("Expected 3 parts in JWT; got %1").arg(parts);
            } else {
                e.code = "PGRST301";
                e.message = "JWSError JWSInvalidSignature";
            }
            HttpResponse r = rest::RestHandler::errorResponse(e);
            r.setHeader("WWW-Authenticate",
                        "Bearer error=\"invalid_token\", error_description=\"" + e.message.toUtf8() + "\"");
            return r;
        }
    }

    if (isRest) return m_rest->handle(req, path.mid(QString("/rest/v1").size()), ctx);

    // Only the first segment names the function: "/functions/v1/hello/x" calls "hello".
    const QString name = path.mid(QString("/functions/v1/").size()).section('/', 0, 0);
    auto it = m_functions.find(name);
    if (it == m_functions.end())
        return HttpResponse::json(404, json{{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}});
    // An empty body reaches the handler as JSON null.
    json body = nullptr;
    if (!req.body.isEmpty()) {
        // The depth is tested on the raw bytes, before the parser builds anything from them.
        if (jsonTooDeep(req.body))
            return HttpResponse::json(400, json{{"code", "BAD_REQUEST"},
                                                {"message", QString("The JSON body nests deeper than %1 levels")
                                                                .arg(kMaxJsonDepth).toStdString()}});
        body = json::parse(req.body.constData(), req.body.constData() + req.body.size(), nullptr, false);
        // The parser is told not to throw. A body that is not JSON goes to the handler as a string
        // with its text.
        if (body.is_discarded()) body = req.body.toStdString();
    }
    try {
        auto [status, out] = (*it)(ctx, body, req);
        // A raw answer set by the handler replaces the returned status and value.
        if (ctx.rawAnswer) return *ctx.rawAnswer;
        // A string goes out as bare text unless the Accept header mentions json; then it is sent
        // as a quoted JSON string.
        if (out.is_string() && !req.header("accept").contains("json")) {
            HttpResponse r;
            r.status = status;
            r.setHeader("Content-Type", "text/plain; charset=utf-8");
            r.body = QByteArray::fromStdString(out.get<std::string>());
            return r;
        }
        return HttpResponse::json(status, out);
    } catch (const StandinError &e) {
        // Functions report errors as "error" and "code", not in the REST form. Exceptions of other
        // types pass on to answer().
        return HttpResponse::json(e.status, json{{"error", e.message.toStdString()}, {"code", e.code.toStdString()}});
    }
}

void StandinServer::onUpgrade(HttpConnection *conn, const RecordedRequest &req) {
    QTcpSocket *socket = conn->socket();
    // Frees the HTTP slot: from here on the socket no longer counts against maxConnections.
    m_connections.remove(conn);
    m_waiting.removeOne(conn);
    if (socket) socket->setParent(nullptr); // outlives the connection object, deleted below
    // Deferred, because this slot runs on a signal from the connection itself.
    conn->deleteLater();
    if (!socket) return;
    if (m_unreachable) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    record(req);
    // A refused handshake is an ordinary HTTP answer with a JSON body, sent in
    // full before the socket closes.
    auto refuse = [socket](const HttpResponse &r) {
        // Written by hand, since the HttpConnection that would format an answer is about to be
        // deleted.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
        for (const auto &h : r.headers) out += h.first + ": " + h.second + "\r\n";
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        socket->write(out);
        socket->disconnectFromHost();
    };
    if (req.path != "/realtime/v1/websocket") {
        refuse(gatewayError(404, "no Route matched with those values"));
        return;
    }
    // For a handshake just dropConnection and status take effect. Another matching fault is still
    // counted as used, and the handshake goes on.
    if (auto fault = takeFault(req)) {
        if (fault->dropConnection) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (fault->status > 0) {
            refuse(HttpResponse::json(fault->status, json{{"message", "injected fault"}}));
            return;
        }
    }
    if (auto denied = checkApiKey(req)) {
        refuse(*denied);
        return;
    }
    // What the websocket server would refuse with a bare answer of its own.
    if (req.method != "GET" || req.header("sec-websocket-key").isEmpty()) {
        refuse(gatewayError(400, "Invalid websocket handshake"));
        return;
    }
    // 13 is the protocol version of RFC 6455; the 426 answer names it so that the client can retry
    // with it.
    if (req.header("sec-websocket-version").trimmed() != "13") {
        HttpResponse r = gatewayError(426, "Unsupported websocket version");
        r.setHeader("Sec-WebSocket-Version", "13");
        refuse(r);
        return;
    }
    // Asked last, so a faulty handshake gets its own error even when the hub is full.
    if (!m_realtime->hasRoom()) {
        refuse(gatewayError(503, "Too many open connections"));
        return;
    }
    m_realtime->accept(socket);
}

// ---------------------------------------------------------------- demo school

void StandinServer::seedDemo() {
    struct Person {
        const char *id;
        const char *email;
        const char *name;
        const char *role;
    };
    const Person people[] = {
        {kDemoOwnerId, "owner@demo.kestrin.test", "Lerato Molefe", "super_admin"},
        {kDemoHeadmasterId, "headmaster@demo.kestrin.test", "Hanna Venter", "headmaster"},
        {kDemoTeacherId, "teacher@demo.kestrin.test", "Thandi Mokoena", "teacher"},
        {kDemoWaitingUserId, "waiting@demo.kestrin.test", "Wes Pretorius", "none"},
    };
    // Rebuilt on each call, so seeding twice does not list the accounts twice.
    m_demoAccounts.clear();
    for (const Person &p : people) {
        // Looked up by fixed id, so a database file seeded earlier keeps its users.
        const bool exists = !m_store->query("SELECT id FROM _auth_users WHERE id = ?", {QString(p.id)}).isEmpty();
        if (!exists) m_auth->createUser(p.email, m_demoPassword, json{{"full_name", p.name}}, p.id);
        // The role goes into this list alone; createUser is not told of it.
        m_demoAccounts.append(DemoAccount{p.email, p.role, p.id});
    }
    // The school row marks the seed as done. The scripts run in one transaction, so a failed run
    // leaves no such row and the next call tries again.
    if (!m_store->query("SELECT id FROM schools WHERE id = ?", {QString(kDemoSchoolId)}).isEmpty()) return;

    m_store->begin();
    try {
        QDir dir(":/kestrin_standin/seed");
        // Run in order of file name, so a script may build on rows from those sorted before it.
        for (const QString &f : dir.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(f));
            if (!file.open(QIODevice::ReadOnly)) throw SqlError(0, "cannot read seed file " + f);
            m_store->execScript(QString::fromUtf8(file.readAll()));
        }
        m_store->commit();
    } catch (...) {
        // Undoes the scripts but not the accounts, which were created before begin(); the next
        // call finds those and skips them.
        m_store->rollback();
        throw;
    }
}

} // namespace kestrin::standin

#include "moc_standin_server.cpp"
