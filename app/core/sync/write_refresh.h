#pragma once

// Providers that load again after this app wrote to a backend table they
// show. A provider (or a family: all its members) marks itself with the
// tables it reads, where it is defined:
//
//     const FutureProvider<AttendanceSummary> dashboardAttendanceProvider(...);
//     static const RefreshAfterWrite dashboardAttendanceAfterWrite(dashboardAttendanceProvider,
//                                                                  {"daily_logs", "children"});
//
// and a writer, once its write is done (sent or queued), tells the container:
//
//     refreshAfterWrite(container, "daily_logs");
//
// so that every screen showing rows of that table reads them again, with no
// list of screens kept by the writer. A provider that a screen watches loads
// again at once (keeping its value meanwhile), any other one at its next read.

#include "state/provider.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>

namespace kestrin {

class RefreshAfterWrite {
public:
    RefreshAfterWrite(const ProviderBase &provider, std::initializer_list<const char *> tables);
    RefreshAfterWrite(const FamilyBase &family, std::initializer_list<const char *> tables);
    RefreshAfterWrite(const RefreshAfterWrite &) = delete;
    RefreshAfterWrite &operator=(const RefreshAfterWrite &) = delete;
};

// The names of the providers and families marked for `table`, in mark order.
QStringList refreshedAfterWriteTo(const QString &table);

// Invalidates every provider and family marked for `table` in `container`.
// A mark whose invalidation throws is logged and passed over; answers how
// many were invalidated.
int refreshAfterWrite(ProviderContainer &container, const QString &table);

// Runs refreshAfterWrite when it goes out of scope: at the end of a write
// that may fail half-way (what was written before the failure is shown too).
class RefreshWhenDone {
public:
    RefreshWhenDone(ProviderContainer &container, QString table)
        : m_container(&container), m_alive(container.aliveFlag()), m_table(std::move(table)) {}
    ~RefreshWhenDone() {
        if (m_alive && *m_alive)
            refreshAfterWrite(*m_container, m_table);
    }
    RefreshWhenDone(const RefreshWhenDone &) = delete;
    RefreshWhenDone &operator=(const RefreshWhenDone &) = delete;

private:
    ProviderContainer *m_container;
    std::shared_ptr<const bool> m_alive;
    QString m_table;
};

} // namespace kestrin
