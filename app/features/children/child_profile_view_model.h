/*
 * Declares the object that QML binds the child profile to, with one optional child behind the
 * properties that childChanged() announces. Their getters compute from that child at each read and
 * fall back to an empty, false or zero answer without one. The row lists and the load state are
 * members handed out by pointer: the pointer stays the same while the contents change. Setting
 * childId and attaching to a container together start the loading, and the invokables build
 * locations or refresh data after a write.
 */
#pragma once

// The child profile: the header (photo, name, chips), the Details tab's cards
// and the quick actions, and who may edit. The edit sheet has its own view
// model (child_edit_view_model.h).

#include "child_profile.h"

#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>

namespace kestrin {

// One entry of the allergy list, with its texts and colour ready to show. A missing reaction or
// action is an empty string, so QML has no null to test for.
struct AllergyRow {
    QString id;
    QString allergen;
    QString severityLabel;
    QColor severityColour;
    QString reaction;
    QString action;
    // Defaulted, so a field added to the row takes part in the comparison without further work.
    bool operator==(const AllergyRow &) const = default;
};

// One entry of the condition list. A missing description or action plan is empty here as well.
struct ConditionRow {
    QString id;
    QString name;
    QString description;
    QString medicationText; // "Medication: …", empty without a medication
    QString actionPlan;
    bool operator==(const ConditionRow &) const = default;
};

// The rows keep the order of the list they are made from.
QList<AllergyRow> allergyRows(const QList<ChildAllergy> &allergies);
QList<ConditionRow> conditionRows(const QList<ChildCondition> &conditions);

class ChildProfileViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString childId READ childId WRITE setChildId NOTIFY childIdChanged)
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    // No child has the id of the location (or it is no id at all).
    Q_PROPERTY(bool notFound READ notFound NOTIFY notFoundChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY canEditChanged)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(QString fullName READ fullName NOTIFY childChanged)
    Q_PROPERTY(QString firstName READ firstName NOTIFY childChanged)
    Q_PROPERTY(QString lastName READ lastName NOTIFY childChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY childChanged)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY childChanged)
    Q_PROPERTY(QString ageText READ ageText NOTIFY childChanged)
    Q_PROPERTY(QString genderText READ genderText NOTIFY childChanged)
    Q_PROPERTY(bool hasAllergyAlert READ hasAllergyAlert NOTIFY childChanged)
    Q_PROPERTY(QString allergyAlertText READ allergyAlertText NOTIFY childChanged)
    Q_PROPERTY(QString dateOfBirthText READ dateOfBirthText NOTIFY childChanged)
    Q_PROPERTY(QString enrolledText READ enrolledText NOTIFY childChanged)
    Q_PROPERTY(bool photoConsent READ photoConsent NOTIFY childChanged)
    Q_PROPERTY(QString photoConsentText READ photoConsentText NOTIFY childChanged)
    Q_PROPERTY(QColor photoConsentColour READ photoConsentColour NOTIFY childChanged)
    Q_PROPERTY(QAbstractItemModel *allergies READ allergies CONSTANT)
    Q_PROPERTY(int allergyCount READ allergyCount NOTIFY childChanged)
    Q_PROPERTY(QAbstractItemModel *conditions READ conditions CONSTANT)
    Q_PROPERTY(int conditionCount READ conditionCount NOTIFY childChanged)
    Q_PROPERTY(QString medicalNotes READ medicalNotes NOTIFY childChanged)
    Q_PROPERTY(QString dietaryNotes READ dietaryNotes NOTIFY childChanged)
    Q_PROPERTY(bool hasClass READ hasClass NOTIFY childChanged)
    Q_PROPERTY(QString classId READ classId NOTIFY childChanged)
    Q_PROPERTY(QString familyId READ familyId NOTIFY childChanged)
    Q_PROPERTY(QColor accentColour READ accentColour CONSTANT)
    Q_PROPERTY(QColor alertColour READ alertColour CONSTANT)

