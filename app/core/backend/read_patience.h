#pragma once

// How long a read waits for the backend before the local cache answers.
//
// A backend that takes the connection and then says nothing would hold every
// screen for the whole request timeout. So a read that holds cached rows
// waits for the backend only for a while (`patience`) and then shows them;
// the backend's read goes on and keeps what it reads. Once one read has waited
// in vain the backend counts as silent for a while: the reads that follow
// answer from the cache at once. The first answer the backend gives ends the
// silence.
//
// Reads the cache answered for that the backend answers later are reported
// together (lateAnswers), at most once per `lateQuietMs`, so the screens can
// read them again. So is the backend's first answer after a read that found
// no backend at all (it was away): what was read meanwhile came from the
// cache or failed.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace kestrin {

class ReadPatience : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPatience{2500};
    static constexpr std::chrono::milliseconds kSilenceLasts{15000};
    static constexpr int kLateQuietMs = 10000;

    // The one of the process.
    static ReadPatience &instance();

    // How long a read with cached rows waits now: zero while the backend is silent.
    std::chrono::milliseconds current() const;
    bool silent() const;

    // The backend did not answer a read within its patience.
    void unanswered();
    // A request got no answer at all (no connection, a connection closed unanswered).
    void away();
    // A request was answered (rows, or an error status): after being away,
    // the reads of that time are reported (lateAnswers).
    void answered();
    // The backend answered something (rows or its own error).
    void heard();
    // A read the cache answered for has been answered by the backend since.
    void answeredLate();

    // For tests: back to a backend never heard of, and the times used.
    void reset(std::chrono::milliseconds patience = kPatience, int lateQuietMs = kLateQuietMs);

signals:
    void lateAnswers();

private:
    ReadPatience();
    void emitLate();
    void reportLate();

    std::chrono::milliseconds m_patience = kPatience;
    int m_lateQuietMs = kLateQuietMs;
    QElapsedTimer m_silentSince; // invalid: not silent
    QElapsedTimer m_lastLate;    // invalid: none reported yet
    QTimer m_late;
    bool m_away = false;
};

} // namespace kestrin
