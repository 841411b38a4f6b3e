// Requests per second of the backend client against the in-process stand-in,
// and the client's own work per request (building the request, decoding
// 1,000 rows), each beside the same work done with bare QNetworkAccessManager
// and nlohmann::json in the same run. Signed in as the demo school's teacher,
// so that the backend answers real rows (the school's children); the bare
// requests carry the same session. Baseline and client alternate sample by
// sample; each ratio is of one pair.

#include "../../../bench_support.h"

#include "core/backend/supabase_client.h"
#include "standin_server.h"
#include "state/async.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>
#include <memory>
#include <vector>

using namespace kestrin;
using json = nlohmann::ordered_json;

namespace {
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);

// Each request is awaited before the next is built, so a block's time divided by `count` is the
// time of one round trip. The sum of rows lets the caller check that real data came back.
QCoro::Task<int> clientRequests(SupabaseClient *client, int count) {
    int rows = 0;
    for (int i = 0; i < count; ++i) {
        const json result = co_await client->from("children").select("id, first_name").eq("school_id", kSchool)
                                .order("first_name", true).limit(20).execute();
        rows += int(result.size());
    }
    co_return rows;
}

// The URL, key and token are taken by value, so the coroutine keeps its own copies while it is
// suspended.
QCoro::Task<int> bareRequests(QNetworkAccessManager *nam, QUrl base, QByteArray key, QByteArray token, int count) {
    int rows = 0;
    for (int i = 0; i < count; ++i) {
        QUrl url(base.toString() + "/rest/v1/children");
        // The same columns, filter, order and limit as in clientRequests. Change both together, or
        // the ratio compares different queries.
        url.setQuery("select=id,first_name&school_id=eq." + kSchool + "&order=first_name.asc.nullslast&limit=20");
        QNetworkRequest request(url);
        request.setRawHeader("apikey", key);
        request.setRawHeader("Authorization", "Bearer " + token);
        request.setRawHeader("Accept-Profile", "public");
        QNetworkReply *reply = nam->get(request);
        co_await qCoro(reply).waitForFinished();
        const QByteArray body = reply->readAll();
        // The caller owns the reply that get() returns. The body has been read out by now, and
        // deletion waits for the event loop.
        reply->deleteLater();
        // With exceptions off, invalid JSON yields a discarded value, which is no array. The check
        // below thus stops the run both on broken JSON and on an error object.
        const json rowsRead = json::parse(body.begin(), body.end(), nullptr, false);
        if (!rowsRead.is_array())
            qFatal("the bare request was not answered with rows: %s", body.constData());
        rows += int(rowsRead.size());
    }
    co_return rows;
}

// start() is awaited to its end before the sign-in begins. The result is true whenever the
// coroutine gets to its end, so it carries no further detail.
QCoro::Task<bool> signedIn(SupabaseClient *client, QString email, QString password) {
    co_await client->start();
    co_await client->auth().signInWithPassword(email, password);
    co_return true;
}

