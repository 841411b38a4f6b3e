/*
 * Holds the state of one incident report while it is filled in, and exposes it to QML through
 * properties, list models and invokable methods. Choices and texts live in plain members, while
 * the rows that QML shows live in list models owned by the same object. QML reads through the
 * getters and rereads on the notify signals, some of which serve several properties at once.
 * Choosing a child takes two steps: one of the open methods comes first, then childPicked, with
 * the picker's mode kept in between.
 */
#pragma once

// The incident report form: which child, when, how serious, where on the
// body, what happened and what was done, first aid, the other children
// involved with a message for each one's parents, and who saw it.

#include "incident_forms.h"
#include "incident_providers.h"

#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QDateTime>
#include <QQmlEngine>

namespace kestrin {

// Equality is memberwise, so two rows that differ only in `selected` compare unequal. A new field
// joins the comparison by itself, but needs its own entry in m_severities to get a name there.
struct SeverityRow {
    QString value;
    QString label;
    QString description;
    QString example;
    QColor colour;
    QString iconName;
    bool selected = false;
    bool operator==(const SeverityRow &) const = default;
};

// toggleBodyPart identifies a part by `stored`, so a delegate has to pass that and not the label.
struct BodyPartRow {
    QString stored;
    QString label;
    bool selected = false;
    bool operator==(const BodyPartRow &) const = default;
};

// setMessage and removeInvolved find a card by childId alone, so two rows with the same id could
// not be told apart.
struct InvolvedRow {
    QString childId;
    QString name;
    QString letter;
    QString heading;
    QString hint;
    QString message;
    bool operator==(const InvolvedRow &) const = default;
};

struct PickerRow {
    QString childId;
    QString name;
    QString className;
    QString initials;
    QString photoUrl;
    bool allergy = false;
    bool marked = false;
    bool operator==(const PickerRow &) const = default;
};

// The message heading and field hint of an involved child's card.
QString involvedHeading(const QString &name);
QString involvedHint(const QString &name);

class IncidentReportViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString childId READ childId WRITE setChildId NOTIFY childChanged)
    Q_PROPERTY(bool hasChild READ hasChild NOTIFY childChanged)
    Q_PROPERTY(QString childText READ childText NOTIFY childChanged)
    Q_PROPERTY(bool childrenReady READ childrenReady NOTIFY childrenReadyChanged)
    Q_PROPERTY(QAbstractItemModel *severities READ severities CONSTANT)
    Q_PROPERTY(QAbstractItemModel *bodyParts READ bodyParts CONSTANT)
    Q_PROPERTY(QAbstractItemModel *involved READ involved CONSTANT)
    Q_PROPERTY(QAbstractItemModel *pickerChildren READ pickerChildrenModel CONSTANT)
    Q_PROPERTY(int pickerCount READ pickerCount NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerSearch READ pickerSearch WRITE setPickerSearch NOTIFY pickerChanged)
    Q_PROPERTY(QString severity READ severity NOTIFY severityChanged)
    Q_PROPERTY(bool firstAidGiven READ firstAidGiven WRITE setFirstAidGiven NOTIFY firstAidChanged)
    Q_PROPERTY(QDateTime occurredAt READ occurredAt NOTIFY occurredAtChanged)
    Q_PROPERTY(QString occurredAtText READ occurredAtText NOTIFY occurredAtChanged)
    Q_PROPERTY(QDate firstDate READ firstDate CONSTANT)
    Q_PROPERTY(QDate lastDate READ lastDate CONSTANT)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY textsChanged)
    Q_PROPERTY(QString actionTaken MEMBER m_actionTaken NOTIFY textsChanged)
    Q_PROPERTY(QString witnessedBy MEMBER m_witnessedBy NOTIFY textsChanged)
    Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY errorsChanged)
    Q_PROPERTY(QString actionError READ actionError NOTIFY errorsChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)

