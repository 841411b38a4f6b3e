/*
 * Turns raw incident rows into what the register shows: severity chips, a flat list of day headers
 * and tiles, and the texts of one tile or detail sheet. buildRegister() filters the rows first and
 * then groups them by local day; its items point into the filtered list in Register::rows, not
 * into the caller's list. Nearly all texts are read through textOf(), which makes a missing or
 * non-string value an empty text, and the fallbacks build on that. incidentDetail() starts from
 * incidentTile(), so the sheet and the tile agree on the shared fields.
 */
#include "incidents_register_decisions.h"

#include "data/models/row_reader.h"
#include "features/incidents/incident_forms.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMap>

#include <algorithm>

namespace kestrin::incidentsregister {

namespace {

// The context must stay equal to the one in the QT_TRANSLATE_NOOP calls, or the lookup misses the
// extracted texts.
QString registerText(const char *text) { return QCoreApplication::translate("IncidentsListScreen", text); }

// Keeps a stored empty text apart from a missing severity, which textOf() alone would both return
// as empty.
std::optional<QString> severityOf(const Json &row) {
    const QString s = textOf(row, "severity");
    return row.contains("severity") && row["severity"].is_string() ? std::optional<QString>(s) : std::nullopt;
}

// The space is added even when a part is missing: an object with neither name gives " ", while a
// non-object gives an empty text.
QString nameOf(const Json &children) {
    if (!children.is_object())
        return {};
    return textOf(children, "first_name") + QLatin1Char(' ') + textOf(children, "last_name");
}

// The locale is fixed, so day and month names stay English whatever the machine's settings.
QString englishDate(const QDateTime &at, const QString &pattern) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(at, pattern);
}

// A missing time gives an invalid QDateTime, so callers test isValid() before formatting.
QDateTime occurredAt(const Json &row) {
    const QString text = textOf(row, "occurred_at");
    return text.isEmpty() ? QDateTime() : row::parseDateTime(text).toLocalTime();
}

} // namespace

// An absent filter selects "All", whose key is the null text. A filter outside the three
// severities selects no chip.
QList<SeverityChip> severityChips(const std::optional<QString> &filter) {
    return {
        {QString(), registerText(QT_TRANSLATE_NOOP("IncidentsListScreen", "All")), QColor(0xFF9DC49Cu), !filter},
        {QStringLiteral("serious"), registerText(QT_TRANSLATE_NOOP("IncidentsListScreen", "Serious")), QColor(0xFFE79A9Au), filter == QStringLiteral("serious")},
        {QStringLiteral("moderate"), registerText(QT_TRANSLATE_NOOP("IncidentsListScreen", "Moderate")), QColor(0xFFF5C430u),
         filter == QStringLiteral("moderate")},
        {QStringLiteral("minor"), registerText(QT_TRANSLATE_NOOP("IncidentsListScreen", "Minor")), QColor(0xFFA5D4DCu), filter == QStringLiteral("minor")},
    };
}

