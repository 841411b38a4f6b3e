// Requests per second of the backend client against the in-process stand-in,
// and the client's own work per request (building the request, decoding
// 1,000 rows), each beside the same work done with bare QNetworkAccessManager
// and nlohmann::json in the same run.

#include "core/backend/supabase_client.h"
#include "standin_server.h"
#include "state/async.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace kestrin;
using json = nlohmann::ordered_json;

namespace {
const QString kSchool = "11111111-1111-4111-8111-111111111111";

template<class T>
T run(QCoro::Task<T> task) {
    auto result = std::make_shared<std::optional<T>>();
    QEventLoop loop;
    whenDone<T>(
        std::move(task),
        [result, &loop](T v) {
            result->emplace(std::move(v));
            loop.quit();
        },
        [&loop](std::exception_ptr) { loop.quit(); });
    if (!*result)
        loop.exec();
    if (!*result)
        qFatal("a benchmark request failed");
    return std::move(**result);
}

QCoro::Task<int> clientRequests(SupabaseClient *client, int count) {
    int rows = 0;
    for (int i = 0; i < count; ++i) {
        const json result = co_await client->from("children").select("id, first_name").eq("school_id", kSchool)
                                .order("first_name", true).limit(20).execute();
        rows += int(result.size());
    }
    co_return rows;
}

QCoro::Task<int> bareRequests(QNetworkAccessManager *nam, QUrl base, QByteArray key, int count) {
    int rows = 0;
    for (int i = 0; i < count; ++i) {
        QUrl url(base.toString() + "/rest/v1/children");
        url.setQuery("select=id,first_name&school_id=eq." + kSchool + "&order=first_name.asc.nullslast&limit=20");
        QNetworkRequest request(url);
        request.setRawHeader("apikey", key);
        request.setRawHeader("Authorization", "Bearer " + key);
        request.setRawHeader("Accept-Profile", "public");
        QNetworkReply *reply = nam->get(request);
        co_await qCoro(reply).waitForFinished();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        rows += int(json::parse(body.begin(), body.end()).size());
    }
    co_return rows;
}

QCoro::Task<bool> started(SupabaseClient *client) {
    co_await client->start();
    co_return true;
}

void report(const char *what, double clientValue, double baselineValue, const char *unit) {
    std::printf("%-44s client %10.1f %s   bare %10.1f %s   ratio %.2f\n", what, clientValue, unit, baselineValue, unit,
                clientValue / baselineValue);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    standin::StandinServer server;
    if (!server.start())
        qFatal("the stand-in did not start");
    server.store().exec("INSERT INTO schools (id, name) VALUES (?, ?)", {kSchool, "Sunflower"});
    for (int i = 0; i < 1000; ++i)
        server.store().exec("INSERT INTO children (school_id, first_name, last_name, date_of_birth) VALUES (?, ?, ?, ?)",
                            {kSchool, QString("Child %1").arg(i, 4, 10, QChar('0')), "Bench", "2021-01-01"});

    SupabaseClientOptions options;
    options.url = server.baseUrl().toString();
    options.publishableKey = server.publishableKey();
    options.secretStore = std::make_shared<MemorySecretStore>();
    options.auth.autoRefreshToken = false;
    SupabaseClient client(options);
    run(started(&client));

    // 1. Round trips to the stand-in.
    const int requests = 300;
    QNetworkAccessManager nam;
    run(bareRequests(&nam, server.baseUrl(), server.publishableKey().toUtf8(), 20)); // warm-up
    run(clientRequests(&client, 20));
    QElapsedTimer timer;
    timer.start();
    run(bareRequests(&nam, server.baseUrl(), server.publishableKey().toUtf8(), requests));
    const double bareRate = requests * 1000.0 / std::max<qint64>(1, timer.elapsed());
    timer.restart();
    run(clientRequests(&client, requests));
    const double clientRate = requests * 1000.0 / std::max<qint64>(1, timer.elapsed());
    report("round trips (20 rows each)", clientRate, bareRate, "req/s");

    // 2. The client's own work: building a request and decoding 1,000 rows.
    server.clearRequests();
    const json all = run(client.from("children").select("*").eq("school_id", kSchool).execute());
    const QByteArray body = QByteArray::fromStdString(all.dump());
    const int rounds = 200;

    timer.restart();
    size_t sink = 0;
    for (int i = 0; i < rounds; ++i) {
        const HttpRequest request = client.from("children").select("id, first_name, child_allergies(*)")
                                        .eq("school_id", kSchool).ilike("last_name", "*O'Brien+*").order("first_name", true)
                                        .limit(50).buildRequest();
        sink += request.url.toEncoded().size();
        const json decoded = PostgrestBuilder::decodeResponse(HttpResponse{200, {}, body}, PostgrestBuilder::ResultShape::Rows);
        sink += decoded.size();
    }
    const double clientMicros = timer.nsecsElapsed() / 1000.0 / rounds;

    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        QUrl url(options.url + "/rest/v1/children");
        url.setQuery("select=id,first_name,child_allergies(*)&school_id=eq." + kSchool +
                     "&last_name=ilike.*O'Brien%2B*&order=first_name.asc.nullslast&limit=50");
        QNetworkRequest request(url);
        request.setRawHeader("Accept-Profile", "public");
        sink += url.toEncoded().size();
        const json decoded = json::parse(body.begin(), body.end());
        sink += decoded.size();
    }
    const double bareMicros = timer.nsecsElapsed() / 1000.0 / rounds;
    report("per request: build + decode 1,000 rows", clientMicros, bareMicros, "us");
    std::printf("(checksum %zu, rows %zu)\n", sink, all.size());
    return 0;
}
