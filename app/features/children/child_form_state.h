#pragma once

// The child form that adding a child and editing one share: the fields as
// the user left them, the messages under them, the school's classes as the
// form offers them, and the gender and class choices of its dropdowns. Its
// view model shows it and decides what a save asks for.
//
// Every change is told through formChanged(), errorsChanged() or
// classesChanged(); the setters also answer whether anything changed.

#include "child_profile.h"

#include "data/models/school_class.h"
#include "viewmodel/choice_list_model.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kestrin {

// The genders the form offers: their stored form ("Male", "Female") and
// their text in the language shown.
QList<Choice> genderChoices();

class ChildFormState : public QObject {
    Q_OBJECT

public:
    explicit ChildFormState(QObject *parent = nullptr);

    const ChildEditForm &form() const { return m_form; }
    // The form filled anew (the child the sheet opened for); its messages go.
    void load(const ChildEditForm &form);

    bool setFirstName(const QString &v) { return change(m_form.firstName, v); }
    bool setLastName(const QString &v) { return change(m_form.lastName, v); }
    bool setDateOfBirth(const QDate &v) { return change(m_form.dateOfBirth, v); }
    // "" for none.
    bool setGender(const QString &v) { return change(m_form.gender, noneIfEmpty(v)); }
    bool setClassId(const QString &v) { return change(m_form.classId, noneIfEmpty(v)); }
    bool setClassId(const std::optional<QString> &v) { return change(m_form.classId, v); }
    bool setPhotoConsent(bool v) { return change(m_form.photoConsent, v); }
    bool setMedicalNotes(const QString &v) { return change(m_form.medicalNotes, v); }
    bool setDietaryNotes(const QString &v) { return change(m_form.dietaryNotes, v); }

    QString gender() const { return m_form.gender.value_or(QString()); }
    // The gender when it is one the dropdown offers, else "".
    QString genderShown() const;
    QString classId() const { return m_form.classId.value_or(QString()); }

    const ChildEditErrors &errors() const { return m_errors; }
    bool setErrors(const ChildEditErrors &errors);

    // The school's classes: none while they load or when they could not be
    // read (with the error's text).
    const std::optional<QList<SchoolClass>> &classes() const { return m_classes; }
    bool classesLoading() const { return m_classesLoading; }
    bool classesLoaded() const { return m_classes.has_value(); }
    QString classesError() const { return m_classesError; }
    // Shows the classes as choices; false (and nothing told) when nothing changed.
    bool setClasses(std::optional<QList<SchoolClass>> classes, bool loading, const QString &error = {});
    // Whether `id` is one of the classes as loaded.
    bool listsClass(const QString &id) const;

    ChoiceListModel *classChoices() { return &m_classChoices; }
    ChoiceListModel *genderChoices() { return &m_genderChoices; }

signals:
    void formChanged();
    void errorsChanged();
    void classesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static std::optional<QString> noneIfEmpty(const QString &v) {
        return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    }
    template<class T>
    bool change(T &field, const T &value) {
        if (field == value)
            return false;
        field = value;
        emit formChanged();
        return true;
    }

    ChildEditForm m_form;
    ChildEditErrors m_errors;
    std::optional<QList<SchoolClass>> m_classes;
    bool m_classesLoading = true;
    QString m_classesError;
    ChoiceListModel m_classChoices;
    ChoiceListModel m_genderChoices;
};

} // namespace kestrin