QString textOf(const Json &row, const char *key) {
    if (!row.is_object())
        return {};
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

QString childNameOf(const Json &row) {
    const auto it = row.find("children");
    if (it == row.end() || !it->is_object())
        return QStringLiteral("Unknown child");
    return nameOf(*it);
}

// Keeps the order of the input. The child's name is lower-cased but the search is not, so the
// caller must pass it in lower case: "mia" finds "Mia Berg", "Mia" does not.
QList<Json> filteredRows(const QList<Json> &rows, const std::optional<QString> &filter, const QString &search) {
    QList<Json> out;
    for (const Json &row : rows) {
        if (filter && textOf(row, "severity") != *filter)
            continue;
        if (!search.isEmpty()) {
            const auto it = row.find("children");
            const QString name = (it != row.end() ? nameOf(*it) : QString()).toLower();
            // A row without a child is searched as a single space, just like a child without
            // names, so both answer alike.
            const QString full = name.isEmpty() ? QStringLiteral(" ") : name;
            if (!full.contains(search))
                continue;
        }
        out << row;
    }
    return out;
}

Register buildRegister(const QList<Json> &rows, const std::optional<QString> &filter, const QString &search,
                       bool showOlder, const QDateTime &now) {
    Register r;
    r.rows = filteredRows(rows, filter, search);
    // Set before the early return, so an empty register still tells "nothing matches" from
    // "nothing recorded".
    r.filtered = filter.has_value() || !search.isEmpty();
    if (r.rows.isEmpty()) {
        r.empty = true;
        return r;
    }
    const QDateTime localNow = now.toLocalTime();
    const QString today = localNow.date().toString(Qt::ISODate);
    const QString yesterday = localNow.addSecs(-86400).date().toString(Qt::ISODate);
    QList<int> todays;
    QMap<QString, QList<int>> days;
    for (int i = 0; i < r.rows.size(); ++i) {
        const QString at = textOf(r.rows[i], "occurred_at");
        // A row without a time belongs to no day and gets no tile; it stays in r.rows, so the
        // indexes of the others hold.
        if (at.isEmpty())
            continue;
        const QDateTime moment = row::parseDateTime(at);
        // The day is the local one: 23:30 UTC on the 9th counts as the 10th at UTC+2. A text that
        // does not parse is grouped under its first ten characters.
        const QString day = moment.isValid() ? moment.toLocalTime().date().toString(Qt::ISODate) : at.left(10);
        if (day == today)
            todays << i;
        else
            days[day] << i;
    }
    if (!todays.isEmpty()) {
        r.items << RegisterItem{ItemKind::Header, QStringLiteral("Today (%1)").arg(todays.size()).toUpper(), -1};
        for (int i : todays)
            r.items << RegisterItem{ItemKind::Tile, {}, i};
    } else {
        r.items << RegisterItem{ItemKind::Header, QStringLiteral("No incidents today").toUpper(), -1};
    }
    // With no other day to show, the list ends after today's part and gets no "Show older" item.
    if (days.isEmpty())
        return r;
    if (!showOlder) {
        const qsizetype more = r.rows.size() - todays.size();
        r.items << RegisterItem{ItemKind::ShowOlder, QStringLiteral("Show older (%1 more)").arg(more), -1};
        return r;
    }
    QStringList keys = days.keys();
    // ISO dates sort as text in date order, so the descending sort puts the newest day first.
    std::sort(keys.begin(), keys.end(), std::greater<QString>());
    for (const QString &key : keys) {
        QString header;
        if (key == yesterday) {
            header = QStringLiteral("Yesterday");
        } else {
            // A key that is not a date, left by an unparsed time, becomes the header itself.
            const QDate d = QDate::fromString(key, Qt::ISODate);
            header = d.isValid() ? englishDate(d.startOfDay(), QStringLiteral("dddd, d MMMM")) : key;
        }
        r.items << RegisterItem{ItemKind::Header, header.toUpper(), -1};
        // Indexes were appended in ascending order, so a day's tiles keep the order of the
        // filtered rows.
        for (int i : days.value(key))
            r.items << RegisterItem{ItemKind::Tile, {}, i};
    }
    return r;
}

// Counts the entries whose role is not "primary", including those without a role: primary, witness
// and a missing role give 2. incidentDetail() skips by the same rule, so its list has this many
// entries.
int involvedCount(const Json &row) {
    const auto it = row.find("incident_children");
    if (it == row.end() || !it->is_array())
        return 0;
    int n = 0;
    for (const Json &entry : *it)
        if (textOf(entry, "role") != QLatin1String("primary"))
            ++n;
    return n;
}

IncidentTile incidentTile(const Json &row) {
    IncidentTile t;
    t.id = textOf(row, "id");
    const std::optional<QString> severity = severityOf(row);
    t.severityLabel = severityLabel(severity);
    t.colour = historySeverityColour(severity);
    // The order of the tests matters: value() throws on a non-object, and the const operator[]
    // needs the key to exist, which the boolean test has proved by then.
    t.firstAid = row.is_object() && row.value("first_aid_given", Json()).is_boolean() && row["first_aid_given"].get<bool>();
    t.bodyLocation = textOf(row, "body_location");
    const QDateTime at = occurredAt(row);
    t.time = at.isValid() ? at.toString(QStringLiteral("HH:mm")) : QString();
    t.childName = childNameOf(row);
    const int n = involvedCount(row);
    // Zero leaves the text empty instead of showing "+0 involved".
    t.involvedText = n > 0 ? registerText(QT_TRANSLATE_NOOP("IncidentsListScreen", "+%1 involved")).arg(n) : QString();
    const auto children = row.find("children");
    if (children != row.end() && children->is_object()) {
        // The class name sits two objects deep, in the child's "classes"; if either level is
        // missing or not an object, className stays empty.
        const auto classes = children->find("classes");
        if (classes != children->end() && classes->is_object())
            t.className = textOf(*classes, "name");
    }
    t.description = textOf(row, "description");
    const QString reporter = textOf(row, "reporter_name");
    t.reporter = reporter.isEmpty() ? QStringLiteral("Unknown") : reporter;
    return t;
}

IncidentDetail incidentDetail(const Json &row) {
    IncidentDetail d;
    // Severity, colour, first aid, child name and reporter come from the tile, with its fallbacks;
    // the time is formatted anew because the sheet shows the full date and the tile only HH:mm.
    const IncidentTile tile = incidentTile(row);
    d.severityLabel = tile.severityLabel;
    d.colour = tile.colour;
    d.firstAid = tile.firstAid;
    d.childName = tile.childName;
    const QDateTime at = occurredAt(row);
    d.time = at.isValid() ? englishDate(at, QStringLiteral("d MMM yyyy, HH:mm")) : QString();
    d.reporter = tile.reporter;
    d.witnessedBy = textOf(row, "witnessed_by");
    d.bodyLocation = textOf(row, "body_location");
    const auto entries = row.find("incident_children");
    if (entries != row.end() && entries->is_array()) {
        for (const Json &entry : *entries) {
            const QString role = textOf(entry, "role");
            if (role == QLatin1String("primary"))
                continue;
            InvolvedEntry e;
            const auto child = entry.find("children");
            e.name = child != entry.end() && child->is_object() ? nameOf(*child) : QStringLiteral("Unknown");
            // Only the first letter is raised and the rest kept as stored: "witness" becomes
            // "Witness". An entry without a role reads "Involved".
            e.role = role.isEmpty() ? QStringLiteral("Involved") : role.left(1).toUpper() + role.mid(1);
            e.notes = textOf(entry, "notes");
            d.involved << e;
        }
    }
    const QString description = textOf(row, "description");
    d.description = description.isEmpty() ? QStringLiteral("No description provided.") : description;
    d.actionTaken = textOf(row, "action_taken");
    return d;
}

} // namespace kestrin::incidentsregister
