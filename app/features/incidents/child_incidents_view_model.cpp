/*
 * Turns the incident rows of one child into display cards for QML. The id setter and attached()
 * both lead to bind(), because the child id and the container can arrive in either order and both
 * are needed. Once bound, a delivered list is mapped row by row, replaces the model's records and
 * updates the count. refresh() only invalidates the provider; the new rows come back through the
 * same binding.
 */
#include "child_incidents_view_model.h"

#include "incident_forms.h"
#include "incident_providers.h"
#include "core/router/route_ids.h"

#include <QUrl>

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

// An absent key, a null and a value of another type all give none, so get() is reached only for a
// real string and cannot throw.
std::optional<QString> textAt(const Json &row, const char *key) {
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

IncidentCardRow incidentCardRow(const Json &row) {
    IncidentCardRow r;
    r.id = textAt(row, "id").value_or(QString());
    const std::optional<QString> severity = textAt(row, "severity");
    r.severityLabel = severityLabel(severity);
    r.severityColour = historySeverityColour(severity);
    const auto aid = row.find("first_aid_given");
    // The type is tested before get<bool>(), which throws on anything but a boolean. A null or the
    // number 1 therefore counts as no first aid.
    r.firstAid = aid != row.end() && aid->is_boolean() && aid->get<bool>();
    r.bodyLocation = textAt(row, "body_location").value_or(QString());
    r.timeText = historyTimeText(textAt(row, "occurred_at"));
    r.description = textAt(row, "description").value_or(QString());
    r.actionTaken = textAt(row, "action_taken").value_or(QString());
    r.reporterName = textAt(row, "reporter_name").value_or(QStringLiteral("Unknown"));
    r.witnessedBy = textAt(row, "witnessed_by").value_or(QString());
    return r;
}

void ChildIncidentsViewModel::setChildId(const QString &id) {
    if (id == m_childId)
        return;
    m_childId = id;
    emit childChanged();
    bind();
}

void ChildIncidentsViewModel::setChildName(const QString &name) {
    if (name == m_childName)
        return;
    m_childName = name;
    emit childChanged();
}

QString ChildIncidentsViewModel::title() const { return tr("%1 — Incidents").arg(m_childName); }

QString ChildIncidentsViewModel::emptyText() const { return tr("%1 has no incident reports").arg(m_childName); }

void ChildIncidentsViewModel::attached() { bind(); }

void ChildIncidentsViewModel::bind() {
    if (m_bound || !container())
        return;
    // Flips the flag only when it disagrees with the id check, so childChanged is not emitted for
    // an unchanged answer.
    if (m_notFound != !looksLikeRowId(m_childId)) {
        m_notFound = !m_notFound;
        emit childChanged();
    }
    if (m_notFound)
        return;
    m_bound = true;
    bindAsync(childIncidentsListProvider(m_childId), &m_state, [this](const QList<Json> &rows) {
        QList<IncidentCardRow> cards;
        for (const Json &row : rows)
            cards << incidentCardRow(row);
        m_incidents.setRecords(cards);
        if (m_count != cards.size()) {
            m_count = int(cards.size());
            emit countChanged();
        }
    });
}

void ChildIncidentsViewModel::refresh() {
    if (container() && !m_childId.isEmpty())
        container()->invalidate(childIncidentsListProvider(m_childId));
}

QString ChildIncidentsViewModel::reportLocation() const {
    // Percent-encoded text is pure ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("/incident/new?childId=") + QString::fromLatin1(QUrl::toPercentEncoding(m_childId));
}

} // namespace kestrin

#include "moc_child_incidents_view_model.cpp"
