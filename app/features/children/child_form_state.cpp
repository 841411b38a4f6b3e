/*
 * Keeps one child form's values, messages and choices. A setter stores and signals only when the
 * value differs, so a binding that writes the same value back ends there. load() replaces the form
 * and drops the messages, setClasses() rebuilds the class choices, and an event filter on the
 * application refills the gender choices.
 */
#include "child_form_state.h"

#include <QCoreApplication>
#include <QEvent>

namespace kestrin {

QList<Choice> genderChoices() {
    return {{QStringLiteral("Male"), QCoreApplication::translate("ChildEditSheet", "Male")},
            {QStringLiteral("Female"), QCoreApplication::translate("ChildEditSheet", "Female")}};
}

ChildFormState::ChildFormState(QObject *parent) : QObject(parent) {
    // Qualified, because the member genderChoices() hides the namespace function.
    m_genderChoices.setChoices(kestrin::genderChoices());
    // The gender texts follow a change of language while the form is open.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool ChildFormState::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        m_genderChoices.setChoices(kestrin::genderChoices());
    // Passed on, not consumed: the filter also sees events meant for other objects.
    return QObject::eventFilter(watched, event);
}

void ChildFormState::load(const ChildEditForm &form) {
    m_form = form;
    m_errors = {};
    // Both members are set before either signal, so no handler meets the new form with the old
    // messages.
    emit formChanged();
    emit errorsChanged();
}

QString ChildFormState::genderShown() const {
    // A stored "Other" stays in the form while the dropdown shows no selection.
    const QString g = gender();
    return m_genderChoices.indexOfValue(g) >= 0 ? g : QString();
}

bool ChildFormState::setErrors(const ChildEditErrors &errors) {
    if (errors == m_errors)
        return false;
    m_errors = errors;
    emit errorsChanged();
    return true;
}

bool ChildFormState::setClasses(std::optional<QList<SchoolClass>> classes, bool loading, const QString &error) {
    if (classes == m_classes && loading == m_classesLoading && error == m_classesError)
        return false;
    m_classes = std::move(classes);
    m_classesLoading = loading;
    m_classesError = error;
    QList<Choice> choices;
    if (m_classes)
        for (const SchoolClass &c : *m_classes)
            choices.append({c.id, c.name});
    // No list and an empty list both leave no choices.
    m_classChoices.setChoices(choices);
    emit classesChanged();
    return true;
}

bool ChildFormState::listsClass(const QString &id) const {
    if (!m_classes)
        return false;
    for (const SchoolClass &c : *m_classes)
        if (c.id == id)
            return true;
    return false;
}

} // namespace kestrin

#include "moc_child_form_state.cpp"
