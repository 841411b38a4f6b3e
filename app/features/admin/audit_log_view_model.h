#pragma once

// The audit log: the newest 200 audit rows of the signed-in user's school
// (read through the entity cache, which holds exactly the last list read),
// one tile each, and the detail of one row for its sheet.

#include "audit_log_decisions.h"

#include "state/provider.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>

namespace kestrin {

// The audit rows of a school, by school id, newest first; kept for the run
// once read. Empty unless the signed-in user holds a role in the school.
extern const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> auditLogProvider;

struct AuditTileRow {
    QString id;
    QString actionText;
    QColor colour;
    QString icon;
    QString tableLabel;
    QString summary;
    QString actor;
    QString time;
    bool operator==(const AuditTileRow &) const = default;
};

struct AuditChangeRow {
    QString key;
    QString field;
    QString oldValue;
    QString newValue;
    bool operator==(const AuditChangeRow &) const = default;
};

struct AuditFieldRow {
    QString key;
    QString label;
    QString value;
    bool operator==(const AuditFieldRow &) const = default;
};

class AuditLogViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString error READ error NOTIFY listChanged)
    Q_PROPERTY(bool hasSchool READ hasSchool NOTIFY listChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
    // The rows shown are the copy kept on this machine, not the backend's.
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY listChanged)
    Q_PROPERTY(QAbstractItemModel *entries READ entries CONSTANT)
    Q_PROPERTY(QString detailActionText READ detailActionText NOTIFY detailChanged)
    Q_PROPERTY(QColor detailColour READ detailColour NOTIFY detailChanged)
    Q_PROPERTY(QString detailIcon READ detailIcon NOTIFY detailChanged)
    Q_PROPERTY(QString detailTableLabel READ detailTableLabel NOTIFY detailChanged)
    Q_PROPERTY(QString detailTime READ detailTime NOTIFY detailChanged)
    Q_PROPERTY(QString detailActor READ detailActor NOTIFY detailChanged)
    // "changes", "noDifferences", "data" or "nothing"
    Q_PROPERTY(QString detailSection READ detailSection NOTIFY detailChanged)
    Q_PROPERTY(QString detailHeading READ detailHeading NOTIFY detailChanged)
    Q_PROPERTY(QAbstractItemModel *detailChanges READ detailChanges CONSTANT)
    Q_PROPERTY(QAbstractItemModel *detailFields READ detailFields CONSTANT)
    // The colours of a changed field's old (red) and new (green) value.
    Q_PROPERTY(QColor oldValueColour READ oldValueColour CONSTANT)
    Q_PROPERTY(QColor newValueColour READ newValueColour CONSTANT)

public:
    explicit AuditLogViewModel(QObject *parent = nullptr) : ViewModel(parent) {}

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool hasSchool() const { return !m_schoolId.isEmpty(); }
    bool empty() const { return !m_loading && m_error.isEmpty() && m_rows.isEmpty(); }
    bool fromCache() const { return m_fromCache; }
    QAbstractItemModel *entries() { return &m_entries; }
    QString detailActionText() const { return m_tile.actionText; }
    QColor detailColour() const { return m_tile.colour; }
    QString detailIcon() const { return m_tile.icon; }
    QString detailTableLabel() const { return m_tile.tableLabel; }
    QString detailTime() const { return m_tile.time; }
    QString detailActor() const { return m_tile.actor; }
    QString detailSection() const;
    QString detailHeading() const { return m_detail.heading; }
    QAbstractItemModel *detailChanges() { return &m_changes; }
    QAbstractItemModel *detailFields() { return &m_fields; }
    QColor oldValueColour() const { return auditlog::kOldValueColour; }
    QColor newValueColour() const { return auditlog::kNewValueColour; }

    // Fills the detail of a row of the list (detailRequested).
    Q_INVOKABLE void openEntry(const QString &id);

signals:
    void listChanged();
    void detailChanged();
    void detailRequested();

protected:
    void attached() override;

private:
    void rekey(const QString &schoolId);

    QString m_schoolId;
    Subscription m_listSub;
    QList<auditlog::Json> m_rows;
    bool m_loading = true;
    bool m_fromCache = false;
    QString m_error;
    auditlog::AuditTile m_tile;
    auditlog::AuditDetail m_detail;

    RecordListModel<AuditTileRow> m_entries{{{"entryId", &AuditTileRow::id},
                                             {"actionText", &AuditTileRow::actionText},
                                             {"colour", &AuditTileRow::colour},
                                             {"iconName", &AuditTileRow::icon},
                                             {"tableLabel", &AuditTileRow::tableLabel},
                                             {"summary", &AuditTileRow::summary},
                                             {"actor", &AuditTileRow::actor},
                                             {"time", &AuditTileRow::time}},
                                            &AuditTileRow::id};
    RecordListModel<AuditChangeRow> m_changes{{{"key", &AuditChangeRow::key},
                                               {"field", &AuditChangeRow::field},
                                               {"oldValue", &AuditChangeRow::oldValue},
                                               {"newValue", &AuditChangeRow::newValue}},
                                              &AuditChangeRow::key};
    RecordListModel<AuditFieldRow> m_fields{{{"key", &AuditFieldRow::key},
                                             {"label", &AuditFieldRow::label},
                                             {"value", &AuditFieldRow::value}},
                                            &AuditFieldRow::key};
};

} // namespace kestrin
