#include "child_edit_view_model.h"

#include "features/classes/class_providers.h"
#include "support/clock.h"

#include <QVariantMap>

namespace kestrin {

namespace {

const QStringList kGenders{QStringLiteral("Male"), QStringLiteral("Female")};

} // namespace

void ChildEditViewModel::setChildId(const QString &id) {
    if (id == m_childId)
        return;
    m_childId = id;
    m_loaded = false;
    fillFromProvider();
    emit childIdChanged();
}

void ChildEditViewModel::load(const Child &child) {
    m_form = childEditForm(child);
    m_classIdWhenOpened = child.classId.value_or(QString());
    m_loaded = true;
    m_errors = {};
    emit formChanged();
    emit errorsChanged();
    emit childIdChanged();
}

void ChildEditViewModel::fillFromProvider() {
    if (m_loaded || !container() || m_childId.isEmpty())
        return;
    const auto state = container()->read(childDetailProvider(m_childId));
    if (const Child *child = state.valueOrNull()) {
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
        const bool loading = state.isLoading() && !state.hasValue();
        if (next == m_classes && loading == m_classesLoading)
            return;
        m_classes = std::move(next);
        m_classesLoading = loading;
        emit classesChanged();
    });
}

void ChildEditViewModel::setGender(const QString &v) {
    change(m_form.gender, v.isEmpty() ? std::nullopt : std::optional<QString>(v));
}

QString ChildEditViewModel::genderShown() const {
    const QString g = gender();
    return kGenders.contains(g) ? g : QString();
}

void ChildEditViewModel::setClassId(const QString &v) {
    const std::optional<QString> next = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    if (next == m_form.classId)
        return;
    m_form.classId = next;
    emit formChanged();
    emit classesChanged();
}

QString ChildEditViewModel::classShown() const {
    if (!m_classes || !m_form.classId)
        return {};
    for (const SchoolClass &c : *m_classes)
        if (c.id == *m_form.classId)
            return c.id;
    return {};
}

QVariantList ChildEditViewModel::classChoices() const {
    QVariantList out;
    if (!m_classes)
        return out;
    for (const SchoolClass &c : *m_classes)
        out << QVariantMap{{QStringLiteral("value"), c.id}, {QStringLiteral("label"), c.name}};
    return out;
}

BirthDateRange ChildEditViewModel::range() const {
    const QDateTime now = container() ? container()->read(clockProvider)->now() : QDateTime::currentDateTime();
    return birthDateRange(m_form.dateOfBirth, now);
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
    const ChildEditErrors errors = validateChildEdit(m_form, m_classes && !m_classes->isEmpty());
    if (!(errors == m_errors)) {
        m_errors = errors;
        emit errorsChanged();
    }
    if (!errors.ok())
        return;
    setSaving(true);
    auto repo = container()->read(childrenRepositoryProvider);
    run(
        repo->updateChild(m_childId, childUpdate(m_form)),
        [this](Child) {
            setSaving(false);
            emit saved(m_classIdWhenOpened);
        },
        [this](std::exception_ptr error) {
            setSaving(false);
            emit failed(tr("Error: %1").arg(errorMessage(error)));
        });
}

} // namespace kestrin
