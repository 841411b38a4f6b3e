/*
 * Keeps what the user enters in the incident report form and turns it into an IncidentDraft on
 * submit. The lists shown are rebuilt from plain members by the refresh methods after a change, so
 * the members are the truth and the models only mirror them. One picker serves both the subject
 * and the involved children: opening it sets the mode and the base list, searching narrows the
 * rows, and childPicked() acts by mode. The visible children arrive through attached(), and the
 * pickers refuse to open before that.
 */
#include "incident_report_view_model.h"

#include "features/classes/class_providers.h"
#include "state/async_value.h"

namespace kestrin {

// Uses the first word only: "Ana Maria" gives "Message for Ana’s parent".
QString involvedHeading(const QString &name) {
    return IncidentReportViewModel::tr("Message for %1’s parent").arg(firstWordOf(name));
}

QString involvedHint(const QString &name) {
    return IncidentReportViewModel::tr("e.g. %1 was involved in a playground incident. We spoke to them about it…")
        .arg(firstWordOf(name));
}

// The severities and body parts need neither container nor children, so they are filled at once.
IncidentReportViewModel::IncidentReportViewModel(QObject *parent) : ViewModel(parent) {
    setOpenedAt(QDateTime::currentDateTime());
    refreshSeverities();
    refreshBody();
}

// Resets the chosen time as well, so a time picked earlier is lost.
void IncidentReportViewModel::setOpenedAt(const QDateTime &at) {
    m_openedAt = at;
    m_occurredAt = at;
    emit occurredAtChanged();
}

void IncidentReportViewModel::attached() {
    follow(visibleChildrenProvider, [this](const AsyncValue<QList<Child>> &state) {
        // A state without a value leaves the last list in place, so a reload does not empty the
        // form.
        if (const auto *children = state.valueOrNull()) {
            // Must be read before the assignment below, after which m_children is always set.
            const bool first = !m_children;
            m_children = *children;
            resolveChildName();
            if (first)
                emit childrenReadyChanged();
        }
    });
}

void IncidentReportViewModel::setChildId(const QString &id) {
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (next == m_childId)
        return;
    m_childId = next;
    // Without this reset resolveChildName() would keep the previous child's name, as it skips a
    // name already known.
    m_childName.reset();
    resolveChildName();
    emit childChanged();
}

// Runs when the id is set and when children arrive, because either may come first. Once found, the
// name is kept even if a later list differs.
void IncidentReportViewModel::resolveChildName() {
    if (!m_childId || m_childName)
        return;
    if (const Child *c = findChild(*m_childId)) {
        m_childName = c->fullName();
        emit childChanged();
    }
}

// The pointer leads into m_children and is valid only until that list is replaced, so use it at
// once and do not store it.
const Child *IncidentReportViewModel::findChild(const QString &id) const {
    if (!m_children)
        return nullptr;
    for (const Child &c : *m_children)
        if (c.id == id)
            return &c;
    return nullptr;
}

QString IncidentReportViewModel::childText() const {
    return m_childName ? *m_childName : tr("Tap to select a child…");
}

QStringList IncidentReportViewModel::involvedIds() const {
    QStringList ids;
    for (const InvolvedRow &r : m_involvedRows)
        ids << r.childId;
    return ids;
}

void IncidentReportViewModel::refreshSeverities() {
    QList<SeverityRow> rows;
    for (const SeverityOption &o : severityOptions())
        rows << SeverityRow{o.value, o.label, o.description, o.example, o.colour, o.iconName, o.value == m_severity};
    m_severities.setRecords(rows);
}

void IncidentReportViewModel::refreshBody() {
    QList<BodyPartRow> rows;
    for (const QString &stored : bodyLocations())
        rows << BodyPartRow{stored, localizedBodyLocation(stored), m_body.contains(stored)};
    m_bodyParts.setRecords(rows);
}

void IncidentReportViewModel::refreshInvolved() { m_involved.setRecords(m_involvedRows); }

void IncidentReportViewModel::selectSeverity(const QString &value) {
    if (value == m_severity)
        return;
    m_severity = value;
    refreshSeverities();
    emit severityChanged();
}

// m_body keeps the order of the taps, which the saved text follows, while the list on screen keeps
// its fixed order.
void IncidentReportViewModel::toggleBodyPart(const QString &stored) {
    m_body = toggledBodyLocation(m_body, stored);
    refreshBody();
}

void IncidentReportViewModel::setFirstAidGiven(bool on) {
    if (on == m_firstAid)
        return;
    m_firstAid = on;
    emit firstAidChanged();
}

bool IncidentReportViewModel::openChildPicker() {
    if (!m_children)
        return false;
    m_pickerMode = PickerMode::Subject;
    // A copy, so children that reload while the picker is open do not change what it offers.
    m_pickerBase = *m_children;
    m_pickerSearch.clear();
    refreshPicker();
    return true;
}

bool IncidentReportViewModel::openInvolvedPicker() {
    if (!m_children)
        return false;
    // With three visible children, one the subject and one already involved, a single candidate is
    // left.
    const QList<Child> candidates = involvedCandidates(*m_children, m_childId, involvedIds());
    if (candidates.isEmpty()) {
        emit notice(tr("No more children to add"), true);
        return false;
    }
    m_pickerMode = PickerMode::Involved;
    m_pickerBase = candidates;
    m_pickerSearch.clear();
    refreshPicker();
    return true;
}

void IncidentReportViewModel::setPickerSearch(const QString &text) {
    if (text == m_pickerSearch)
        return;
    m_pickerSearch = text;
    refreshPicker();
}

// Filters from the base list each time, so deleting search text brings rows back. Only the subject
// picker marks a current choice.
void IncidentReportViewModel::refreshPicker() {
    QList<PickerRow> rows;
    for (const Child &c : pickerChildren(m_pickerBase, m_pickerSearch))
        rows << PickerRow{c.id,
                          c.fullName(),
                          c.className.value_or(QString()),
                          c.initials(),
                          c.photoUrl.value_or(QString()),
                          c.hasAllergyAlert(),
                          m_pickerMode == PickerMode::Subject && m_childId == c.id};
    m_picker.setRecords(rows);
    emit pickerChanged();
}

QString IncidentReportViewModel::pickerEmptyText() const {
    return tr("No children match \"%1\"").arg(m_pickerSearch);
}

// Looks the id up in the base list, not in the filtered rows, and ignores an id that is not there.
void IncidentReportViewModel::childPicked(const QString &childId) {
    const Child *c = nullptr;
    for (const Child &each : m_pickerBase)
        if (each.id == childId)
            c = &each;
    if (!c)
        return;
    if (m_pickerMode == PickerMode::Subject) {
        m_childId = c->id;
        m_childName = c->fullName();
        emit childChanged();
        return;
    }
    // The base list was fixed when the picker opened, so a child added since then is still in it;
    // this stops a second row for the same child.
    if (involvedIds().contains(c->id))
        return;
    const QString name = c->fullName();
    m_involvedRows << InvolvedRow{c->id, name, avatarLetterOf(name), involvedHeading(name), involvedHint(name), {}};
    refreshInvolved();
}

// Writes to the stored row first, since refreshInvolved() replaces the model's records from those
// rows.
void IncidentReportViewModel::setMessage(const QString &childId, const QString &text) {
    for (InvolvedRow &r : m_involvedRows)
        if (r.childId == childId)
            r.message = text;
    refreshInvolved();
}

void IncidentReportViewModel::removeInvolved(const QString &childId) {
    m_involvedRows.removeIf([&](const InvolvedRow &r) { return r.childId == childId; });
    refreshInvolved();
}

// Changes nothing visible yet: the day waits for timePicked(), so the time moves in one step or
// not at all.
void IncidentReportViewModel::dayPicked(const QDate &day) { m_pendingDay = day; }

void IncidentReportViewModel::timePicked(int hour, int minute) {
    // Without a pending day, or with an hour such as 25, the current time comes back and no signal
    // follows.
    const QDateTime next = pickedOccurredAt(m_occurredAt, m_pendingDay, QTime(hour, minute));
    // Cleared even when nothing changed, so an old day cannot join a later time.
    m_pendingDay.reset();
    if (next == m_occurredAt)
        return;
    m_occurredAt = next;
    emit occurredAtChanged();
}

void IncidentReportViewModel::timePickCancelled() { m_pendingDay.reset(); }

void IncidentReportViewModel::submit() {
    if (m_submitting || !container())
        return;
    m_errors = validateReport(m_description, m_actionTaken);
    // Emitted for an empty result too, so that messages from an earlier attempt disappear.
    emit errorsChanged();
    if (m_errors.any())
        return;
    if (!m_childId) {
        emit notice(tr("Please select a child"), false);
        return;
    }
    // The action works on its own copy, so edits made while it runs do not reach the report.
    IncidentDraft draft;
    draft.childId = *m_childId;
    draft.severity = m_severity;
    draft.occurredAt = m_occurredAt;
    draft.description = m_description;
    draft.actionTaken = m_actionTaken;
    draft.bodyLocations = m_body;
    draft.firstAidGiven = m_firstAid;
    draft.witnessedBy = m_witnessedBy;
    for (const InvolvedRow &r : m_involvedRows)
        draft.involved << InvolvedChild{r.childId, r.message};
    // Busy from the click; saved, the screen closes and stays busy on its
    // way out, so that a second click files nothing more.
    runAction(
        m_submitting, [c = container(), draft] { return fileIncidentReport(c, draft); },
        [this](std::optional<QString> id) {
            // No id means nothing was filed. The call itself still succeeded, so StayBusy would
            // keep the form locked; clearing the flag here lets the user try again.
            if (!id) {
                m_submitting.set(false);
                return;
            }
            emit notice(tr("Incident report saved"), true);
            emit saved();
        },
        AfterSuccess::StayBusy);
}

} // namespace kestrin

#include "moc_incident_report_view_model.cpp"
