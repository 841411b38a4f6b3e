/*
 * Offers an event form to QML as properties, three row models and a handful of invokable actions.
 * The opener calls setUp, the view reads the properties and calls the pick, choose and toggle
 * functions, and save ends the round with saved() or a notice(). The form getters read straight
 * from m_form, so a change shows only once the matching signal is emitted. The choices work
 * differently: their state lies in the selected flag of the model rows.
 */
#pragma once

// The event form: a new school calendar event or the edit of one: title,
// description, first and last day, type, visibility (the whole school or
// chosen classes), yearly repeat; saved through the calendar repository.

#include "calendar_decisions.h"

#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QQmlEngine>

#include <functional>
#include <optional>

namespace kestrin {

// One selectable event type. value is the text form of the enum, which chooseType turns back into
// a type. Equality includes selected, so the same type with and without its mark counts as two
// different rows.
struct EventTypeRow {
    QString value;
    QString label;
    QString iconName;
    QColor colour;
    bool selected = false;
    bool operator==(const EventTypeRow &) const = default;
};

// One visibility choice, built like a type row but without a colour; its value goes back through
// chooseScope.
struct EventScopeRow {
    QString value;
    QString label;
    QString iconName;
    bool selected = false;
    bool operator==(const EventScopeRow &) const = default;
};

// One class of the school. Several of these rows can be selected at once, whereas type and scope
// each hold a single choice.
struct EventClassRow {
    QString classId;
    QString name;
    bool selected = false;
    bool operator==(const EventClassRow &) const = default;
};

// Properties share notify signals by the part of the form they depend on. endFirst and endInitial
// depend on the start day too, so they are announced by datesChanged along with the day texts. A
// new property needs the signal of each field it reads, or its bindings go stale.
class EventFormViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isEdit READ isEdit NOTIFY setUpChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY setUpChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY setUpChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY textsChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY textsChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY datesChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY datesChanged)
    Q_PROPERTY(bool spansDays READ spansDays NOTIFY datesChanged)
    Q_PROPERTY(QString spanText READ spanText NOTIFY datesChanged)
    // The pickers' ranges and opening days, at local midnight.
    Q_PROPERTY(QDateTime startFirst READ startFirst CONSTANT)
    Q_PROPERTY(QDateTime startLast READ startLast CONSTANT)
    Q_PROPERTY(QDateTime startInitial READ startInitial NOTIFY datesChanged)
    Q_PROPERTY(QDateTime endFirst READ endFirst NOTIFY datesChanged)
    Q_PROPERTY(QDateTime endLast READ endLast CONSTANT)
    Q_PROPERTY(QDateTime endInitial READ endInitial NOTIFY datesChanged)
    Q_PROPERTY(QAbstractItemModel *types READ types CONSTANT)
    Q_PROPERTY(QAbstractItemModel *scopes READ scopes CONSTANT)
    Q_PROPERTY(QAbstractItemModel *classes READ classes CONSTANT)
    Q_PROPERTY(bool showClasses READ showClasses NOTIFY scopeChanged)
    Q_PROPERTY(bool yearly READ yearly WRITE setYearly NOTIFY yearlyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)

