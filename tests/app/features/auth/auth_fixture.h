/*
 * Builds the pieces in the order they depend on each other: the seeded server, a client of it, the
 * database, the cache over both and last the container. Tests sign in with `signIn`, act through
 * the container or a repository, and look at the traffic with `requests`. A second client from
 * `makeClient` talks to the same server, but the cache follows the session of the fixture's own
 * client.
 */
#pragma once

// A signed-out client of an in-process stand-in with the demo school, a local
// store in a temporary folder, and a provider container over both.

#include "core/backend/read_patience.h"
#include "../../core/backend/standin_fixture.h"
#include "core/backend/backend_client_provider.h"
#include "core/db/app_database.h"
#include "core/db/entity_cache_service.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_repository.h"

#include "log_capture.h"

#include <QTemporaryDir>

#include <memory>

namespace testing {

using kestrin::standin::DemoAccount;

inline const QString kHeadmaster = QStringLiteral("headmaster@demo.kestrin.test");
inline const QString kTeacher = QStringLiteral("teacher@demo.kestrin.test");
inline const QString kWaiting = QStringLiteral("waiting@demo.kestrin.test");

class AuthFixture {
public:
    explicit AuthFixture(std::vector<kestrin::Override> extra = {}) {
        // Seeding comes before the start, so the demo accounts exist when the first request
        // arrives.
        server.seedDemo();
        if (!server.start())
            throw std::runtime_error("the stand-in did not start");
        client = makeClient();
        kestrin::AppDatabase::Options options;
        options.filePath = dir.filePath(QStringLiteral("local.sqlite"));
        db = std::make_shared<kestrin::AppDatabase>(options);
        // The cache as the app keeps it: the rows of the user signed in on `client`.
        cache = std::make_shared<kestrin::EntityCacheService>(db, kestrin::EntityCacheService::Clock{},
                                                              kestrin::sessionUserOf(client.get()));
        std::vector<kestrin::Override> overrides{
            kestrin::supabaseClientProvider.overrideWithValue(client.get()),
            kestrin::appDatabaseProvider.overrideWithValue(db),
        };
        // The caller's overrides follow the fixture's own two in the list.
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<kestrin::ProviderContainer>(std::move(overrides));
        // A backend another test made silent is not this one's.
        kestrin::ReadPatience::instance().reset();
    }
    // The container goes first because it holds the client as a plain pointer, then the cache and
    // the database it uses. The client, the folder and the server follow as members, in reverse
    // order of declaration.
    ~AuthFixture() {
        container.reset();
        cache.reset();
        db.reset();
    }

    // Each client gets a secret store of its own in memory, so a second one starts signed out,
    // like another device.
    std::unique_ptr<kestrin::SupabaseClient> makeClient() {
        auto c = std::make_unique<kestrin::SupabaseClient>(clientOptions(server, std::make_shared<kestrin::MemorySecretStore>()));
        await(c->start());
        return c;
    }
    void signIn(const QString &email, kestrin::SupabaseClient *on = nullptr) {
        await(( on ? on : client.get())->auth().signInWithPassword(email, server.demoPassword()));
    }
    // A null `on` means the fixture's client. The cache is shared in either case.
    kestrin::AuthRepository repository(kestrin::SupabaseClient *on = nullptr) {
        return kestrin::AuthRepository(on ? *on : *client, cache);
    }
    QList<kestrin::standin::RecordedRequest> requests(const QString &prefix = QStringLiteral("/")) const {
        return recorded(server, prefix);
    }

    StandinServer server;
    QTemporaryDir dir;
    std::unique_ptr<kestrin::SupabaseClient> client;
    std::shared_ptr<kestrin::AppDatabase> db;
    std::shared_ptr<kestrin::EntityCacheService> cache;
    std::unique_ptr<kestrin::ProviderContainer> container;
};

} // namespace testing
