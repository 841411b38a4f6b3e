/*
 * The view model holds the loaded children, the selection and the picker's filter, and exposes
 * them to QML as properties and list models. Input comes in through the property setters,
 * resetPicker() and generate(); results go out through signals, several of which each cover a
 * group of properties, so a change to one member must emit the signal named in its NOTIFY. The row
 * structs are plain display values, built by the free functions or by the view model.
 */
#pragma once

// Parent invite codes (/admin/invite-codes): a code generated for a chosen
// child of the school, shown to be copied, and the school's unused codes with
// their expiry badges.

#include "data/models/child.h"
#include "data/models/school_class.h"
#include "manage_children_view_model.h"
#include "viewmodel/view_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin {

// The expiry badge of a code: "Expires today" once expired or within a day,
// else "Expires in %n day(s)" with the whole days left (24-hour days,
// truncated); red while fewer than two days are left, muted once expired.
struct ExpiryBadge {
    QString text;
    // The only field that tells an expired code from one on its last day, since both carry the
    // text "Expires today".
    QString kind; // "expired", "soon" or "fine"
    bool operator==(const ExpiryBadge &) const = default;
};
// The time is passed in, so a whole list can be judged against the same instant.
ExpiryBadge expiryBadge(const QDateTime &expires, const QDateTime &now);

// One listed code.
struct ParentCodeRow {
    QString id;
    QString code;
    QString childName;   // the embedded child's names, "Unknown" without one
    QString badgeText;   // empty: no expiry
    QString badgeKind;   // as ExpiryBadge::kind
    bool operator==(const ParentCodeRow &) const = default;
};
// Reads the string fields id, code and expires_at, and an embedded object "children" with
// first_name and last_name. Fields that are missing or of another type become empty text.
ParentCodeRow parentCodeRowOf(const nlohmann::ordered_json &row, const QDateTime &now);

// One row of the child picker.
struct PickerChildRow {
    QString id;
    QString name;
    QString initials;
    // Empty when the child has no photo.
    QString photoUrl;
    // Display text for the day the row was built, not a number to calculate with.
    QString age;
    bool operator==(const PickerChildRow &) const = default;
};

class ParentInviteCodesViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool userLoading READ userLoading NOTIFY schoolChanged)
    Q_PROPERTY(QString userError READ userError NOTIFY schoolChanged)
    Q_PROPERTY(bool hasSchool READ hasSchool NOTIFY schoolChanged)
    Q_PROPERTY(kestrin::AsyncState *childrenState READ childrenState CONSTANT)
    Q_PROPERTY(kestrin::AsyncState *codesState READ codesState CONSTANT)
    Q_PROPERTY(QAbstractItemModel *codes READ codes CONSTANT)
    Q_PROPERTY(QString codesTitle READ codesTitle NOTIFY codesChanged)
    Q_PROPERTY(QString selectedChildId READ selectedChildId WRITE setSelectedChildId NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedChildName READ selectedChildName NOTIFY selectionChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY generatingChanged)
    Q_PROPERTY(QString lastCode READ lastCode NOTIFY lastCodeChanged)
    Q_PROPERTY(QString lastCodeChild READ lastCodeChild NOTIFY lastCodeChanged)
    // The child picker.
    Q_PROPERTY(QString pickerQuery READ pickerQuery WRITE setPickerQuery NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerClass READ pickerClass WRITE setPickerClass NOTIFY pickerChanged)
    Q_PROPERTY(QAbstractItemModel *pickerChildren READ pickerChildren CONSTANT)
    Q_PROPERTY(QAbstractItemModel *pickerChips READ pickerChips CONSTANT)
    Q_PROPERTY(bool pickerShowsChips READ pickerShowsChips NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerCountText READ pickerCountText NOTIFY pickerChanged)

