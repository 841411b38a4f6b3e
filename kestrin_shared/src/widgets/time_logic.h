#pragma once

// The 24-hour time picker's rules: times written "HH:mm" whatever the
// system's clock setting, and a picker that changes its value only when the
// user confirms.

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace kestrin {

// Hours 0 to 23 and minutes 0 to 59; a value outside is brought to the nearest end.
int boundedHour(int hour);
int boundedMinute(int minute);
// Two-digit hour, ":", two-digit minute on a 24-hour clock ("07:05").
QString formatTime24(int hour, int minute);

// The picker's value and the draft its wheels edit. begin() starts a draft
// from a value; accept() makes the draft the value; cancel() drops the draft,
// leaving the value as it was.
//
// QML: hour, minute (the value), draftHour, draftMinute, text ("HH:mm" of
// the value), draftText; begin(hour, minute), accept(), cancel(); accepted(hour,
// minute) after accept(), cancelled() after cancel().
class KestrinTimePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int hour READ hour WRITE setHour NOTIFY valueChanged)
    Q_PROPERTY(int minute READ minute WRITE setMinute NOTIFY valueChanged)
    Q_PROPERTY(int draftHour READ draftHour WRITE setDraftHour NOTIFY draftChanged)
    Q_PROPERTY(int draftMinute READ draftMinute WRITE setDraftMinute NOTIFY draftChanged)
    Q_PROPERTY(QString text READ text NOTIFY valueChanged)
    Q_PROPERTY(QString draftText READ draftText NOTIFY draftChanged)

public:
    using QObject::QObject;

    int hour() const { return m_hour; }
    void setHour(int hour);
    int minute() const { return m_minute; }
    void setMinute(int minute);
    int draftHour() const { return m_draftHour; }
    void setDraftHour(int hour);
    int draftMinute() const { return m_draftMinute; }
    void setDraftMinute(int minute);
    QString text() const { return formatTime24(m_hour, m_minute); }
    QString draftText() const { return formatTime24(m_draftHour, m_draftMinute); }

    // Sets the value to (hour, minute), bounded, and starts a draft from it.
    Q_INVOKABLE void begin(int hour, int minute);
    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE QString format(int hour, int minute) const { return formatTime24(hour, minute); }
    // A wheel's entry: the number with two digits ("07").
    Q_INVOKABLE QString twoDigits(int value) const { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

signals:
    void valueChanged();
    void draftChanged();
    void accepted(int hour, int minute);
    void cancelled();

private:
    int m_hour = 0;
    int m_minute = 0;
    int m_draftHour = 0;
    int m_draftMinute = 0;
};

} // namespace kestrin
