#pragma once

// The decisions of the administration's incidents register: which rows a
// severity chip and the search keep, how the rows fall into today, the
// earlier days and the "show older" step, what a tile shows, and what the
// detail sheet of one incident shows.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin::incidentsregister {

using Json = nlohmann::ordered_json;

// The chips: "all" (no filter), then serious, moderate and minor.
struct SeverityChip {
    QString value; // "" for All
    QString label;
    QColor colour;
    bool selected = false;
    bool operator==(const SeverityChip &) const = default;
};
QList<SeverityChip> severityChips(const std::optional<QString> &filter);

// A text value of a row ("" when absent, null or not a text).
QString textOf(const Json &row, const char *key);
// "First Last" of the row's main child, or "Unknown child" without one.
QString childNameOf(const Json &row);

// The rows a chip (exact severity) and the search (lower-case text within
// the child's "first last" name, blanks included) keep, in their order.
QList<Json> filteredRows(const QList<Json> &rows, const std::optional<QString> &filter, const QString &search);

// One line of the register.
enum class ItemKind { Header, Tile, ShowOlder };
struct RegisterItem {
    ItemKind kind = ItemKind::Header;
    QString text;   // a header's text (in capitals), the show-older label
    int row = -1;   // a tile's row in the filtered list
    bool operator==(const RegisterItem &) const = default;
};

struct Register {
    QList<Json> rows; // the filtered rows
    QList<RegisterItem> items;
    bool empty = false;    // nothing is left after filtering
    bool filtered = false; // a chip or a search is in force
};
// Today's rows under "Today (n)" (or "No incidents today"), then either the
// "Show older (n more)" step or, once asked for, every other day newest
// first (future days first) under its header. A row's day is the local
// date of its occurred_at (stored as an instant, often on another day in
// UTC); a text that is no timestamp falls back on its first ten characters.
// Rows without one are left out.
Register buildRegister(const QList<Json> &rows, const std::optional<QString> &filter, const QString &search,
                       bool showOlder, const QDateTime &now);

// What a tile shows.
struct IncidentTile {
    QString id;
    QString severityLabel;
    QColor colour;
    bool firstAid = false;
    QString bodyLocation;
    QString time; // HH:mm, local
    QString childName;
    QString involvedText; // "+2 involved", "" without other children
    QString className;
    QString description;
    QString reporter;
};
IncidentTile incidentTile(const Json &row);
// The children of the incident besides its main child (role other than "primary").
int involvedCount(const Json &row);

// What the detail sheet shows.
struct InvolvedEntry {
    QString name;
    QString role;
    QString notes;
    bool operator==(const InvolvedEntry &) const = default;
};
struct IncidentDetail {
    QString severityLabel;
    QColor colour;
    bool firstAid = false;
    QString childName;
    QString time; // d MMM yyyy, HH:mm (English month names), local
    QString reporter;
    QString witnessedBy;
    QString bodyLocation;
    QList<InvolvedEntry> involved;
    QString description; // the text, or "No description provided."
    QString actionTaken;
};
IncidentDetail incidentDetail(const Json &row);

} // namespace kestrin::incidentsregister
