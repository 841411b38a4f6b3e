#pragma once

// The stand-in with the demo school, a client signed in as one of its
// accounts, and a provider container wired the way the app wires it (the
// photos function reached through the configuration record). `reconnect`
// builds a fresh container after signing in as somebody else.

#include "../../data/repositories/data_fixture.h"

#include "config/kestrin_config.h"
#include "core/backend/backend_client_provider.h"
#include "core/db/app_database.h"
#include "core/sync/reachability.h"
#include "state/provider.h"

#include <memory>

namespace kestrin::testing {

struct PhotoFixture {
    DataFixture data;
    std::shared_ptr<FakeReachabilityMonitor> monitor = std::make_shared<FakeReachabilityMonitor>();
    std::unique_ptr<ProviderContainer> container;

    explicit PhotoFixture(DemoUser as) : data(as) { build(); }
    ~PhotoFixture() { container.reset(); }

    void reconnect(DemoUser as) {
        container.reset();
        data.signInAs(as);
        build();
    }

    standin::StandinServer &server() { return data.server; }

    // The upload requests to the photos function, in order.
    QList<Json> uploads() const {
        QList<Json> out;
        for (const auto &r : data.server.requests())
            if (r.path == QStringLiteral("/functions/v1/photos") && r.method == "POST") {
                const Json body = Json::parse(r.body.toStdString(), nullptr, false);
                if (body.is_object() && body.value("action", std::string()) == "upload")
                    out << body;
            }
        return out;
    }

private:
    void build() {
        std::shared_ptr<ReachabilityMonitor> base = monitor;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            appDatabaseProvider.overrideWithValue(data.db),
            supabaseClientProvider.overrideWithValue(data.client.get()),
            reachabilityMonitorProvider.overrideWithValue(base),
            kestrinConfigProvider.overrideWithValue(
                KestrinConfig{data.server.baseUrl().toString(), data.server.publishableKey()}),
        });
    }
};

} // namespace kestrin::testing
