#pragma once

// Runs a body with the machine in another time zone (TZ set and read
// again), the zone it had restored afterwards.

#include <QByteArray>
#include <QScopeGuard>
#include <QtGlobal>

#include <ctime>

namespace kestrin::test {

template<class Body>
void inTimeZone(const char *zone, Body body) {
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    auto restore = qScopeGuard([previous] {
        qputenv("TZ", previous);
        tzset();
    });
    body();
}

} // namespace kestrin::test
