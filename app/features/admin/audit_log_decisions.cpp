/*
 * Turns raw audit rows in JSON into the texts, colours and field lists that the audit log shows.
 * auditEntry reads a row into typed fields, and auditTile and auditDetail then work from that
 * entry alone. Both rely on valueText for the text of a JSON value and on cutText for its length.
 * offlineOrder sorts raw rows and is independent of that path. The functions keep no state besides
 * constant tables, so the same input gives the same result, apart from the local time zone used
 * for dates.
 */
#include "audit_log_decisions.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kestrin::auditlog {

namespace {

const QString kEllipsis = QStringLiteral("…");
const QString kDash = QStringLiteral("—");

// The bookkeeping columns left out of the summary and the data rows.
const QStringList kHiddenKeys{QStringLiteral("id"),         QStringLiteral("school_id"),  QStringLiteral("class_id"),
                              QStringLiteral("user_id"),    QStringLiteral("child_id"),   QStringLiteral("created_at"),
                              QStringLiteral("updated_at"), QStringLiteral("announcement_id"),
                              QStringLiteral("daily_log_id")};
// … and those an update's comparison leaves out.
const QStringList kUnchangedKeys{QStringLiteral("id"),      QStringLiteral("school_id"), QStringLiteral("class_id"),
                                 QStringLiteral("user_id"), QStringLiteral("child_id"),  QStringLiteral("created_at"),
                                 QStringLiteral("updated_at")};
// The order is the order of preference: changeSummary collects matches from left to right and
// keeps the first three.
const char *const kPriorityKeys[] = {"full_name", "name",   "title",    "email",    "role",      "code",    "first_name",
                                     "last_name", "description", "status", "severity", "is_active", "is_used", "body"};

QString keyText(const std::string &key) { return QString::fromStdString(key); }
QString labelOf(const QString &key) { return QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')); }

// The shortest decimal form of a double that round-trips, written as a
// script number prints: plain digits from 1e-7 up to 1e21, an exponent
// outside; a whole number keeps ".0".
QString doubleText(double d) {
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const QString sign = std::signbit(d) ? QStringLiteral("-") : QString();
    if (d == 0)
        return sign + QStringLiteral("0.0");
    // "d.ddde±XX": the digits and the exponent of the shortest form.
    const QString e = QString::number(std::fabs(d), 'e', QLocale::FloatingPointShortest);
    // The digits without their point and the decimal exponent are enough to place the point anew.
    // For 1234.5 the short form is 1.2345e+03, which gives digits 12345, k = 5 and n = 4.
    const qsizetype at = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(at);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(at + 1).toInt();
    const int k = int(digits.size());
    const int n = exponent + 1; // digits before the decimal point
    QString out;
    // A whole number is filled up with zeros: 1500 has digits 15 and n = 4, so two zeros and ".0"
    // follow, giving 1500.0.
    if (k <= n && n <= 21) {
        out = digits + QString(n - k, QLatin1Char('0')) + QStringLiteral(".0");
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 12345 with n = 4 becomes 1234.5.
        out = digits.left(n) + QLatin1Char('.') + digits.mid(n);
    } else if (-6 < n && n <= 0) {
        // Small values get -n zeros after the point: 0.00012 has digits 12 and n = -3, hence three
        // zeros. The limit lies between 1e-6 (n = -5, printed 0.000001) and 1e-7 (n = -6, printed
        // with an exponent).
        out = QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
    } else {
        out = digits.left(1);
        // A single digit takes no point, so 1e21 prints 1e+21 while 2.5e-8 prints 2.5e-8.
        if (k > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QStringLiteral("e") + (n - 1 >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(std::abs(n - 1));
    }
    return sign + out;
}

// A missing key, a JSON null and a value of another type all count as absent, so callers need only
// one check.
std::optional<QString> optionalText(const Json &row, const char *key) {
    if (!row.is_object())
        return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Lets only JSON objects through. auditDetail depends on this, since asking an iterator for its
// key throws on anything but an object.
std::optional<Json> optionalObject(const Json &row, const char *key) {
    if (!row.is_object())
        return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

} // namespace

// Nested values are written recursively and strings carry no quotes: an object with a = "x" and b
// = [1, 2.0] reads {a: x, b: [1, 2.0]}. Keys keep the order of the row if Json is an ordered type.
QString valueText(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    // Unsigned numbers have their own case so that values above the signed 64-bit range keep their
    // sign and size.
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return doubleText(value.get<double>());
    case Json::value_t::object: {
        QStringList pairs;
        for (auto it = value.begin(); it != value.end(); ++it)
            pairs << keyText(it.key()) + QStringLiteral(": ") + valueText(it.value());
        return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case Json::value_t::array: {
        QStringList items;
        for (const Json &item : value)
            items << valueText(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return QString::fromStdString(value.dump());
}

// Text of up to max characters stays whole; longer text keeps max - 3 of them before the ellipsis.
// With max = 40, 41 characters become 37 and the ellipsis. max must be at least 3, because left()
// returns the whole text for a negative length.
QString cutText(const QString &text, int max) {
    if (text.size() <= max)
        return text;
    return text.left(max - 3) + kEllipsis;
}

QString tableLabel(const std::optional<QString> &tableName) {
    return tableName ? labelOf(*tableName) : QStringLiteral("unknown");
}

QString fmtDate(const QString &timestamp) {
    // A timestamp that can't be parsed is shown as it came instead of being dropped.
    const QDateTime at = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
    if (!at.isValid())
        return timestamp;
    // The English locale fixes the month names whatever the system language is; the time is the
    // viewer's local one.
    return QLocale(QLocale::English).toString(at.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

QString formatField(const QString &key, const Json &value) {
    const QString label = labelOf(key);
    // Booleans read Yes or No only here, so is_active = true becomes "is active: Yes"; the change
    // list and the data rows take true and false from valueText.
    if (value.is_boolean())
        return label + QStringLiteral(": ") + (value.get<bool>() ? QStringLiteral("Yes") : QStringLiteral("No"));
    return label + QStringLiteral(": ") + cutText(valueText(value).trimmed(), 40);
}

QString changeSummary(const std::optional<QString> &action, const std::optional<Json> &newData,
                      const std::optional<Json> &oldData) {
    // A deleted row is described by its old data, and every other action, a missing one included,
    // by its new data.
    const std::optional<Json> &data = action == QStringLiteral("DELETE") ? oldData : newData;
    if (!data || !data->is_object() || data->empty())
        return {};
    QStringList parts;
    for (const char *key : kPriorityKeys) {
        const auto it = data->find(key);
        if (it == data->end() || it->is_null() || valueText(*it).isEmpty())
            continue;
        parts << formatField(QString::fromLatin1(key), *it);
    }
    // Only a row without a usable preferred key gets here; its first three visible, non-null
    // columns then stand in, in row order.
    if (parts.isEmpty()) {
        for (auto it = data->begin(); it != data->end() && parts.size() < 3; ++it) {
            const QString key = keyText(it.key());
            if (kHiddenKeys.contains(key) || it.value().is_null())
                continue;
            parts << formatField(key, it.value());
        }
    }
    // The preferred keys may have given more than three parts. With name, email, role and status
    // filled, status is left out.
    return parts.mid(0, 3).join(QStringLiteral(" · "));
}

// Goes through the keys of the new data, so a key found only in the old data gives no entry.
// Without an object on both sides the result is empty.
QList<FieldChange> computeChanges(const std::optional<Json> &oldData, const std::optional<Json> &newData) {
    QList<FieldChange> changes;
    if (!oldData || !newData || !oldData->is_object() || !newData->is_object())
        return changes;
    for (auto it = newData->begin(); it != newData->end(); ++it) {
        const QString key = keyText(it.key());
        if (kUnchangedKeys.contains(key))
            continue;
        const auto old = oldData->find(it.key());
        // A key missing from the old data counts as null, so a column that is new but null is no
        // change.
        const bool oldNone = old == oldData->end() || old->is_null();
        const QString oldText = oldNone ? QStringLiteral("null") : valueText(*old);
        const QString newText = valueText(it.value()); // null reads "null"
        // The full texts are compared; auditDetail shortens them afterwards, so a difference
        // beyond its limit still counts. As text, 1 and 1.0 differ.
        if (oldText == newText)
            continue;
        changes << FieldChange{labelOf(key), oldNone ? kDash : oldText, it.value().is_null() ? kDash : newText};
    }
    return changes;
}

ActionStyle actionStyle(const std::optional<QString> &action) {
    if (action == QStringLiteral("INSERT"))
        return {QColor(0xFFB8E0C8u), QStringLiteral("add_circle")};
    if (action == QStringLiteral("DELETE"))
        return {QColor(0xFFE79A9Au), QStringLiteral("remove_circle")};
    // Any other action, and a missing one, gets the look of an update.
    return {QColor(0xFFF5C430u), QStringLiteral("edit")};
}

QList<Json> offlineOrder(QList<Json> rows) {
    auto timeOf = [](const Json &row) {
        const std::optional<QString> text = optionalText(row, "created_at");
        return text ? QDateTime::fromString(*text, Qt::ISODateWithMs) : QDateTime();
    };
    // Each time is parsed once and kept beside its row, so the sort doesn't parse again at every
    // comparison.
    QList<std::pair<QDateTime, Json>> keyed;
    keyed.reserve(rows.size());
    for (Json &row : rows) {
        // The time must be read before the row is moved from in the next statement.
        QDateTime at = timeOf(row);
        keyed.append({std::move(at), std::move(row)});
    }
    // Newest first, with rows lacking a valid time at the end: 10:00, none, 12:00 becomes 12:00,
    // 10:00, none. Equal times and rows without one compare as equal, and the stable sort keeps
    // their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first.isValid() != b.first.isValid())
            return a.first.isValid();
        return a.first.isValid() && a.first > b.first;
    });
    QList<Json> out;
    out.reserve(keyed.size());
    for (auto &k : keyed)
        out.append(std::move(k.second));
    return out;
}

// A row that is no object still gives an entry, with "system" as the actor and the other fields
// left at their defaults.
AuditEntry auditEntry(const Json &row) {
    AuditEntry e;
    if (row.is_object()) {
        const auto id = row.find("id");
        // An id that isn't a string is turned into text, so the number 42 becomes "42".
        if (id != row.end())
            e.id = id->is_string() ? QString::fromStdString(id->get<std::string>()) : valueText(*id);
    }
    e.action = optionalText(row, "action");
    e.tableName = optionalText(row, "table_name");
    e.actor = optionalText(row, "user_email").value_or(QStringLiteral("system"));
    e.createdAt = optionalText(row, "created_at");
    e.newData = optionalObject(row, "new_data");
    e.oldData = optionalObject(row, "old_data");
    return e;
}

AuditTile auditTile(const AuditEntry &entry) {
    const ActionStyle style = actionStyle(entry.action);
    return AuditTile{entry.id,
                     entry.action.value_or(QString()),
                     style.colour,
                     style.icon,
                     tableLabel(entry.tableName),
                     changeSummary(entry.action, entry.newData, entry.oldData),
                     entry.actor,
                     entry.createdAt ? fmtDate(*entry.createdAt) : QString()};
}

AuditDetail auditDetail(const AuditEntry &entry) {
    AuditDetail d;
    if (entry.action == QStringLiteral("UPDATE")) {
        // Each change is taken by value because its two texts are shortened before it is stored.
        for (FieldChange c : computeChanges(entry.oldData, entry.newData)) {
            c.oldValue = cutText(c.oldValue, 50);
            c.newValue = cutText(c.newValue, 50);
            d.changes << c;
        }
        // Also reached when an update lacks its old or new data, since computeChanges then returns
        // nothing.
        if (d.changes.isEmpty()) {
            d.section = DetailSection::NoDifferences;
        } else {
            d.section = DetailSection::Changes;
            d.heading = QStringLiteral("What changed");
        }
        return d;
    }
    const std::optional<Json> &data = entry.action == QStringLiteral("DELETE") ? entry.oldData : entry.newData;
    // Without data the detail keeps its default section, with no heading and no fields.
    if (!data)
        return d;
    d.section = DetailSection::Data;
    d.heading = entry.action == QStringLiteral("INSERT") ? QStringLiteral("Inserted data") : QStringLiteral("Deleted data");
    for (auto it = data->begin(); it != data->end(); ++it) {
        const QString key = keyText(it.key());
        // Hidden and null columns are skipped after the section is set, so a Data section can end
        // up with no fields.
        if (kHiddenKeys.contains(key) || it.value().is_null())
            continue;
        d.fields << DataField{labelOf(key), cutText(valueText(it.value()), 100)};
    }
    return d;
}

} // namespace kestrin::auditlog
