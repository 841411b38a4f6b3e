/*
 * Offers QML the heading, load state, cards and count of one child's incidents. The view sets
 * childId and childName; the rows then flow from the provider through incidentCardRow() into the
 * record model, while AsyncState carries the progress of the load. The state and the model are
 * members handed out by pointer, so they live exactly as long as the view model.
 */
#pragma once

// A child's incident history: one card per incident, newest first.

#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>

#include <nlohmann/json.hpp>

namespace kestrin {

// Holds finished display values: labels are translated and times formatted before they get here,
// so a delegate has nothing to parse or decide.
struct IncidentCardRow {
    QString id;
    QString severityLabel;
    QColor severityColour;
    bool firstAid = false;
    QString bodyLocation; // as stored
    QString timeText;
    QString description;
    QString actionTaken;
    QString reporterName;
    QString witnessedBy;
    // Compares field by field, so a field added later takes part without further code.
    bool operator==(const IncidentCardRow &) const = default;
};

// The card of one history row (missing keys show nothing, a missing
// reporter "Unknown").
IncidentCardRow incidentCardRow(const nlohmann::ordered_json &row);

class ChildIncidentsViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString childId READ childId WRITE setChildId NOTIFY childChanged)
    Q_PROPERTY(QString childName READ childName WRITE setChildName NOTIFY childChanged)
    Q_PROPERTY(QString title READ title NOTIFY childChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY childChanged)
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    // The location names no child (it holds no child id at all).
    Q_PROPERTY(bool notFound READ notFound NOTIFY childChanged)
    Q_PROPERTY(QAbstractItemModel *incidents READ incidents CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using ViewModel::ViewModel;

    QString childId() const { return m_childId; }
    void setChildId(const QString &id);
    QString childName() const { return m_childName; }
    void setChildName(const QString &name);
    QString title() const;
    QString emptyText() const;
    AsyncState *state() { return &m_state; }
    // Follows the shape of the id only: a well-formed id that has no incidents gives an empty
    // list, not notFound.
    bool notFound() const { return m_notFound; }
    QAbstractItemModel *incidents() { return &m_incidents; }
    int count() const { return m_count; }

    // Loads the list again (pull-to-refresh, back from the report form).
    Q_INVOKABLE void refresh();
    // The location of the report form for this child.
    Q_INVOKABLE QString reportLocation() const;

signals:
    // Shared by childId, childName, title, emptyText and notFound, so a change to one makes QML
    // read all five again.
    void childChanged();
    void countChanged();

protected:
    void attached() override;

private:
    // Does nothing until there is a container and a plausible id, so it may be called early and
    // repeatedly.
    void bind();

    QString m_childId;
    // Stands in until a name is set: the title then reads "Child — Incidents".
    QString m_childName = QStringLiteral("Child");
    AsyncState m_state;
    int m_count = 0;
    // Set just before the provider is bound; bind() returns early from then on, which prevents a
    // second subscription.
    bool m_bound = false;
    bool m_notFound = false;
    // Ties the role names used by QML delegates to the struct fields. A new card field needs an
    // entry here before a delegate can read it.
    RecordListModel<IncidentCardRow> m_incidents{{{"incidentId", &IncidentCardRow::id},
                                                 {"severityLabel", &IncidentCardRow::severityLabel},
                                                 {"severityColour", &IncidentCardRow::severityColour},
                                                 {"firstAid", &IncidentCardRow::firstAid},
                                                 {"bodyLocation", &IncidentCardRow::bodyLocation},
                                                 {"timeText", &IncidentCardRow::timeText},
                                                 {"description", &IncidentCardRow::description},
                                                 {"actionTaken", &IncidentCardRow::actionTaken},
                                                 {"reporterName", &IncidentCardRow::reporterName},
                                                 {"witnessedBy", &IncidentCardRow::witnessedBy}},
                                                &IncidentCardRow::id};
};

} // namespace kestrin
