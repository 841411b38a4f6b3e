#pragma once

// The decisions of the audit log and its detail sheet: the literal text
// form of a stored value (key order and 1 against 1.0 kept), the one-line
// summary of a record, a field's "label: value" form, the fields an update
// changed, the cuts of long texts, and the colour and icon of an action.
// Lengths count UTF-16 code units.

#include <QColor>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin::auditlog {

using Json = nlohmann::ordered_json;

// The text form of a value: a text unchanged, true/false, a number in its
// shortest decimal form (a whole number stored with a decimal point keeps
// ".0"), {key: value, …} and [item, …] in stored order, null as "null".
QString valueText(const Json &value);

// `text` whole when it has at most `max` code units, else its first
// max - 3 followed by "…".
QString cutText(const QString &text, int max);

// "fee_assignments" → "fee assignments"; "unknown" without a name.
QString tableLabel(const std::optional<QString> &tableName);
// The local time of an ISO 8601 timestamp as "d MMM yyyy, HH:mm" (English
// month abbreviations); a text that is not a timestamp is shown as stored.
QString fmtDate(const QString &timestamp);

// "<label>: <text>" with booleans as Yes/No and the text cut at 40.
QString formatField(const QString &key, const Json &value);
// Up to three fields of the record an action touched (the old record of a
// DELETE), the well-known ones first, joined with " · ".
QString changeSummary(const std::optional<QString> &action, const std::optional<Json> &newData,
                      const std::optional<Json> &oldData);

struct FieldChange {
    QString field;
    QString oldValue; // "—" when missing or null
    QString newValue; // "—" when null
    bool operator==(const FieldChange &) const = default;
};
// The fields of `newData` (in its order, bookkeeping keys left out) whose
// text form differs from the old one; empty without both records.
QList<FieldChange> computeChanges(const std::optional<Json> &oldData, const std::optional<Json> &newData);

// The colour and icon of an action (compared exactly; anything else is an update).
struct ActionStyle {
    QColor colour;
    QString icon; // "add_circle", "remove_circle", "edit"
    bool operator==(const ActionStyle &) const = default;
};
ActionStyle actionStyle(const std::optional<QString> &action);
// A changed field's old value is shown in red, its new value in green.
inline const QColor kOldValueColour{0xFFE79A9Au};
inline const QColor kNewValueColour{0xFF9DC49Cu};

// The cached rows in the order the log shows them: newest created_at first
// (the order the backend answered), rows whose time does not read last;
// rows of the same time keep their order. The cache itself lists one
// batch of rows in no defined order.
QList<Json> offlineOrder(QList<Json> rows);

// One stored audit row, with the fallbacks of its missing keys.
struct AuditEntry {
    QString id;
    std::optional<QString> action;
    std::optional<QString> tableName;
    QString actor; // user_email, or "system"
    std::optional<QString> createdAt;
    std::optional<Json> newData; // only JSON objects
    std::optional<Json> oldData;
};
AuditEntry auditEntry(const Json &row);

// What a tile shows.
struct AuditTile {
    QString id;
    QString actionText; // as stored, "" without one
    QColor colour;
    QString icon;
    QString tableLabel;
    QString summary;
    QString actor;
    QString time; // "" without created_at
};
AuditTile auditTile(const AuditEntry &entry);

// What the detail sheet shows below its header.
enum class DetailSection { Changes, NoDifferences, Data, Nothing };
struct DataField {
    QString label;
    QString value; // cut at 100
    bool operator==(const DataField &) const = default;
};
struct AuditDetail {
    DetailSection section = DetailSection::Nothing;
    QString heading;               // "What changed", "Inserted data", "Deleted data"
    QList<FieldChange> changes;    // values cut at 50
    QList<DataField> fields;
};
AuditDetail auditDetail(const AuditEntry &entry);

} // namespace kestrin::auditlog
