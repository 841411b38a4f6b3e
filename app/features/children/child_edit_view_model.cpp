/*
 * Fills an edit form for one child, checks it and sends it as a single update. The form is filled
 * once per child id, by load or from the detail provider, whichever comes first, and save refuses
 * to run before that. The values, errors and class list live in m_child, whose signals are passed
 * on here.
 */
#include "child_edit_view_model.h"

#include "features/classes/class_providers.h"
#include "support/clock.h"

namespace kestrin {

ChildEditViewModel::ChildEditViewModel(QObject *parent) : ViewModel(parent) {
    connect(&m_child, &ChildFormState::formChanged, this, &ChildEditViewModel::formChanged);
    connect(&m_child, &ChildFormState::errorsChanged, this, &ChildEditViewModel::errorsChanged);
    connect(&m_child, &ChildFormState::classesChanged, this, &ChildEditViewModel::classesChanged);
}

void ChildEditViewModel::setChildId(const QString &id) {
    if (id == m_childId)
        return;
    m_childId = id;
    // A new id makes the old contents stale; clearing the flag lets the provider fill the form
    // again.
    m_loaded = false;
    fillFromProvider();
    emit childIdChanged();
}

void ChildEditViewModel::load(const Child &child) {
    m_classIdWhenOpened = child.classId.value_or(QString());
    // From here on fillFromProvider leaves the form alone, so it can't overwrite edits.
    m_loaded = true;
    m_child.load(childEditForm(child));
    // The id may be unchanged, but classIdWhenOpened is announced through this signal too.
    emit childIdChanged();
}

void ChildEditViewModel::fillFromProvider() {
    if (m_loaded || !container() || m_childId.isEmpty())
        return;
    const auto state = container()->read(childDetailProvider(m_childId));
    if (const Child *child = state.valueOrNull()) {
        // The provider's child must carry the requested id, or the form stays unfilled.
        if (child->id == m_childId)
            load(*child);
    }
}

void ChildEditViewModel::attached() {
    fillFromProvider();
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        std::optional<QList<SchoolClass>> next;
        if (const QList<SchoolClass> *classes = state.valueOrNull())
            next = *classes;
        // A reload that still has its old list doesn't count as loading.
        const bool loading = state.isLoading() && !state.hasValue();
        m_child.setClasses(std::move(next), loading);
    });
}

void ChildEditViewModel::setClassId(const QString &v) {
    // The class shown follows the class chosen.
    if (m_child.setClassId(v))
        emit classesChanged();
}

QString ChildEditViewModel::classShown() const {
    const QString id = m_child.classId();
    // An id missing from the list shows as no class, though the form keeps it.
    return !id.isEmpty() && m_child.listsClass(id) ? id : QString();
}

BirthDateRange ChildEditViewModel::range() const {
    // Without a container the system clock stands in.
    const QDateTime now = container() ? container()->read(clockProvider)->now() : QDateTime::currentDateTime();
    return birthDateRange(form().dateOfBirth, now);
}

void ChildEditViewModel::setSaving(bool on) {
    if (on == m_saving)
        return;
    m_saving = on;
    emit savingChanged();
}

void ChildEditViewModel::save() {
    if (m_saving || !container() || !m_loaded)
        return;
    // A class is asked for when there is one to choose: the list has loaded
    // (a list that cannot be read answers the cached or an empty one).
    const auto &classes = m_child.classes();
    const ChildEditErrors errors = validateChildEdit(form(), classes && !classes->isEmpty());
    m_child.setErrors(errors);
    if (!errors.ok())
        return;
    setSaving(true);
    auto repo = container()->read(childrenRepositoryProvider);
    run(
        repo->updateChild(m_childId, childUpdate(form())),
        [this](Child) {
            // Cleared before the signal, so a listener already sees saving as false.
            setSaving(false);
            emit saved(m_classIdWhenOpened);
        },
        [this](std::exception_ptr error) {
            setSaving(false);
            emit failed(tr("Error: %1").arg(userErrorText(error)));
        });
}

} // namespace kestrin

#include "moc_child_edit_view_model.cpp"
