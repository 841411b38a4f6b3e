/*
 * Loads a child and keeps the profile's properties in step with it. The id and the container may
 * arrive in either order, so setChildId() and attached() both call bind(), which subscribes once
 * both are there. Each result passes through setChild(), which rebuilds the row lists, and then
 * sets the load state and the not-found flag. After a photo upload or a saved edit, invalidating
 * the providers brings fresh data back along the same path.
 */
#include "child_profile_view_model.h"

#include "core/sync/write_refresh.h"

#include "features/classes/class_providers.h"
#include "features/classes/class_views.h"
#include "support/clock.h"
#include "core/router/route_ids.h"

#include <QCoreApplication>

namespace kestrin {

QList<AllergyRow> allergyRows(const QList<ChildAllergy> &allergies) {
    QList<AllergyRow> rows;
    for (int i = 0; i < allergies.size(); ++i) {
        const ChildAllergy &a = allergies[i];
        // The id identifies the row in the list model, so an allergy without one takes its
        // position instead: the third in the list gets "2".
        rows << AllergyRow{a.id.isEmpty() ? QString::number(i) : a.id,
                           a.allergen,
                           allergySeverityLabel(a.severity),
                           allergySeverityColour(a.severity),
                           a.reactionDescription.value_or(QString()),
                           a.actionRequired.value_or(QString())};
    }
    return rows;
}

QList<ConditionRow> conditionRows(const QList<ChildCondition> &conditions) {
    QList<ConditionRow> rows;
    for (int i = 0; i < conditions.size(); ++i) {
        const ChildCondition &c = conditions[i];
        QString medication;
        if (c.medication)
            medication = QCoreApplication::translate("ChildDetailsTab", "Medication: %1").arg(*c.medication);
        rows << ConditionRow{c.id.isEmpty() ? QString::number(i) : c.id, c.conditionName,
                             c.description.value_or(QString()), medication, c.actionPlan.value_or(QString())};
    }
    return rows;
}

void ChildProfileViewModel::setChildId(const QString &id) {
    if (id == m_childId)
        return;
    m_childId = id;
    emit childIdChanged();
    bind();
}

void ChildProfileViewModel::setCurrentTab(int tab) {
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    emit currentTabChanged();
}

QString ChildProfileViewModel::ageText() const {
    // The age needs today's date, which comes from the clock in the container, so it stays empty
    // until there is one.
    if (!m_child || !container())
        return QString();
    return m_child->ageDisplay(container()->read(clockProvider)->today());
}

QString ChildProfileViewModel::genderText() const {
    return m_child && m_child->gender ? capitalizeFirst(*m_child->gender) : QString();
}

QString ChildProfileViewModel::photoConsentText() const {
    return photoConsent() ? QCoreApplication::translate("ChildDetailsTab", "Granted")
                          : QCoreApplication::translate("ChildDetailsTab", "Not granted");
}

void ChildProfileViewModel::attached() {
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        // A state without a value counts as no user, who may not edit.
        const bool next = canEditChild(state.valueOr(MaybeUser{}));
        if (next == m_canEdit)
            return;
        m_canEdit = next;
        emit canEditChanged();
    });
    bind();
}

void ChildProfileViewModel::bind() {
    if (m_bound || !container())
        return;
    // An id of the wrong shape is reported as not found without any read. m_bound stays false on
    // this way out, so a later id can still bind.
    setNotFound(!looksLikeRowId(m_childId));
    if (m_notFound)
        return;
    m_bound = true;
    follow(childDetailProvider(m_childId), [this](const AsyncValue<Child> &value) {
        // The child is stored before the load state changes, so whoever reacts to the state finds
        // the fields already filled.
        if (const Child *child = value.valueOrNull())
            setChild(*child);
        m_state.set(value);
        setNotFound(readNamesNoRow(value));
    });
}

void ChildProfileViewModel::setNotFound(bool on) {
    if (on == m_notFound)
        return;
    m_notFound = on;
    emit notFoundChanged();
}

void ChildProfileViewModel::setChild(std::optional<Child> child) {
    if (child == m_child)
        return;
    m_child = std::move(child);
    // Both lists are refilled before childChanged(), so a handler finds the rows and the counts in
    // agreement.
    m_allergies.setRecords(m_child ? allergyRows(m_child->allergies) : QList<AllergyRow>{});
    m_conditions.setRecords(m_child ? conditionRows(m_child->conditions) : QList<ConditionRow>{});
    emit childChanged();
}

QString ChildProfileViewModel::dailyLogLocation() const {
    return locationWithId(QStringLiteral("/daily-log/"), classId());
}

QVariantMap ChildProfileViewModel::dailyLogExtra() const { return {{QStringLiteral("childId"), m_childId}}; }

QString ChildProfileViewModel::incidentsLocation() const {
    return locationWithId(QStringLiteral("/child/"), m_childId) + QStringLiteral("/incidents");
}

void ChildProfileViewModel::photoUploaded() {
    if (container() && !m_childId.isEmpty())
        container()->invalidate(childDetailProvider(m_childId));
}

void ChildProfileViewModel::childSaved(const QString &classIdWhenOpened) {
    if (!container() || m_childId.isEmpty())
        return;
    container()->invalidate(childDetailProvider(m_childId));
    container()->invalidate(schoolChildrenProvider);
    // The old class is passed in, not read from classId(), since the save may have moved the child
    // to another class.
    container()->invalidate(classChildrenProvider(classIdWhenOpened));
    refreshAfterWrite(*container(), QStringLiteral("children"));
}

} // namespace kestrin

#include "moc_child_profile_view_model.cpp"
