#pragma once

// The weekly planner of one class: the week bar, the editor of the week on
// show (theme, description, four chip lists, notes, child of the week), the
// child picker and the save.

#include "data/models/child.h"
#include "data/models/weekly_content.h"
#include "weekly_content_forms.h"
#include "viewmodel/view_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include <optional>

namespace kestrin {

// A child as the picker lists it.
struct WeeklyPickRow {
    QString id;
    QString name;
    QString initials;
    QString photoUrl;
    bool chosen = false;
    bool operator==(const WeeklyPickRow &) const = default;
};
// The class's children whose lower-case full name holds the lower-case
// search, sorted by full name as written; `chosen` marks one.
QList<WeeklyPickRow> weeklyPickRows(const QList<Child> &children, const QString &search, const QString &chosen);

class WeeklyContentViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY classIdChanged)
    Q_PROPERTY(QString weekRange READ weekRange NOTIFY weekChanged)
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(int editorRevision READ editorRevision NOTIFY editorChanged)
    Q_PROPERTY(QString theme MEMBER m_theme NOTIFY fieldsChanged)
    Q_PROPERTY(QString themeDescription MEMBER m_themeDescription NOTIFY fieldsChanged)
    Q_PROPERTY(QString notes MEMBER m_notes NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList songs READ songs NOTIFY listsChanged)
    Q_PROPERTY(QStringList books READ books NOTIFY listsChanged)
    Q_PROPERTY(QStringList activities READ activities NOTIFY listsChanged)
    Q_PROPERTY(QStringList goals READ goals NOTIFY listsChanged)
    Q_PROPERTY(bool childShown READ childShown NOTIFY childChanged)
    Q_PROPERTY(QString childName READ childName NOTIFY childChanged)
    Q_PROPERTY(QString childInitials READ childInitials NOTIFY childChanged)
    Q_PROPERTY(QString childPhoto READ childPhoto NOTIFY childChanged)
    Q_PROPERTY(QString childClass READ childClass NOTIFY childChanged)
    Q_PROPERTY(QAbstractItemModel *pickerChildren READ pickerChildren CONSTANT)
    Q_PROPERTY(kestrin::AsyncState *pickerState READ pickerState CONSTANT)
    Q_PROPERTY(QString pickerSearch READ pickerSearch WRITE setPickerSearch NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerEmptyText READ pickerEmptyText NOTIFY pickerChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    explicit WeeklyContentViewModel(QObject *parent = nullptr);

    QString classId() const { return m_classId; }
    void setClassId(const QString &id);
    QString weekRange() const;
    AsyncState *state() { return &m_state; }
    int editorRevision() const { return m_revision; }
    QStringList songs() const { return m_songs; }
    QStringList books() const { return m_books; }
    QStringList activities() const { return m_activities; }
    QStringList goals() const { return m_goals; }
    bool childShown() const { return m_child.has_value(); }
    QString childName() const { return m_child ? m_child->fullName() : QString(); }
    QString childInitials() const { return m_child ? m_child->initials() : QString(); }
    QString childPhoto() const { return m_child ? m_child->photoUrl.value_or(QString()) : QString(); }
    QString childClass() const { return m_child ? m_child->className.value_or(QString()) : QString(); }
    std::optional<QString> chosenChildId() const { return m_chosen; }
    QAbstractItemModel *pickerChildren() { return &m_picker; }
    AsyncState *pickerState() { return &m_pickerState; }
    QString pickerSearch() const { return m_pickerSearch; }
    void setPickerSearch(const QString &text);
    QString pickerEmptyText() const;
    bool saving() const { return m_saving.isOn(); }
    QDate weekStart() const;

    Q_INVOKABLE void previousWeek() { changeWeek(-1); }
    Q_INVOKABLE void nextWeek() { changeWeek(1); }
    // A chip list by name ("songs", "books", "activities", "goals"): what is
    // typed in its input, adding it (true when added: the input is cleared)
    // and removing the chip at a position.
    Q_INVOKABLE void setPending(const QString &list, const QString &text);
    Q_INVOKABLE QString pending(const QString &list) const;
    Q_INVOKABLE bool add(const QString &list);
    Q_INVOKABLE void remove(const QString &list, int index);
    Q_INVOKABLE void childPicked(const QString &childId);
    Q_INVOKABLE void clearChild();
    // Saves the week on show (one save at a time): "Saved!" or "Error: …".
    Q_INVOKABLE void save();
    // The accent of a section card ("theme", "songs", …, "notes").
    Q_INVOKABLE QColor sectionAccent(const QString &section) const { return weekly::sectionAccent(section); }

    void changeWeek(int weeks);
    QCoro::Task<void> submit();

signals:
    void classIdChanged();
    void weekChanged();
    void editorChanged();
    void fieldsChanged();
    void listsChanged();
    void childChanged();
    void pickerChanged();
    void savingChanged();
    // What is typed in a list's input changed from here (cleared, committed).
    void pendingChanged(const QString &list);

protected:
    void attached() override;

private:
    QStringList *listNamed(const QString &list);
    QString *pendingNamed(const QString &list);
    void bindClass();
    void loadFrom(const std::optional<WeeklyContent> &record);
    void refreshChild();
    void refreshPicker();

    QString m_classId;
    QDateTime m_selected;
    AsyncState m_state;
    std::optional<WeeklyContent> m_record; // the record on show
    bool m_hasRecordState = false;
    int m_revision = 0;
    QString m_theme;
    QString m_themeDescription;
    QString m_notes;
    QStringList m_songs, m_books, m_activities, m_goals;
    QString m_songInput, m_bookInput, m_activityInput, m_goalInput;
    std::optional<QString> m_chosen;
    std::optional<Child> m_child;
    QList<Child> m_children;
    AsyncState m_pickerState;
    QString m_pickerSearch;
    BusyFlag m_saving{this, &WeeklyContentViewModel::savingChanged};
    std::optional<Subscription> m_recordSubscription;
    std::optional<Subscription> m_childrenSubscription;
    RecordListModel<WeeklyPickRow> m_picker{{{"childId", &WeeklyPickRow::id},
                                             {"name", &WeeklyPickRow::name},
                                             {"initials", &WeeklyPickRow::initials},
                                             {"photoUrl", &WeeklyPickRow::photoUrl},
                                             {"chosen", &WeeklyPickRow::chosen}},
                                            &WeeklyPickRow::id};
};

} // namespace kestrin
