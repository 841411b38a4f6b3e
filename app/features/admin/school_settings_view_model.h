#pragma once

// School settings (/admin/school-settings): the school's details with their
// edit sheet, and the operating days as seven weekday toggles.

#include "viewmodel/view_model.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin {

// The signed-in user's school row (the first role's school); none without a
// user, a role, or a row (online or cached). Dropped when nobody watches it.
extern const FutureProvider<std::optional<nlohmann::ordered_json>> schoolDetailProvider;

// The operating days a school row holds: its settings' operating_days, Monday
// to Friday when that is missing, and also when the settings cannot be read.
QSet<int> operatingDaysOfRow(const nlohmann::ordered_json &row);

// What the details sheet writes: the trimmed name, and the address, phone and
// e-mail trimmed or null when blank.
nlohmann::ordered_json schoolDetailsPatch(const QString &name, const QString &address, const QString &phone,
                                          const QString &email);

// One weekday toggle.
struct DayToggle {
    int weekday = 0;
    QString label;   // "Mon" … "Sun", English in both languages
    bool on = false;
    bool operator==(const DayToggle &) const = default;
};
QList<DayToggle> dayToggles(const QSet<int> &days);

// One line of the details card.
struct SchoolDetailLine {
    QString key;     // "name", "address", "phone", "email"
    QString iconName;
    QString label;   // English in both languages
    QString value;
    bool operator==(const SchoolDetailLine &) const = default;
};
// The name always; address, phone and e-mail only when present and not empty.
QList<SchoolDetailLine> schoolDetailLines(const nlohmann::ordered_json &row);

class SchoolSettingsViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(bool hasRow READ hasRow NOTIFY rowChanged)
    Q_PROPERTY(QString schoolId READ schoolId NOTIFY rowChanged)
    Q_PROPERTY(QString name READ name NOTIFY rowChanged)
    Q_PROPERTY(QString address READ address NOTIFY rowChanged)
    Q_PROPERTY(QString phone READ phone NOTIFY rowChanged)
    Q_PROPERTY(QString email READ email NOTIFY rowChanged)
    Q_PROPERTY(QAbstractItemModel *details READ details CONSTANT)
    Q_PROPERTY(QAbstractItemModel *days READ days CONSTANT)

public:
    explicit SchoolSettingsViewModel(QObject *parent = nullptr);
    AsyncState *state() { return &m_state; }
    bool hasRow() const { return m_row.has_value(); }
    QString schoolId() const { return m_schoolId; }
    QString name() const { return text("name"); }
    QString address() const { return text("address"); }
    QString phone() const { return text("phone"); }
    QString email() const { return text("email"); }
    QAbstractItemModel *details() { return &m_details; }
    QAbstractItemModel *days() { return &m_days; }
    QSet<int> shownDays() const { return m_shownDays; }
    bool writingDays() const { return m_writing; }

    // Pull-to-refresh: the row and the school's modules load again.
    Q_INVOKABLE void refresh();
    // A tap on a weekday toggle (1 Monday … 7 Sunday). The toggle shows its
    // new state at once; writes run one after another, each carrying every
    // tap made so far, so rapid taps never lose a day. A failed write puts
    // the toggles back to the days last stored.
    Q_INVOKABLE void toggleDay(int weekday);

    // Ends when every tap so far has been written (or a write failed).
    QCoro::Task<void> writeDays();

signals:
    void rowChanged();

protected:
    void attached() override;

private:
    QString text(const char *key) const;
    void showRow(const std::optional<nlohmann::ordered_json> &row);
    void showDays(const QSet<int> &days);

    AsyncState m_state;
    std::optional<nlohmann::ordered_json> m_row;
    RecordListModel<SchoolDetailLine> m_details{{{"key", &SchoolDetailLine::key},
                                                 {"iconName", &SchoolDetailLine::iconName},
                                                 {"label", &SchoolDetailLine::label},
                                                 {"value", &SchoolDetailLine::value}},
                                                &SchoolDetailLine::key};
    RecordListModel<DayToggle> m_days{{{"weekday", &DayToggle::weekday},
                                       {"label", &DayToggle::label},
                                       {"on", &DayToggle::on}},
                                      &DayToggle::weekday};
    // What the toggles show (every tap so far) and what the backend holds.
    QSet<int> m_shownDays;
    QSet<int> m_storedDays;
    // The settings object as stored, written back with only the days replaced.
    nlohmann::ordered_json m_settings;
    QString m_schoolId;
    bool m_writing = false;
};

class EditSchoolViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString schoolId MEMBER m_schoolId NOTIFY fieldsChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY fieldsChanged)
    Q_PROPERTY(QString address MEMBER m_address NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY nameErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    using ViewModel::ViewModel;
    QString nameError() const { return m_nameError; }
    bool busy() const { return m_busy; }
    void setFields(const QString &schoolId, const QString &name, const QString &address, const QString &phone,
                   const QString &email);

    Q_INVOKABLE void save() { fireAndForget(saveNow()); }
    // A blank name says "Required" and writes nothing.
    QCoro::Task<void> saveNow();

signals:
    void fieldsChanged();
    void nameErrorChanged();
    void busyChanged();
    void saved();

private:
    void setBusy(bool on);
    QString m_schoolId;
    QString m_name;
    QString m_address;
    QString m_phone;
    QString m_email;
    QString m_nameError;
    bool m_busy = false;
};

} // namespace kestrin