public:
    explicit IncidentReportViewModel(QObject *parent = nullptr);

    // No child reads as an empty string here. Use hasChild to test for one, as it looks at the
    // optional itself.
    QString childId() const { return m_childId.value_or(QString()); }
    void setChildId(const QString &id);
    bool hasChild() const { return m_childId.has_value(); }
    QString childText() const;
    // Ready means that a list is held, not that anyone is in it: an empty list gives true, an
    // unset one false.
    bool childrenReady() const { return m_children.has_value(); }
    // The models are members, so these pointers stay valid exactly as long as the form does and
    // must not be deleted by the caller.
    QAbstractItemModel *severities() { return &m_severities; }
    QAbstractItemModel *bodyParts() { return &m_bodyParts; }
    QAbstractItemModel *involved() { return &m_involved; }
    QAbstractItemModel *pickerChildrenModel() { return &m_picker; }
    // Read from the model at each call, so pickerChanged has to follow a change of its rows, or a
    // QML binding keeps the old number.
    int pickerCount() const { return int(m_picker.rowCount()); }
    QString pickerSearch() const { return m_pickerSearch; }
    void setPickerSearch(const QString &text);
    QString severity() const { return m_severity; }
    bool firstAidGiven() const { return m_firstAid; }
    void setFirstAidGiven(bool on);
    QDateTime occurredAt() const { return m_occurredAt; }
    // The namespace is spelled out because this method hides the free function of the same name;
    // without it the call would find the method, which takes no argument.
    QString occurredAtText() const { return kestrin::occurredAtText(m_occurredAt); }
    // Counted from the opening time, so the range stays put when the form is open past midnight.
    // Opened on 15 March, it runs from 8 to 15 March, eight days with both ends. Both properties
    // are CONSTANT, so a binding that has read them does not notice a later setOpenedAt.
    QDate firstDate() const { return m_openedAt.date().addDays(-7); }
    QDate lastDate() const { return m_openedAt.date(); }
    QString descriptionError() const { return m_errors.description; }
    QString actionError() const { return m_errors.actionTaken; }
    bool submitting() const { return m_submitting; }
    // Neither a property nor invokable, like involvedIds: C++ can call it, QML cannot.
    QStringList selectedBodyParts() const { return m_body; }
    QStringList involvedIds() const;

    Q_INVOKABLE void selectSeverity(const QString &value);
    Q_INVOKABLE void toggleBodyPart(const QString &stored);

    // The picker of the subject (marked) or of an involved child (the
    // candidates; false and a message when there is none).
    Q_INVOKABLE bool openChildPicker();
    Q_INVOKABLE bool openInvolvedPicker();
    // Carries only an id, so whether the child becomes the subject or an involved one depends on
    // which picker was opened before.
    Q_INVOKABLE void childPicked(const QString &childId);
    Q_INVOKABLE QString pickerEmptyText() const;

    Q_INVOKABLE void setMessage(const QString &childId, const QString &text);
    Q_INVOKABLE void removeInvolved(const QString &childId);

    // The two pickers of the time: a day, then a time; cancelling either
    // leaves the time as it was.
    Q_INVOKABLE void dayPicked(const QDate &day);
    // Brings no day of its own, so it relies on the dayPicked call before it.
    Q_INVOKABLE void timePicked(int hour, int minute);
    Q_INVOKABLE void timePickCancelled();

    Q_INVOKABLE void submit();

    // For tests: the clock the form opened with.
    void setOpenedAt(const QDateTime &at);

signals:
    // Notifies childId, hasChild and childText together, so it is also due when only the name
    // changes and the id stays.
    void childChanged();
    void childrenReadyChanged();
    void pickerChanged();
    void severityChanged();
    void firstAidChanged();
    void occurredAtChanged();
    // The generated setters of the three MEMBER properties emit this when QML writes a different
    // value. C++ code that assigns those members directly has to emit it itself.
    void textsChanged();
    void errorsChanged();
    void submittingChanged();
    // A snack bar message (floating or along the bottom edge).
    void notice(const QString &text, bool floating);
    // The report is saved: the screen closes.
    void saved();

protected:
    void attached() override;
    void showError(const QString &text) override { emit notice(text, false); }

private:
    enum class PickerMode { Subject, Involved };
    void refreshSeverities();
    void refreshBody();
    void refreshInvolved();
    void refreshPicker();
    void resolveChildName();
    const Child *findChild(const QString &id) const;

    // Unset means no child, which an empty string alone could not tell from an id that is empty.
    std::optional<QString> m_childId;
    // Separate from the id, so that a child can be set while its name is still unknown.
    std::optional<QString> m_childName;
    std::optional<QList<Child>> m_children;
    // A default, so severity() has a value before selectSeverity is first called.
    QString m_severity = kDefaultSeverity;
    QStringList m_body;
    bool m_firstAid = false;
    QDateTime m_openedAt;
    QDateTime m_occurredAt;
    // Keeps a half-finished pick out of m_occurredAt; writing the day there at once would change
    // the time even if the second picker were then cancelled.
    std::optional<QDate> m_pendingDay;
    QString m_description;
    QString m_actionTaken;
    QString m_witnessedBy;
    ReportErrors m_errors;
    QList<InvolvedRow> m_involvedRows;
    // From the click until the report is saved and the screen closes.
    BusyFlag m_submitting{this, &IncidentReportViewModel::submittingChanged};
    PickerMode m_pickerMode = PickerMode::Subject;
    QList<Child> m_pickerBase;
    QString m_pickerSearch;

    // Each pair ties a name to the row field behind it. The names are plain strings, so a delegate
    // still using an old one after a rename fails only at run time, not when this compiles.
    RecordListModel<SeverityRow> m_severities{{{"value", &SeverityRow::value},
                                               {"label", &SeverityRow::label},
                                               {"description", &SeverityRow::description},
                                               {"example", &SeverityRow::example},
                                               {"colour", &SeverityRow::colour},
                                               {"iconName", &SeverityRow::iconName},
                                               {"selected", &SeverityRow::selected}},
                                              &SeverityRow::value};
    RecordListModel<BodyPartRow> m_bodyParts{
        {{"stored", &BodyPartRow::stored}, {"label", &BodyPartRow::label}, {"selected", &BodyPartRow::selected}},
        &BodyPartRow::stored};
    RecordListModel<InvolvedRow> m_involved{{{"childId", &InvolvedRow::childId},
                                             {"name", &InvolvedRow::name},
                                             {"letter", &InvolvedRow::letter},
                                             {"heading", &InvolvedRow::heading},
                                             {"hint", &InvolvedRow::hint},
                                             {"message", &InvolvedRow::message}},
                                            &InvolvedRow::childId};
    // One model and one search text serve both pickers, so the two cannot show different rows side
    // by side.
    RecordListModel<PickerRow> m_picker{{{"childId", &PickerRow::childId},
                                         {"name", &PickerRow::name},
                                         {"className", &PickerRow::className},
                                         {"initials", &PickerRow::initials},
                                         {"photoUrl", &PickerRow::photoUrl},
                                         {"allergy", &PickerRow::allergy},
                                         {"marked", &PickerRow::marked}},
                                        &PickerRow::childId};
};

} // namespace kestrin
