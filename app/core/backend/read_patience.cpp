#include "read_patience.h"

#include <algorithm>
#include <utility>

namespace kestrin {

ReadPatience &ReadPatience::instance() {
    // Kept to the end of the process (reads may finish while it shuts down).
    static ReadPatience *patience = new ReadPatience;
    return *patience;
}

ReadPatience::ReadPatience() {
    m_late.setSingleShot(true);
    connect(&m_late, &QTimer::timeout, this, &ReadPatience::emitLate);
}

bool ReadPatience::silent() const {
    return m_silentSince.isValid() && m_silentSince.elapsed() < kSilenceLasts.count();
}

std::chrono::milliseconds ReadPatience::current() const {
    return silent() ? std::chrono::milliseconds(0) : m_patience;
}

void ReadPatience::unanswered() { m_silentSince.start(); }

void ReadPatience::away() { m_away = true; }

void ReadPatience::answered() {
    // Back after being away: the reads of that time are read again.
    if (std::exchange(m_away, false))
        reportLate();
}

void ReadPatience::heard() {
    m_silentSince.invalidate();
    answered();
}

void ReadPatience::answeredLate() {
    heard();
    reportLate();
}

void ReadPatience::reportLate() {
    if (m_late.isActive())
        return;
    // Several late answers come together: one report for all, and not more
    // often than every lateQuietMs.
    qint64 wait = 300;
    if (m_lastLate.isValid())
        wait = std::max<qint64>(wait, m_lateQuietMs - m_lastLate.elapsed());
    m_late.start(int(wait));
}

void ReadPatience::emitLate() {
    m_lastLate.start();
    emit lateAnswers();
}

void ReadPatience::reset(std::chrono::milliseconds patience, int lateQuietMs) {
    m_patience = patience;
    m_lateQuietMs = lateQuietMs;
    m_silentSince.invalidate();
    m_lastLate.invalidate();
    m_late.stop();
    m_away = false;
}

} // namespace kestrin

#include "moc_read_patience.cpp"
