#pragma once

// Where the app reads "now": one clock, through clockProvider. The system's
// local time unless a test (or the component gallery) puts a clock of its
// own in its place:
//   ProviderContainer c({clockProvider.overrideWithValue(std::make_shared<FixedClock>(moment))});

#include "state/provider.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <memory>

namespace kestrin {

class Clock {
public:
    virtual ~Clock() = default;
    // The current moment, in local time.
    virtual QDateTime now() const = 0;
    // The local calendar date of now.
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until it is set or moved on.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime moment) : m_now(std::move(moment)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &moment) { m_now = moment; }
    void advanceSecs(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};

// The clock as a plain function of now, for code that takes one (the
// repositories' `Clock` parameters).
std::function<QDateTime()> nowFunction(std::shared_ptr<const Clock> clock);

// The app's clock: a SystemClock unless overridden.
extern const Provider<std::shared_ptr<Clock>> clockProvider;

} // namespace kestrin