public:
    using ViewModel::ViewModel;

    QString childId() const { return m_childId; }
    void setChildId(const QString &id);
    // The view model owns the state, so the pointer is good only as long as the view model lives.
    AsyncState *state() { return &m_state; }
    bool notFound() const { return m_notFound; }
    bool canEdit() const { return m_canEdit; }
    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);

    // The child shown now (none before the first load).
    const std::optional<Child> &child() const { return m_child; }
    QString fullName() const { return m_child ? m_child->fullName() : QString(); }
    QString firstName() const { return m_child ? m_child->firstName : QString(); }
    QString lastName() const { return m_child ? m_child->lastName : QString(); }
    QString initials() const { return m_child ? m_child->initials() : QString(); }
    // Two things can be absent, the child and its photo, and both end as an empty string.
    QString photoUrl() const { return m_child ? m_child->photoUrl.value_or(QString()) : QString(); }
    QString ageText() const;
    QString genderText() const;
    bool hasAllergyAlert() const { return m_child && m_child->hasAllergyAlert(); }
    // Qualified, because inside the class the plain name finds this member, which takes no
    // argument.
    QString allergyAlertText() const { return m_child ? kestrin::allergyAlertText(m_child->allergies) : QString(); }
    // A date that is not valid also gives an empty text, since profileDate() formats valid ones
    // only.
    QString dateOfBirthText() const { return m_child ? profileDate(m_child->dateOfBirth) : QString(); }
    QString enrolledText() const { return m_child ? profileDate(m_child->enrollmentDate) : QString(); }
    // Without a child the answer is no, so until one is loaded the text reads "Not granted" and
    // the colour is the alert red.
    bool photoConsent() const { return m_child && m_child->photoConsent; }
    QString photoConsentText() const;
    QColor photoConsentColour() const { return QColor::fromRgba(photoConsent() ? kProfileAccent : kProfileAlert); }
    QAbstractItemModel *allergies() { return &m_allergies; }
    // Counted on the child, not on the row model. The two agree because setChild() makes one row
    // for each entry.
    int allergyCount() const { return m_child ? int(m_child->allergies.size()) : 0; }
    QAbstractItemModel *conditions() { return &m_conditions; }
    int conditionCount() const { return m_child ? int(m_child->conditions.size()) : 0; }
    QString medicalNotes() const { return m_child ? m_child->medicalNotes.value_or(QString()) : QString(); }
    QString dietaryNotes() const { return m_child ? m_child->dietaryNotes.value_or(QString()) : QString(); }
    // A class id stored as an empty string counts as no class; classId() gives "" in both cases.
    bool hasClass() const { return m_child && m_child->classId && !m_child->classId->isEmpty(); }
    QString classId() const { return m_child ? m_child->classId.value_or(QString()) : QString(); }
    QString familyId() const { return m_child ? m_child->familyId.value_or(QString()) : QString(); }
    QColor accentColour() const { return QColor::fromRgba(kProfileAccent); }
    QColor alertColour() const { return QColor::fromRgba(kProfileAlert); }

    // The daily log of the child's class (opened on this child) and the
    // child's incident history, with the navigation's extra object.
    Q_INVOKABLE QString dailyLogLocation() const;
    // Goes along with dailyLogLocation(), whose path names only the class. For the child "c1" it
    // holds childId = "c1".
    Q_INVOKABLE QVariantMap dailyLogExtra() const;
    // Needs only m_childId, so it can be built before the child is loaded, while the daily log's
    // location takes its class from the loaded child.
    Q_INVOKABLE QString incidentsLocation() const;

    // After the avatar uploaded a new photo: the child is loaded again.
    Q_INVOKABLE void photoUploaded();
    // After the edit sheet saved: the child, every school's children and the
    // list of the class the child had when the sheet opened ("" for none).
    Q_INVOKABLE void childSaved(const QString &classIdWhenOpened);

signals:
    void childIdChanged();
    void canEditChanged();
    void currentTabChanged();
    // One signal for the whole child: a change to a single field makes QML read all the properties
    // tied to it again.
    void childChanged();
    void notFoundChanged();

protected:
    void attached() override;

private:
    // May be called at any time: it does nothing without a container or once the child is
    // followed.
    void bind();
    // Takes its argument by value and moves it into m_child. Passing none empties both row lists.
    void setChild(std::optional<Child> child);
    void setNotFound(bool on);

    QString m_childId;
    // Set just before the provider is followed, so that a further bind() adds no second
    // subscription.
    bool m_bound = false;
    // Set from two places: an id of the wrong shape, before any read, or a read that names no row.
    bool m_notFound = false;
    // Starts as false, so editing is not offered until a user with the right is known.
    bool m_canEdit = false;
    int m_currentTab = 0;
    // Keeps the last loaded child when a later result carries no value.
    std::optional<Child> m_child;
    AsyncState m_state;
    // The quoted names are the roles that QML delegates use, so renaming one means changing the
    // QML as well. The last argument names the field that identifies a row.
    RecordListModel<AllergyRow> m_allergies{{{"allergyId", &AllergyRow::id},
                                             {"allergen", &AllergyRow::allergen},
                                             {"severityLabel", &AllergyRow::severityLabel},
                                             {"severityColour", &AllergyRow::severityColour},
                                             {"reaction", &AllergyRow::reaction},
                                             {"action", &AllergyRow::action}},
                                            &AllergyRow::id};
    // The role is conditionId because a plain id has a meaning of its own in QML.
    RecordListModel<ConditionRow> m_conditions{{{"conditionId", &ConditionRow::id},
                                                {"name", &ConditionRow::name},
                                                {"description", &ConditionRow::description},
                                                {"medicationText", &ConditionRow::medicationText},
                                                {"actionPlan", &ConditionRow::actionPlan}},
                                               &ConditionRow::id};
};

} // namespace kestrin
