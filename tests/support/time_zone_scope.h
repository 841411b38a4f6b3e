#pragma once

// The machine's time zone for a while: TZ set and read again, then the zone
// it had put back (or TZ unset again) when the scope ends. An empty zone
// leaves the machine's zone as it is.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace kestrin::test {

class TimeZoneScope {
public:
    explicit TimeZoneScope(const QByteArray &zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")), m_set(!zone.isEmpty()) {
        if (m_set) {
            qputenv("TZ", zone);
            tzset();
        }
    }
    ~TimeZoneScope() {
        if (!m_set)
            return;
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope &) = delete;
    TimeZoneScope &operator=(const TimeZoneScope &) = delete;

private:
    bool m_had;
    QByteArray m_old;
    bool m_set;
};

// Runs `body` with the machine in `zone`.
template<class Body>
void inTimeZone(const char *zone, Body body) {
    const TimeZoneScope scope(zone);
    body();
}

} // namespace kestrin::test
