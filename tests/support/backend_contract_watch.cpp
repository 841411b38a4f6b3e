// Every test program watches the requests the app makes of its stand-ins:
// one to a table, procedure, function or service that the backend contract
// (core/backend/backend_contract.h) does not list fails the test that made
// it, so the whole suite, which drives every screen and action, is the test
// that the app relies only on what a school's own backend has. A request
// made outside any test function fails the program.
#include "backend_contract_watch.h"

#include "core/backend/backend_contract.h"

#include "standin_server.h"

#include <QByteArray>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> strayRequests{0};
std::atomic<int> probes{0};

void failOnStrayRequests() {
    if (strayRequests.load() > 0) {
        std::fprintf(stderr, "%d request(s) of the app outside the backend contract\n", strayRequests.load());
        std::_Exit(1);
    }
}

void watch(const kestrin::standin::RecordedRequest &request) {
    // Only the app's own requests: tests may call the stand-in as anyone.
    if (!request.header("x-client-info").startsWith("kestrin-staff") || probes.load() > 0)
        return;
    if (kestrin::backend::contractEntryOf(request.path))
        return;
    const QByteArray text = "the app called " + request.method + ' ' + request.path.toUtf8() +
                            ", which the backend contract does not list";
    if (QTest::currentTestFunction()) {
        QTest::qFail(text.constData(), __FILE__, __LINE__);
        return;
    }
    std::fprintf(stderr, "%s\n", text.constData());
    if (strayRequests.fetch_add(1) == 0)
        std::atexit(failOnStrayRequests);
}

struct Install {
    Install() { kestrin::standin::StandinServer::setObserverOfNewServers(watch); }
} install;

} // namespace

kestrin::test::ProbesOutsideTheContract::ProbesOutsideTheContract() { ++probes; }
kestrin::test::ProbesOutsideTheContract::~ProbesOutsideTheContract() { --probes; }
