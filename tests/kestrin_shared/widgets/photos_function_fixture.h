#pragma once

// The stand-in with its demo school, a client signed in as the demo teacher,
// and the shared picture views (avatar, network image) pointed at both.

#include "../../app/core/backend/standin_fixture.h"
#include "test_waits.h"

#include "widgets/network_image_cache.h"
#include "widgets/photos_function.h"

#include <QUrl>

#include <memory>

namespace testing {

#if KESTRIN_HAVE_STANDIN
struct PhotosFunctionFixture {
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<kestrin::SupabaseClient> client;

    // Starts the server and signs in; false when the server did not start.
    bool start() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        if (!server->start())
            return false;
        client = std::make_unique<kestrin::SupabaseClient>(
            clientOptions(*server, std::make_shared<kestrin::MemorySecretStore>()));
        await(client->start());
        await(client->auth().signInWithPassword("teacher@demo.kestrin.test", server->demoPassword()));
        kestrin::AvatarBackend backend;
        const kestrin::KestrinConfig config = this->config();
        backend.config = [config] { return config; };
        kestrin::SupabaseClient *signedIn = client.get();
        backend.accessToken = [signedIn] {
            const auto session = signedIn->auth().currentSession();
            return session ? session->accessToken : QString();
        };
        kestrin::setAvatarBackend(backend);
        return true;
    }

    // Between tests: no faults, no recorded requests, no pictures kept.
    void reset() {
        server->clearFaults();
        server->clearRequests();
        kestrin::NetworkImageCache::instance().clear();
    }

    kestrin::KestrinConfig config() const {
        return kestrin::KestrinConfig{server->baseUrl().toString(), server->publishableKey()};
    }
    QString accessToken() const { return client->auth().currentSession()->accessToken; }

    // A signed address of a stored key, as the function answers it now.
    QUrl signedUrl(const QString &key, bool avatar = false) const {
        const auto body = avatar ? kestrin::photos_function::avatarUrlBody(key, accessToken())
                                 : kestrin::photos_function::urlBody(key, accessToken());
        kestrin::PhotosFunctionClient function;
        const auto reply = await(function.post(config(), body, kestrin::test::kPatienceMs));
        return QUrl(QString::fromStdString(kestrin::photos_function::replyObject(reply.body)["url"].get<std::string>()));
    }

    // How many requests of `method` the server took on paths starting with `prefix`.
    int requests(const QByteArray &method, const QString &prefix) const {
        int n = 0;
        for (const auto &r : recorded(*server, prefix))
            n += r.method == method;
        return n;
    }
};
#endif

} // namespace testing
