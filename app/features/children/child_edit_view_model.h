/*
 * Exposes a child's editable data to QML and delegates nearly all of it to a ChildFormState
 * member. Setters write into that member, getters read back from it, and its signals are forwarded
 * as this class's own. What this class adds is the child's id, the loaded and saving flags, the
 * class the child had at opening, and the save itself. Set the id or call load before saving, as
 * save does nothing on a form that was never filled.
 */
#pragma once

// The child edit sheet: the child's names, date of birth, gender, class,
// photo consent and notes, checked on save and sent as one update.

#include "child_form_state.h"
#include "child_profile.h"

#include "viewmodel/view_model.h"

#include <QDate>
#include <QQmlEngine>

namespace kestrin {

// Properties are announced in groups: formChanged for the fields, classesChanged for the class
// list and the class shown, errorsChanged for the messages. classIdWhenOpened has no signal of its
// own and shares childIdChanged.
class ChildEditViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString childId READ childId WRITE setChildId NOTIFY childIdChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY formChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY formChanged)
    Q_PROPERTY(QDate dateOfBirth READ dateOfBirth WRITE setDateOfBirth NOTIFY formChanged)
    Q_PROPERTY(QString dateOfBirthText READ dateOfBirthText NOTIFY formChanged)
    Q_PROPERTY(QDate pickerFirstDate READ pickerFirstDate NOTIFY formChanged)
    Q_PROPERTY(QDate pickerLastDate READ pickerLastDate NOTIFY formChanged)
    Q_PROPERTY(QDate pickerInitialDate READ pickerInitialDate NOTIFY formChanged)
    Q_PROPERTY(QString gender READ gender WRITE setGender NOTIFY formChanged)
    Q_PROPERTY(QString genderShown READ genderShown NOTIFY formChanged)
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY formChanged)
    Q_PROPERTY(QString classShown READ classShown NOTIFY classesChanged)
    Q_PROPERTY(bool photoConsent READ photoConsent WRITE setPhotoConsent NOTIFY formChanged)
    Q_PROPERTY(QString medicalNotes READ medicalNotes WRITE setMedicalNotes NOTIFY formChanged)
    Q_PROPERTY(QString dietaryNotes READ dietaryNotes WRITE setDietaryNotes NOTIFY formChanged)
    Q_PROPERTY(bool classesLoading READ classesLoading NOTIFY classesChanged)
    Q_PROPERTY(bool classesLoaded READ classesLoaded NOTIFY classesChanged)
    Q_PROPERTY(kestrin::ChoiceListModel *classChoices READ classChoices CONSTANT)
    Q_PROPERTY(kestrin::ChoiceListModel *genderChoices READ genderChoices CONSTANT)
    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString lastNameError READ lastNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString genderError READ genderError NOTIFY errorsChanged)
    Q_PROPERTY(QString classError READ classError NOTIFY errorsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString classIdWhenOpened READ classIdWhenOpened NOTIFY childIdChanged)

public:
    explicit ChildEditViewModel(QObject *parent = nullptr);

    QString childId() const { return m_childId; }
    // The same id again does nothing, so edits survive. A different id tries to fill the form at
    // once, and attached tries again if no container was there yet.
    void setChildId(const QString &id);
    // Fills the form from `child` (what the profile shows when the sheet opens).
    void load(const Child &child);

    QString firstName() const { return form().firstName; }
    void setFirstName(const QString &v) { m_child.setFirstName(v); }
    QString lastName() const { return form().lastName; }
    void setLastName(const QString &v) { m_child.setLastName(v); }
    QDate dateOfBirth() const { return form().dateOfBirth; }
    void setDateOfBirth(const QDate &v) { m_child.setDateOfBirth(v); }
    QString dateOfBirthText() const { return profileDate(form().dateOfBirth); }
    // Each of the three picker dates works out the range afresh from the form's date of birth and
    // the current time, so they follow an edit of that date.
    QDate pickerFirstDate() const { return range().first; }
    QDate pickerLastDate() const { return range().last; }
    QDate pickerInitialDate() const { return range().initial; }
    QString gender() const { return m_child.gender(); }
    void setGender(const QString &v) { m_child.setGender(v); }
    QString genderShown() const { return m_child.genderShown(); }
    QString classId() const { return m_child.classId(); }
    void setClassId(const QString &v);
    // Depends on both the chosen class and the list, so setClassId has to raise classesChanged as
    // well. With "b" chosen and only "a" listed it is empty, while classId still returns "b".
    QString classShown() const;
    bool photoConsent() const { return form().photoConsent; }
    void setPhotoConsent(bool v) { m_child.setPhotoConsent(v); }
    QString medicalNotes() const { return form().medicalNotes; }
    void setMedicalNotes(const QString &v) { m_child.setMedicalNotes(v); }
    QString dietaryNotes() const { return form().dietaryNotes; }
    void setDietaryNotes(const QString &v) { m_child.setDietaryNotes(v); }
    bool classesLoading() const { return m_child.classesLoading(); }
    bool classesLoaded() const { return m_child.classesLoaded(); }
    // Both choice models come from m_child, which is a member here, so their pointers must not
    // outlive this object.
    ChoiceListModel *classChoices() { return m_child.classChoices(); }
    ChoiceListModel *genderChoices() { return m_child.genderChoices(); }
    // The four messages are read from the errors that save() stores in m_child, both when the
    // check fails and when it passes.
    QString firstNameError() const { return m_child.errors().firstName; }
    QString lastNameError() const { return m_child.errors().lastName; }
    QString genderError() const { return m_child.errors().gender; }
    QString classError() const { return m_child.errors().classId; }
    bool saving() const { return m_saving; }
    QString classIdWhenOpened() const { return m_classIdWhenOpened; }
    // The form as it stands now, by reference; save checks it and builds the update from it.
    const ChildEditForm &form() const { return m_child.form(); }

    // Checks the form; when it holds, sends the update. Ends in saved() or
    // failed(message); nothing is sent while a save runs.
    Q_INVOKABLE void save();

signals:
    void childIdChanged();
    void formChanged();
    void classesChanged();
    void errorsChanged();
    void savingChanged();
    // Carries the class from before the edit: a child opened in class "a" and moved to "b" reports
    // "a", which the form itself no longer holds.
    void saved(const QString &classIdWhenOpened);
    // The message is already translated and ready to show. The form keeps its values, so the save
    // can be tried again.
    void failed(const QString &message);

protected:
    // Makes up for an id that was set too early to be filled, then follows the class list so that
    // later changes reach the form.
    void attached() override;

private:
    // Returns quietly when the form is already filled, or the container, the id or the child's
    // data is missing.
    void fillFromProvider();
    BirthDateRange range() const;
    // The one place that changes m_saving after construction, so the flag and its signal stay in
    // step.
    void setSaving(bool on);

    QString m_childId;
    // True once load has filled the form, false again after a change of id. It keeps a blank form
    // from being saved over the child's data.
    bool m_loaded = false;
    ChildFormState m_child;
    // Set in load only, so choosing another class leaves it alone. Empty when the child had no
    // class.
    QString m_classIdWhenOpened;
    bool m_saving = false;
};

} // namespace kestrin
