/*
 * Keeps a time and a separate draft of it, where accept() copies the draft to the value and
 * cancel() copies the value back. The setters bound their input before comparing, so a call that
 * ends on the stored number emits nothing.
 */
#include "time_logic.h"

#include <algorithm>

namespace kestrin {

int boundedHour(int hour) { return std::clamp(hour, 0, 23); }
int boundedMinute(int minute) { return std::clamp(minute, 0, 59); }

QString formatTime24(int hour, int minute) {
    // Each number is padded with zeros to width 2 in base 10: (7, 75) gives "07:59".
    return QStringLiteral("%1:%2")
        .arg(boundedHour(hour), 2, 10, QLatin1Char('0'))
        .arg(boundedMinute(minute), 2, 10, QLatin1Char('0'));
}

void KestrinTimePickerState::setHour(int hour) {
    hour = boundedHour(hour);
    if (hour == m_hour)
        return;
    m_hour = hour;
    emit valueChanged();
}

void KestrinTimePickerState::setMinute(int minute) {
    minute = boundedMinute(minute);
    if (minute == m_minute)
        return;
    m_minute = minute;
    emit valueChanged();
}

void KestrinTimePickerState::setDraftHour(int hour) {
    hour = boundedHour(hour);
    if (hour == m_draftHour)
        return;
    m_draftHour = hour;
    emit draftChanged();
}

void KestrinTimePickerState::setDraftMinute(int minute) {
    minute = boundedMinute(minute);
    if (minute == m_draftMinute)
        return;
    m_draftMinute = minute;
    emit draftChanged();
}

void KestrinTimePickerState::begin(int hour, int minute) {
    setHour(hour);
    setMinute(minute);
    // Copied from the members, not the arguments, so the draft starts from the bounded value:
    // begin(25, 5) gives 23:05 in both.
    setDraftHour(m_hour);
    setDraftMinute(m_minute);
}

void KestrinTimePickerState::accept() {
    // Each setter signals on its own, so going from 09:30 to 10:15 passes through 10:30; accepted
    // follows once both are set, even if nothing changed.
    setHour(m_draftHour);
    setMinute(m_draftMinute);
    emit accepted(m_hour, m_minute);
}

void KestrinTimePickerState::cancel() {
    setDraftHour(m_hour);
    setDraftMinute(m_minute);
    emit cancelled();
}

} // namespace kestrin

#include "moc_time_logic.cpp"
