#pragma once

// A stand-in backend on loopback and clients of it, for the backend client's
// tests.

#include "core/backend/supabase_client.h"
#include "task_wait.h"

#if __has_include("standin_server.h")
#include "standin_server.h"
#define KESTRIN_HAVE_STANDIN 1
#else
#define KESTRIN_HAVE_STANDIN 0
#endif

#include <QTest>

#include <memory>

namespace testing {

#if KESTRIN_HAVE_STANDIN
using kestrin::standin::StandinServer;

// Options of a client of `server` whose secrets live in `store`; the
// automatic refresh is off unless a test turns it on.
inline kestrin::SupabaseClientOptions clientOptions(const StandinServer &server,
                                                    std::shared_ptr<kestrin::SecretStore> store) {
    kestrin::SupabaseClientOptions options;
    options.url = server.baseUrl().toString();
    options.publishableKey = server.publishableKey();
    options.secretStore = std::move(store);
    options.clientInfo = "kestrin-staff/test; platform=linux; runtime=cpp";
    options.auth.autoRefreshToken = false;
    options.auth.refreshRetryBaseMs = 10;
    options.auth.refreshRetryBudgetMs = 200;
    options.requestTimeoutMs = 5000;
    return options;
}

// The requests the server recorded whose path starts with prefix.
inline QList<kestrin::standin::RecordedRequest> recorded(const StandinServer &server, const QString &prefix) {
    QList<kestrin::standin::RecordedRequest> out;
    for (const auto &r : server.requests())
        if (r.path.startsWith(prefix))
            out.append(r);
    return out;
}
#endif

} // namespace testing

// Compares JSON values by their text (key order included).
#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(QString::fromStdString(nlohmann::ordered_json(actual).dump()),                                            \
             QString::fromStdString(nlohmann::ordered_json(expected).dump()))

#define REQUIRE_STANDIN()                                                                                              \
    do {                                                                                                               \
        if (!KESTRIN_HAVE_STANDIN)                                                                                     \
            QSKIP("the stand-in backend is not part of this build yet");                                              \
    } while (false)
