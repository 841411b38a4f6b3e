#pragma once

// Add child (/add-child?classId=): the enrolment form of a new child of the
// current school, and the sheet that links the new child to a family.
//
// Both forms go on with what they created: once the child (or the family)
// is stored, a second press of the button changes that record instead of
// making another, so a failure in a later step and a retry never leave a
// duplicate behind.

#include "data/models/billing_records.h"
#include "data/models/school_class.h"
#include "data/repositories/children_repository.h"
#include "features/children/child_form_state.h"
#include "features/children/child_profile.h"
#include "viewmodel/choice_list_model.h"
#include "viewmodel/view_model.h"
#include "widgets/sheet_request.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace kestrin {

// The class the form starts with: the one the route asked for, only when it
// is one of the school's classes as loaded (none while they load or failed).
std::optional<QString> preselectedClass(const QString &requested, const std::optional<QList<SchoolClass>> &classes);

// What a press of "Save" finds, in the order the form checks it: the field
// messages (names, gender, and the class while the class list is in the
// form), then a missing date of birth, then a missing class, each stopping
// the save with its snack bar.
struct AddChildCheck {
    ChildEditErrors errors;
    QString snack; // empty: none
    bool ok() const { return errors.ok() && snack.isEmpty(); }
};
AddChildCheck checkAddChild(const ChildEditForm &form, bool classListShown);

// The child stored for a valid form: names and notes trimmed, blank notes
// absent, the gender lower-cased.
NewChild newChildOf(const ChildEditForm &form, const QString &schoolId);

// The snack bar once the link sheet has closed.
QString childAddedText(const QString &fullName, bool linked);

// The date of birth as the field shows it: "<year>-<MM>-<dd>".
QString dobFieldText(const QDate &date);

class AddChildViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The class the route asked for; read once, when the screen is set up.
    Q_PROPERTY(QString requestedClassId READ requestedClassId WRITE setRequestedClassId NOTIFY formChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY formChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY formChanged)
    Q_PROPERTY(QDate dateOfBirth READ dateOfBirth WRITE setDateOfBirth NOTIFY formChanged)
    Q_PROPERTY(QString dateOfBirthText READ dateOfBirthText NOTIFY formChanged)
    Q_PROPERTY(QDate pickerFirstDate READ pickerFirstDate NOTIFY formChanged)
    Q_PROPERTY(QDate pickerLastDate READ pickerLastDate NOTIFY formChanged)
    Q_PROPERTY(QDate pickerInitialDate READ pickerInitialDate NOTIFY formChanged)
    Q_PROPERTY(QString gender READ gender WRITE setGender NOTIFY formChanged)
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY formChanged)
    Q_PROPERTY(bool photoConsent READ photoConsent WRITE setPhotoConsent NOTIFY formChanged)
    Q_PROPERTY(QString medicalNotes READ medicalNotes WRITE setMedicalNotes NOTIFY formChanged)
    Q_PROPERTY(QString dietaryNotes READ dietaryNotes WRITE setDietaryNotes NOTIFY formChanged)
    Q_PROPERTY(bool classesLoading READ classesLoading NOTIFY classesChanged)
    Q_PROPERTY(bool classesLoaded READ classesLoaded NOTIFY classesChanged)
    Q_PROPERTY(QString classesError READ classesError NOTIFY classesChanged)
    Q_PROPERTY(kestrin::ChoiceListModel *classChoices READ classChoices CONSTANT)
    Q_PROPERTY(kestrin::ChoiceListModel *genderChoices READ genderChoices CONSTANT)
    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString lastNameError READ lastNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString genderError READ genderError NOTIFY errorsChanged)
    Q_PROPERTY(QString classError READ classError NOTIFY errorsChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(QString createdChildId READ createdChildId NOTIFY submittingChanged)

public:
    explicit AddChildViewModel(QObject *parent = nullptr);

    QString requestedClassId() const { return m_requested; }
    void setRequestedClassId(const QString &id);
    QString firstName() const { return form().firstName; }
    void setFirstName(const QString &v) { m_child.setFirstName(v); }
    QString lastName() const { return form().lastName; }
    void setLastName(const QString &v) { m_child.setLastName(v); }
    QDate dateOfBirth() const { return form().dateOfBirth; }
    void setDateOfBirth(const QDate &v) { m_child.setDateOfBirth(v); }
    QString dateOfBirthText() const { return dobFieldText(form().dateOfBirth); }
    QDate pickerFirstDate() const;
    QDate pickerLastDate() const;
    // Always three years back, also when a date was picked before.
    QDate pickerInitialDate() const;
    QString gender() const { return m_child.gender(); }
    void setGender(const QString &v) { m_child.setGender(v); }
    QString classId() const { return m_child.classId(); }
    void setClassId(const QString &v) { m_child.setClassId(v); }
    bool photoConsent() const { return form().photoConsent; }
    void setPhotoConsent(bool v) { m_child.setPhotoConsent(v); }
    QString medicalNotes() const { return form().medicalNotes; }
    void setMedicalNotes(const QString &v) { m_child.setMedicalNotes(v); }
    QString dietaryNotes() const { return form().dietaryNotes; }
    void setDietaryNotes(const QString &v) { m_child.setDietaryNotes(v); }
    bool classesLoading() const { return m_child.classesLoading(); }
    bool classesLoaded() const { return m_child.classesLoaded(); }
    QString classesError() const { return m_child.classesError(); }
    ChoiceListModel *classChoices() { return m_child.classChoices(); }
    ChoiceListModel *genderChoices() { return m_child.genderChoices(); }
    QString firstNameError() const { return m_child.errors().firstName; }
    QString lastNameError() const { return m_child.errors().lastName; }
    QString genderError() const { return m_child.errors().gender; }
    QString classError() const { return m_child.errors().classId; }
    bool submitting() const { return m_submitting; }
    QString createdChildId() const { return m_created ? m_created->id : QString(); }
    const ChildEditForm &form() const { return m_child.form(); }

    // Checks the form and stores the child (or, once stored, its changes);
    // then asks the screen for the link sheet through linkRequested().
    Q_INVOKABLE void submit() { fireAndForget(submitNow()); }
    QCoro::Task<void> submitNow();
    // The link sheet's opening: when it closes, the result is told and the
    // screen asked to close.
    Q_INVOKABLE void linkSheetOpened(kestrin::SheetRequest *request);
    QCoro::Task<void> finishAfterLink(QCoro::Task<bool> linked, QString fullName);

signals:
    void formChanged();
    void classesChanged();
    void errorsChanged();
    void submittingChanged();
    void linkRequested(const QString &childId, const QString &fullName);
    void finished();

protected:
    void attached() override;

private:
    void setSubmitting(bool on);
    QDateTime now() const;

    QString m_requested;
    bool m_requestTaken = false;
    ChildFormState m_child;
    bool m_submitting = false;
    std::optional<Child> m_created;
};

class LinkFamilyViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString childId MEMBER m_childId NOTIFY childChanged)
    Q_PROPERTY(QString childName MEMBER m_childName NOTIFY childChanged)
    Q_PROPERTY(QString introText READ introText NOTIFY childChanged)
    Q_PROPERTY(kestrin::AsyncState *families READ families CONSTANT)
    Q_PROPERTY(kestrin::ChoiceListModel *familyChoices READ familyChoices CONSTANT)
    Q_PROPERTY(QString selectedFamily READ selectedFamily WRITE setSelectedFamily NOTIFY formChanged)
    Q_PROPERTY(bool createMode READ createMode WRITE setCreateMode NOTIFY formChanged)
    Q_PROPERTY(QString familyName READ familyName WRITE setFamilyName NOTIFY formChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canLink READ canLink NOTIFY busyChanged)

public:
    using ViewModel::ViewModel;

    QString introText() const;
    AsyncState *families() { return &m_state; }
    ChoiceListModel *familyChoices() { return &m_familyChoices; }
    QString selectedFamily() const { return m_selected; }
    void setSelectedFamily(const QString &id);
    bool createMode() const { return m_createMode; }
    void setCreateMode(bool on);
    QString familyName() const { return m_name; }
    void setFamilyName(const QString &name);
    bool busy() const { return m_busy; }
    bool canLink() const { return !m_selected.isEmpty() && !m_busy; }
    std::optional<QString> createdFamilyId() const {
        return m_created ? std::optional<QString>(m_created->id) : std::nullopt;
    }

    Q_INVOKABLE void linkToExisting() { fireAndForget(linkToExistingNow()); }
    Q_INVOKABLE void createAndLink() { fireAndForget(createAndLinkNow()); }
    QCoro::Task<void> linkToExistingNow();
    QCoro::Task<void> createAndLinkNow();

signals:
    void childChanged();
    void familiesChanged();
    void formChanged();
    void busyChanged();
    // The child was linked: the sheet closes with true.
    void linked();

protected:
    void attached() override;

private:
    void setBusy(bool on);

    QString m_childId;
    QString m_childName;
    AsyncState m_state;
    ChoiceListModel m_familyChoices;
    QString m_selected;
    bool m_createMode = false;
    QString m_name;
    bool m_busy = false;
    std::optional<billing::Family> m_created;
};

} // namespace kestrin