public:
    explicit EventFormViewModel(QObject *parent = nullptr);

    // What the calendar hands the form when it opens it.
    void setUp(const QString &schoolId, const QDate &initialDate, const std::optional<CalendarEvent> &event,
               const QList<SchoolClass> &classes, std::function<void()> afterSave);

    bool isEdit() const { return m_isEdit; }
    QString heading() const;
    QString buttonText() const;
    QString title() const { return m_form.title; }
    void setTitle(const QString &text);
    QString description() const { return m_form.description; }
    void setDescription(const QString &text);
    QString startText() const { return calendar::formDateText(m_form.start); }
    QString endText() const { return calendar::formDateText(m_form.end); }
    // False for a one-day event: 3 May to 3 May gives false, 3 May to 4 May gives true.
    bool spansDays() const { return m_form.start != m_form.end; }
    QString spanText() const { return calendar::spanText(m_form.start, m_form.end); }
    // The outer limits don't depend on the form, so they can be static and CONSTANT.
    static QDateTime startFirst() { return calendar::kFormFirst.startOfDay(); }
    static QDateTime startLast() { return calendar::kFormLast.startOfDay(); }
    QDateTime startInitial() const;
    // The earliest end day offered is the current start day, so this limit moves whenever the
    // start does.
    QDateTime endFirst() const { return m_form.start.startOfDay(); }
    static QDateTime endLast() { return calendar::kFormLast.startOfDay(); }
    QDateTime endInitial() const;
    // The three models are members of this object and live as long as it does. Their rows are
    // replaced in place, so the pointers never change and the properties can be CONSTANT.
    QAbstractItemModel *types() { return &m_types; }
    QAbstractItemModel *scopes() { return &m_scopes; }
    QAbstractItemModel *classes() { return &m_classRows; }
    bool showClasses() const;
    bool yearly() const { return m_form.yearly; }
    void setYearly(bool on);
    bool saving() const { return m_saving.isOn(); }
    static QColor accent() { return QColor::fromRgba(calendar::kLogColour); }
    // A reference to the live form, not a snapshot: later edits show through it.
    const calendar::EventForm &form() const { return m_form; }

    // An invalid date is ignored by both pick functions, and only the day of a valid one is kept.
    Q_INVOKABLE void pickStart(const QDateTime &day);
    Q_INVOKABLE void pickEnd(const QDateTime &day);
    Q_INVOKABLE void chooseType(const QString &value);
    Q_INVOKABLE void chooseScope(const QString &value);
    // Changes the ticked classes only; the scope stays as it is.
    Q_INVOKABLE void toggleClass(const QString &classId);
    // Does nothing while a save is running or before a container is there.
    Q_INVOKABLE void save();

signals:
    // Covers the texts that differ between a new event and an edit, which change only in setUp.
    void setUpChanged();
    void textsChanged();
    void datesChanged();
    void scopeChanged();
    void yearlyChanged();
    void savingChanged();
    // A snack bar message.
    void notice(const QString &text);
    // The event is saved: the sheet closes.
    void saved();

private:
    // Each refresh rebuilds its whole row list from m_form, so call it after the form has changed,
    // not before.
    void refreshTypes();
    void refreshScopes();
    void refreshClasses();
    // Sends errors the base class reports down the same path as the form's own messages.
    void showError(const QString &text) override { emit notice(text); }

    calendar::EventForm m_form;
    // Chooses the heading and button texts only. Whether the event is created or updated depends
    // on its id.
    bool m_isEdit = false;
    QList<SchoolClass> m_schoolClasses;
    // Handed to the write by value, so it can still run after this object is gone. It may be
    // empty.
    std::function<void()> m_afterSave;
    // Bound to savingChanged, the notify signal of the saving property. It also guards save
    // against a second run.
    BusyFlag m_saving{this, &EventFormViewModel::savingChanged};

    // Ties each role name to the row field it reads. value is given once more at the end, as a
    // field that differs from row to row.
    RecordListModel<EventTypeRow> m_types{{{"value", &EventTypeRow::value},
                                           {"label", &EventTypeRow::label},
                                           {"iconName", &EventTypeRow::iconName},
                                           {"colour", &EventTypeRow::colour},
                                           {"selected", &EventTypeRow::selected}},
                                          &EventTypeRow::value};
    RecordListModel<EventScopeRow> m_scopes{{{"value", &EventScopeRow::value},
                                             {"label", &EventScopeRow::label},
                                             {"iconName", &EventScopeRow::iconName},
                                             {"selected", &EventScopeRow::selected}},
                                            &EventScopeRow::value};
    // Here classId takes that place, since two classes may share a name.
    RecordListModel<EventClassRow> m_classRows{{{"classId", &EventClassRow::classId},
                                                {"name", &EventClassRow::name},
                                                {"selected", &EventClassRow::selected}},
                                               &EventClassRow::classId};
};

} // namespace kestrin