public:
    explicit ParentInviteCodesViewModel(QObject *parent = nullptr);

    bool userLoading() const { return m_userLoading; }
    QString userError() const { return m_userError; }
    bool hasSchool() const { return !m_schoolId.isEmpty(); }
    QString schoolId() const { return m_schoolId; }
    AsyncState *childrenState() { return &m_childrenState; }
    AsyncState *codesState() { return &m_codesState; }
    QAbstractItemModel *codes() { return &m_codes; }
    QString codesTitle() const;
    // QML sees an empty string for no selection, and writing an empty string clears it.
    QString selectedChildId() const { return m_selected.value_or(QString()); }
    void setSelectedChildId(const QString &id);
    QString selectedChildName() const;
    bool generating() const { return m_generating; }
    QString lastCode() const { return m_lastCode; }
    QString lastCodeChild() const { return m_lastCodeChild; }

    QString pickerQuery() const { return m_query; }
    void setPickerQuery(const QString &query);
    // Empty means every class, which is also the id carried by the "All" chip.
    QString pickerClass() const { return m_classFilter.value_or(QString()); }
    void setPickerClass(const QString &classId);
    QAbstractItemModel *pickerChildren() { return &m_pickerRows; }
    QAbstractItemModel *pickerChips() { return &m_chips; }
    // The list is either empty or "All" plus one chip per class, so a single class already gives
    // two chips and shows the row.
    bool pickerShowsChips() const { return m_chips.rowCount() > 1; }
    QString pickerCountText() const;
    // Counts the rows left after filtering, not all children of the school.
    int pickerCount() const { return m_pickerRows.rowCount(); }

    // The picker opens with an empty search and every class.
    Q_INVOKABLE void resetPicker();
    // Starts the coroutine without waiting for it; C++ callers that need to know when it ends
    // await generateNow().
    Q_INVOKABLE void generate() { fireAndForget(generateNow()); }
    // Reports a missing selection or a backend failure through message(), and a success through
    // lastCodeChanged(). It can finish before generating() turns false again.
    QCoro::Task<void> generateNow();

signals:
    void schoolChanged();
    void codesChanged();
    void selectionChanged();
    void generatingChanged();
    void lastCodeChanged();
    void pickerChanged();

protected:
    void attached() override;

private:
    // Ties the children and the codes to the current m_schoolId, so it must run after that member
    // is set. It does nothing for an empty id.
    void bindSchool();
    // Must be called after a change to m_children, m_query or m_classFilter, as the picker rows
    // are a stored result and not computed on reading. It emits pickerChanged itself.
    void updatePicker();
    void setGenerating(bool on);
    QDateTime now() const;

    // Starts as true so that, before the first user state arrives, the screen can tell waiting
    // apart from having no school.
    bool m_userLoading = true;
    QString m_userError;
    QString m_schoolId;
    AsyncState m_childrenState;
    AsyncState m_codesState;
    // Unfiltered and replaced as a whole on each load. The picker rows and both child names are
    // derived from it.
    QList<Child> m_children;
    // Holds only the id, so the name follows a reload. A reload does not clear it, even when the
    // child is no longer listed.
    std::optional<QString> m_selected;
    // Doubles as the guard against a second request, and stays true for a short while after a
    // success.
    bool m_generating = false;
    // Set together with m_lastCodeChild on success only; a later failure leaves the previous code
    // and name on show.
    QString m_lastCode;
    QString m_lastCodeChild;
    QString m_query;
    std::optional<QString> m_classFilter;
    // The strings are the role names that QML delegates use, so renaming one here means changing
    // the delegates too. The last argument names the field that identifies a row.
    RecordListModel<ParentCodeRow> m_codes{{{"codeId", &ParentCodeRow::id},
                                            {"code", &ParentCodeRow::code},
                                            {"childName", &ParentCodeRow::childName},
                                            {"badgeText", &ParentCodeRow::badgeText},
                                            {"badgeKind", &ParentCodeRow::badgeKind}},
                                           &ParentCodeRow::id};
    RecordListModel<PickerChildRow> m_pickerRows{{{"childId", &PickerChildRow::id},
                                                  {"name", &PickerChildRow::name},
                                                  {"initials", &PickerChildRow::initials},
                                                  {"photoUrl", &PickerChildRow::photoUrl},
                                                  {"age", &PickerChildRow::age}},
                                                 &PickerChildRow::id};
    // The "All" chip has an empty classId, which stays distinct as long as no class has an empty
    // id.
    RecordListModel<ClassFilterChip> m_chips{{{"classId", &ClassFilterChip::classId},
                                              {"label", &ClassFilterChip::label}},
                                             &ClassFilterChip::classId};
};

} // namespace kestrin
