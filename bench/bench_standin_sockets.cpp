// What open realtime sockets cost the stand-in's other work, in the same run.
//
//  1. A simple REST select while N (default 300) idle websockets are open
//     (opened with the publishable key alone: no sign-in, no join, no
//     heartbeat), beside the same select with none open.
//  2. The server's resident memory after four readers that stopped reading
//     were sent 150 changes of 200 KB each and then closed, beside its
//     resident memory before them (several rounds, each its own line).
//
// The server runs in this process; each line prints min and median of both
// sides and the ratio (ours / baseline) last.
//
//   build/bin/bench_standin_sockets [samples=15] [sockets=300]

#include "standin_server.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kestrin;
using namespace kestrin::bench;
using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void fail(const QString &what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Runs the event loop until `done` holds (fails after a minute).
template<class F>
void waitFor(F done, const char *what) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.hasExpired(60000)) fail(QStringLiteral("gave up waiting for %1").arg(QLatin1String(what)));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

struct Rest {
    Rest(standin::StandinServer &server, QByteArray token) : server(server), token(std::move(token)) {}
    standin::StandinServer &server;
    QByteArray token;
    QNetworkAccessManager nam;
    // One blocking GET; answers its time in ms.
    double get(const QString &pathAndQuery) {
        QNetworkRequest req(QUrl(server.baseUrl().toString() + pathAndQuery));
        req.setRawHeader("apikey", server.publishableKey().toUtf8());
        req.setRawHeader("Authorization", "Bearer " + token);
        QElapsedTimer t;
        t.start();
        QNetworkReply *reply = nam.get(req);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            fail(QStringLiteral("GET %1 answered %2").arg(pathAndQuery).arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
        reply->deleteLater();
        return ms;
    }
};

std::unique_ptr<QWebSocket> openSocket(standin::StandinServer &server) {
    auto ws = std::make_unique<QWebSocket>();
    ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=1.0.0")
                      .arg(server.port())
                      .arg(server.publishableKey())));
    return ws;
}

void printLine(const char *what, const Stats &ours, const Stats &base, const char *unit) {
    std::printf("%-58s ours min %8.2f med %8.2f %s | baseline min %8.2f med %8.2f %s | ratio %.2f\n", what, ours.min,
                ours.median, unit, base.min, base.median, unit, base.median > 0 ? ours.median / base.median : 0.0);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const int socketCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;

    standin::StandinServer server;
    server.seedDemo();
    if (!server.start()) fail(QStringLiteral("the stand-in did not start"));
    const QByteArray token = QByteArray::fromStdString(
        server.sessionFor(standin::StandinServer::kDemoTeacherId)["access_token"].get<std::string>());
    Rest rest(server, token);
    const QString select = QStringLiteral("/rest/v1/classes?select=id,name");
    rest.get(select); // warm-up

    // 1. A select beside idle sockets.
    std::vector<double> base, ours;
    for (int i = 0; i < samples; ++i) base.push_back(rest.get(select));
    std::vector<std::unique_ptr<QWebSocket>> idle;
    for (int i = 0; i < socketCount; ++i) idle.push_back(openSocket(server));
    waitFor([&] { return server.realtimeConnectionCount() == socketCount; }, "the idle sockets");
    for (int i = 0; i < samples; ++i) ours.push_back(rest.get(select));
    const QByteArray line = QStringLiteral("select with %1 idle sockets (baseline: none)").arg(socketCount).toUtf8();
    printLine(line.constData(), stats(ours), stats(base), "ms");
    idle.clear();
    waitFor([&] { return server.realtimeConnectionCount() == 0; }, "the idle sockets to close");

    // 2. Resident memory around readers that stop reading.
    const Json message = {{"thread_id", "5c4f2a10-0000-4000-8000-000000004201"},
                          {"sender_id", standin::StandinServer::kDemoTeacherId},
                          {"body", std::string(200 * 1024, 'x')}};
    const Json stored = server.store().insertRow("messages", message);
    const std::string id = stored["id"].get<std::string>();
    auto change = [&](int i) {
        server.store().exec("UPDATE messages SET read_at = ? WHERE id = ?",
                            {QStringLiteral("2025-01-01T00:00:%1+00:00").arg(i % 60, 2, 10, QLatin1Char('0')), QString::fromStdString(id)});
        const Json row = server.store().query("SELECT * FROM messages WHERE id = ?", {QString::fromStdString(id)}).value(0);
        server.store().recordChange(standin::RowChange{QStringLiteral("messages"), QStringLiteral("UPDATE"), row, row});
    };
    for (int i = 0; i < 150; ++i) change(i); // warm-up without readers
    QCoreApplication::processEvents();
    const double before = residentMiB();
    for (int round = 1; round <= 3; ++round) {
        std::vector<std::unique_ptr<QWebSocket>> stalled;
        for (int i = 0; i < 4; ++i) stalled.push_back(openSocket(server));
        waitFor([&] { return server.realtimeConnectionCount() == 4; }, "the readers");
        for (int i = 0; i < 4; ++i) {
            const Json join = {{"topic", "realtime:stalled" + std::to_string(i)},
                               {"event", "phx_join"},
                               {"payload",
                                {{"config", {{"postgres_changes", Json::array({{{"event", "UPDATE"}, {"schema", "public"}, {"table", "messages"}}})}}},
                                 {"access_token", token.toStdString()}}},
                               {"ref", "1"},
                               {"join_ref", "1"}};
            stalled[size_t(i)]->sendTextMessage(QString::fromStdString(join.dump()));
            stalled[size_t(i)]->setReadBufferSize(1);
        }
        // The joins arrive before the changes.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        double peak = 0;
        for (int i = 0; i < 150; ++i) {
            change(i);
            QCoreApplication::processEvents();
            peak = std::max(peak, residentMiB());
        }
        stalled.clear();
        waitFor([&] { return server.realtimeConnectionCount() == 0; }, "the readers to close");
        // The server's own release of what they held.
        for (int i = 0; i < 30; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QElapsedTimer settle;
        settle.start();
        while (!settle.hasExpired(300)) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double after = residentMiB();
        std::printf("resident memory, round %d: before %.1f MiB, peak %.1f MiB, after %.1f MiB (%+.1f MiB) | ratio %.2f\n", round,
                    before, peak, after, after - before, before > 0 ? after / before : 0.0);
    }
    return 0;
}
