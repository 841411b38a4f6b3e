#pragma once

// The child edit sheet: the child's names, date of birth, gender, class,
// photo consent and notes, checked on save and sent as one update.

#include "child_profile.h"

#include "data/models/school_class.h"
#include "viewmodel/view_model.h"

#include <QDate>
#include <QQmlEngine>
#include <QVariantList>

namespace kestrin {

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
    Q_PROPERTY(QVariantList classChoices READ classChoices NOTIFY classesChanged)
    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString lastNameError READ lastNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString genderError READ genderError NOTIFY errorsChanged)
    Q_PROPERTY(QString classError READ classError NOTIFY errorsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString classIdWhenOpened READ classIdWhenOpened NOTIFY childIdChanged)

public:
    using ViewModel::ViewModel;

    QString childId() const { return m_childId; }
    void setChildId(const QString &id);
    // Fills the form from `child` (what the profile shows when the sheet opens).
    void load(const Child &child);

    QString firstName() const { return m_form.firstName; }
    void setFirstName(const QString &v) { change(m_form.firstName, v); }
    QString lastName() const { return m_form.lastName; }
    void setLastName(const QString &v) { change(m_form.lastName, v); }
    QDate dateOfBirth() const { return m_form.dateOfBirth; }
    void setDateOfBirth(const QDate &v) { change(m_form.dateOfBirth, v); }
    QString dateOfBirthText() const { return profileDate(m_form.dateOfBirth); }
    QDate pickerFirstDate() const { return range().first; }
    QDate pickerLastDate() const { return range().last; }
    QDate pickerInitialDate() const { return range().initial; }
    QString gender() const { return m_form.gender.value_or(QString()); }
    void setGender(const QString &v);
    QString genderShown() const;
    QString classId() const { return m_form.classId.value_or(QString()); }
    void setClassId(const QString &v);
    QString classShown() const;
    bool photoConsent() const { return m_form.photoConsent; }
    void setPhotoConsent(bool v) { change(m_form.photoConsent, v); }
    QString medicalNotes() const { return m_form.medicalNotes; }
    void setMedicalNotes(const QString &v) { change(m_form.medicalNotes, v); }
    QString dietaryNotes() const { return m_form.dietaryNotes; }
    void setDietaryNotes(const QString &v) { change(m_form.dietaryNotes, v); }
    bool classesLoading() const { return m_classesLoading; }
    bool classesLoaded() const { return m_classes.has_value(); }
    QVariantList classChoices() const;
    QString firstNameError() const { return m_errors.firstName; }
    QString lastNameError() const { return m_errors.lastName; }
    QString genderError() const { return m_errors.gender; }
    QString classError() const { return m_errors.classId; }
    bool saving() const { return m_saving; }
    QString classIdWhenOpened() const { return m_classIdWhenOpened; }
    const ChildEditForm &form() const { return m_form; }

    // Checks the form; when it holds, sends the update. Ends in saved() or
    // failed(message); nothing is sent while a save runs.
    Q_INVOKABLE void save();

signals:
    void childIdChanged();
    void formChanged();
    void classesChanged();
    void errorsChanged();
    void savingChanged();
    void saved(const QString &classIdWhenOpened);
    void failed(const QString &message);

protected:
    void attached() override;

private:
    template<class T>
    void change(T &field, const T &value) {
        if (field == value)
            return;
        field = value;
        emit formChanged();
    }
    void fillFromProvider();
    BirthDateRange range() const;
    void setSaving(bool on);

    QString m_childId;
    bool m_loaded = false;
    ChildEditForm m_form;
    QString m_classIdWhenOpened;
    std::optional<QList<SchoolClass>> m_classes;
    bool m_classesLoading = true;
    ChildEditErrors m_errors;
    bool m_saving = false;
};

} // namespace kestrin
