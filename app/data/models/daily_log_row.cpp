/*
 * Reads single fields out of a JSON row with strict type tests, and converts between ISO 8601 text
 * and Qt date values. The require and optional readers look a key up through field and report a
 * wrong type through typeError, so both kinds of failure are a RowFormatError. Dates take two
 * steps: a caller first gets the string from a text reader, then parseIso or requireIso turns it
 * into local time.
 */
#include "daily_log_row.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace kestrin::daily_log_row {

QString typeName(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::boolean: return QStringLiteral("boolean");
    case Json::value_t::string: return QStringLiteral("text");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("integer");
    case Json::value_t::number_float: return QStringLiteral("number");
    case Json::value_t::array: return QStringLiteral("list");
    case Json::value_t::object: return QStringLiteral("object");
    default: return QStringLiteral("value");
    }
}

namespace {
[[noreturn]] void typeError(const char *key, const QString &expected, const Json &got) {
    throw RowFormatError(QStringLiteral("\"%1\": expected %2, got %3")
                             .arg(QString::fromUtf8(key), expected, typeName(got))
                             .toStdString());
}

// Treats a missing key and a null alike, as nullptr; a row that isn't an object throws instead.
// The pointer leads into row and lasts as long as that row is alive and unchanged.
const Json *field(const Json &row, const char *key) {
    if (!row.is_object())
        throw RowFormatError(QStringLiteral("row is %1, not an object").arg(typeName(row)).toStdString());
    auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return nullptr;
    return &*it;
}
} // namespace

QString requireText(const Json &row, const char *key) {
    const Json *v = field(row, key);
    // Json() is a null value, so a missing key and a null give the same error text, such as "id":
    // expected text, got null.
    if (!v)
        typeError(key, QStringLiteral("text"), row.is_object() && row.contains(key) ? row.at(key) : Json());
    if (!v->is_string())
        typeError(key, QStringLiteral("text"), *v);
    return QString::fromStdString(v->get<std::string>());
}

std::optional<QString> optionalText(const Json &row, const char *key) {
    const Json *v = field(row, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        typeError(key, QStringLiteral("text or null"), *v);
    return QString::fromStdString(v->get<std::string>());
}

std::optional<bool> optionalBool(const Json &row, const char *key) {
    const Json *v = field(row, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        typeError(key, QStringLiteral("boolean or null"), *v);
    return v->get<bool>();
}

std::optional<qint64> optionalInt(const Json &row, const char *key) {
    const Json *v = field(row, key);
    if (!v)
        return std::nullopt;
    // True for the library's signed and unsigned integers alike, but not for a float.
    if (!v->is_number_integer())
        typeError(key, QStringLiteral("integer or null"), *v);
    return v->get<qint64>();
}

std::optional<QDateTime> parseIso(const QString &input) {
    // Groups 1 to 3 are the date, 4 to 7 the time, 8 the offset. The offset sits inside the
    // optional time group, so "2025-03-04+02:00" doesn't match.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const auto m = re.match(input.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern just counts digits; this test turns away days such as 2025-02-30.
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
        int ms = 0;
        const QString frac = m.captured(7);
        // Pads, then cuts to milliseconds without rounding: "5" becomes "500", and "123456" gives
        // 123.
        if (!frac.isEmpty())
            ms = (frac + QStringLiteral("00")).left(3).toInt();
        const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), second, ms);
        if (!time.isValid())
            return std::nullopt;
    }
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        QString digits = zone.mid(1);
        // "-03:30" becomes "0330", so 3 hours and 30 minutes give -12600 seconds; "+02" leaves two
        // digits, so its minutes are 0.
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
}

QDateTime requireIso(const QString &text, const char *key) {
    auto parsed = parseIso(text);
    if (!parsed)
        throw RowFormatError(
            QStringLiteral("\"%1\": not an ISO 8601 date: %2").arg(QString::fromUtf8(key), text).toStdString());
    return *parsed;
}

// parseIso reads this text back as the same local time, provided both run in the same time zone.
QString localIsoText(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString dateText(const QDate &day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace kestrin::daily_log_row