// Sample i of both series must come from the same pair, and `bare` must be at least as long as
// `client`. 300 us against 200 us gives a ratio of 1.50. The median printed last is that of the
// pairs' ratios, not the ratio of the two medians.
void report(const char *what, const std::vector<double> &client, const std::vector<double> &bare, const char *unit) {
    std::vector<double> ratios;
    for (size_t i = 0; i < client.size(); ++i)
        ratios.push_back(client[i] / bare[i]);
    const auto c = bench::stats(client);
    const auto b = bench::stats(bare);
    const auto r = bench::stats(ratios);
    std::printf("%-40s client min %8.1f med %8.1f %s   bare min %8.1f med %8.1f %s   ratio min %.2f med %.2f\n", what,
                c.min, c.median, unit, b.min, b.median, unit, r.min, r.median);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    standin::StandinServer server;
    server.seedDemo();
    if (!server.start())
        qFatal("the stand-in did not start");
    // Written straight into the store, not through the client. The number is padded to four digits
    // ("Child 0007"), so sorting the names as text also sorts them by number.
    for (int i = 0; i < 1000; ++i)
        server.store().exec("INSERT INTO children (school_id, first_name, last_name, date_of_birth) VALUES (?, ?, ?, ?)",
                            {kSchool, QString("Child %1").arg(i, 4, 10, QChar('0')), "Bench", "2021-01-01"});

    SupabaseClientOptions options;
    options.url = server.baseUrl().toString();
    options.publishableKey = server.publishableKey();
    options.secretStore = std::make_shared<MemorySecretStore>();
    // The bare requests use one copy of the access token for the whole run. Without automatic
    // refresh the client stays on that same session, and no refresh falls into a timed block.
    options.auth.autoRefreshToken = false;
    SupabaseClient client(options);
    bench::await(signedIn(&client, QStringLiteral("teacher@demo.kestrin.test"), server.demoPassword()));
    // Needs the finished sign-in above, as the session is dereferenced at once.
    const QByteArray token = client.auth().currentSession()->accessToken.toUtf8();
    const QByteArray key = server.publishableKey().toUtf8();

    // 1. Round trips to the stand-in: blocks of requests, bare and client in turn.
    const int samples = 9;
    const int requests = 100;
    // One manager serves all bare requests, so connections it keeps open are reused from block to
    // block.
    QNetworkAccessManager nam;
    bench::await(bareRequests(&nam, server.baseUrl(), key, token, 20)); // warm-up
    bench::await(clientRequests(&client, 20));
    std::vector<double> clientMs, bareMs;
    int rowsPerRequest = 0;
    QElapsedTimer timer;
    for (int s = 0; s < samples; ++s) {
        // Which goes first alternates, so that neither always follows the other.
        for (int turn = 0; turn < 2; ++turn) {
            // True in turn 0 of even samples and in turn 1 of odd ones: sample 0 runs bare then
            // client, sample 1 client then bare. Each sample adds one value to both series, which
            // keeps their indexes paired for report().
            const bool bareTurn = (turn == 0) == (s % 2 == 0);
            timer.restart();
            const int rows = bareTurn ? bench::await(bareRequests(&nam, server.baseUrl(), key, token, requests))
                                      : bench::await(clientRequests(&client, requests));
            // Milliseconds per request; the push below turns them into microseconds, the unit
            // reported. A block of 50,000,000 ns is 50 ms, or 0.5 ms for each of 100 requests,
            // stored as 500.
            const double ms = timer.nsecsElapsed() / 1e6 / requests;
            (bareTurn ? bareMs : clientMs).push_back(ms * 1000);
            // Overwritten in every turn, so the last block's value is what gets printed and
            // checked. 2,000 rows over 100 requests give 20.
            rowsPerRequest = rows / requests;
        }
    }
    report("round trip (20 rows)", clientMs, bareMs, "us");

    // 2. The client's own work: building a request and decoding 1,000 rows.
    const json all = bench::await(client.from("children").select("*").eq("school_id", kSchool).execute());
    // Serialised once, outside the timer, so that both sides decode the same bytes.
    const QByteArray body = QByteArray::fromStdString(all.dump());
    const int rounds = 100;
    // Collects sizes from both sides and is printed at the end, so the compiler cannot drop the
    // timed work as unused.
    size_t sink = 0;
    std::vector<double> clientUs, bareUs;
    for (int s = 0; s < samples; ++s) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool bareTurn = (turn == 0) == (s % 2 == 0);
            timer.restart();
            for (int i = 0; i < rounds; ++i) {
                if (bareTurn) {
                    QUrl url(options.url + "/rest/v1/children");
                    // The plus sign is written as %2B because QUrl leaves a plain + in a query as
                    // it is, and servers commonly read that as a space. The client's side below
                    // passes the raw "+" to its builder.
                    url.setQuery("select=id,first_name,child_allergies(*)&school_id=eq." + kSchool +
                                 "&last_name=ilike.*O'Brien%2B*&order=first_name.asc.nullslast&limit=50");
                    QNetworkRequest request(url);
                    request.setRawHeader("Accept-Profile", "public");
                    // Nothing is sent in this part: encoding the URL stands for the end of
                    // building a request, on both sides.
                    sink += url.toEncoded().size();
                    const json decoded = json::parse(body.begin(), body.end());
                    sink += decoded.size();
                } else {
                    const HttpRequest request = client.from("children").select("id, first_name, child_allergies(*)")
                                                    .eq("school_id", kSchool).ilike("last_name", "*O'Brien+*")
                                                    .order("first_name", true).limit(50).buildRequest();
                    sink += request.url.toEncoded().size();
                    // A response made up on the spot, with status 200, no headers and the prepared
                    // body, lets the client's decoder run without the network.
                    const json decoded = PostgrestBuilder::decodeResponse(HttpResponse{200, {}, body},
                                                                          PostgrestBuilder::ResultShape::Rows);
                    sink += decoded.size();
                }
            }
            (bareTurn ? bareUs : clientUs).push_back(timer.nsecsElapsed() / 1000.0 / rounds);
        }
    }
    report("per request: build + decode rows", clientUs, bareUs, "us");
    std::printf("(checksum %zu, rows %zu, rows per round trip %d, %d samples)\n", sink, all.size(), rowsPerRequest,
                samples);
    // The integer division above makes rowsPerRequest 0 when the last block brought fewer than 100
    // rows, so a nearly empty answer also ends the run as failed.
    if (all.empty() || rowsPerRequest == 0)
        qFatal("the backend answered no rows: the benchmark would time empty answers");
    return 0;
}
