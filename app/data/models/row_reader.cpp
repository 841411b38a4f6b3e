/*
 * Reads typed values out of JSON rows and turns dates, moments and texts back into the form rows
 * carry. The readers build on find(), which tells an absent key from a present one; the require
 * readers go through present(), and most opt readers test for absent or null first and then hand
 * over to their require counterpart. Type and format errors end in fail(), which puts the column
 * name in the exception. Readers that answer with pointers or references to Json give views into
 * the row, not copies.
 */
#include "data/models/row_reader.h"

#include "core/time_text.h"

#include <QRegularExpression>

#include <limits>

namespace kestrin::row {

namespace {

// Being noreturn, it lets callers use the value right after the check without a return of their
// own.
[[noreturn]] void fail(const char *key, const char *what) {
    throw RecordFormatError(std::string("column ") + key + ": " + what);
}

const Json &present(const Json &row, const char *key) {
    const Json *v = find(row, key);
    if (!v)
        fail(key, "missing");
    if (v->is_null())
        fail(key, "null");
    return *v;
}

} // namespace

const Json *find(const Json &row, const char *key) {
    // The library's find() on an array or a number reports "not found", so without this test a
    // malformed row would look like one whose columns are all absent.
    if (!row.is_object())
        throw RecordFormatError(std::string("row is not an object (reading ") + key + ")");
    auto it = row.find(key);
    // The pointer leads into `row` and holds only while that row lives and is not changed.
    return it == row.end() ? nullptr : &*it;
}

bool isAbsentOrNull(const Json &row, const char *key) {
    const Json *v = find(row, key);
    return !v || v->is_null();
}

// A value that is not a string throws the JSON library's own exception here, not
// RecordFormatError, so the callers in this file check is_string() first.
QString toQString(const Json &text) {
    return QString::fromStdString(text.get<std::string>());
}

QString requireText(const Json &row, const char *key) {
    const Json &v = present(row, key);
    if (!v.is_string())
        fail(key, "not text");
    return toQString(v);
}

std::optional<QString> optText(const Json &row, const char *key) {
    if (isAbsentOrNull(row, key))
        return std::nullopt;
    // Only absent and null are forgiven: a number in a text column still throws.
    return requireText(row, key);
}

// Reading and dropping the value keeps the type check for a column that no record field holds.
void checkOptText(const Json &row, const char *key) {
    (void)optText(row, key);
}

bool requireBool(const Json &row, const char *key) {
    const Json &v = present(row, key);
    if (!v.is_boolean())
        fail(key, "not a boolean");
    return v.get<bool>();
}

bool optBool(const Json &row, const char *key, bool fallback) {
    if (isAbsentOrNull(row, key))
        return fallback;
    return requireBool(row, key);
}

std::optional<bool> optBool(const Json &row, const char *key) {
    if (isAbsentOrNull(row, key))
        return std::nullopt;
    return requireBool(row, key);
}

void checkOptBool(const Json &row, const char *key) {
    (void)optBool(row, key, false);
}

std::optional<qint64> optInt(const Json &row, const char *key) {
    if (isAbsentOrNull(row, key))
        return std::nullopt;
    const Json &v = *find(row, key);
    // This tests how the number is stored, not its value: 2.0 is held as a floating-point number
    // and is refused.
    if (!v.is_number_integer())
        fail(key, "not an integer");
    return v.get<qint64>();
}

int requireInt32(const Json &row, const char *key) {
    const Json &v = present(row, key);
    if (!v.is_number_integer())
        fail(key, "not an integer");
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    constexpr qint64 highest = std::numeric_limits<int>::max();
    // An unsigned value is compared in its own type, because a very large one would turn negative
    // as qint64: 18446744073709551615 would become -1 and pass the range test. Signed values need
    // both bounds.
    if (v.is_number_unsigned() ? v.get<quint64>() > quint64(highest)
                               : v.get<qint64>() < lowest || v.get<qint64>() > highest)
        fail(key, "out of range");
    return int(v.get<qint64>());
}

std::optional<int> optInt32(const Json &row, const char *key) {
    if (isAbsentOrNull(row, key))
        return std::nullopt;
    return requireInt32(row, key);
}

double requireNumber(const Json &row, const char *key) {
    const Json &v = present(row, key);
    if (!v.is_number())
        fail(key, "not a number");
    return v.get<double>();
}

// The text after the separator is not examined: "2026-03-09T" followed by anything gives 9 March
// 2026.
QDate parseDate(const QString &text) {
    // A date column may come as a plain date or, from some sources, as a
    // full timestamp: its calendar date is the part before the time.
    if (text.size() < 10 || (text.size() > 10 && text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' ')))
        return {};
    // yyyy-MM-dd, in ASCII digits.
    int parts[3] = {0, 0, 0};
    // `part` moves from year to month to day at the dashes in positions 4 and 7. Digits are added
    // from the left, so "2026" grows as 2, 20, 202, 2026.
    for (int i = 0, part = 0; i < 10; ++i) {
        const char16_t c = text[i].unicode();
        if (i == 4 || i == 7) {
            if (c != u'-')
                return {};
            ++part;
        } else if (c >= u'0' && c <= u'9') {
            parts[part] = parts[part] * 10 + (c - u'0');
        } else {
            return {};
        }
    }
    return QDate(parts[0], parts[1], parts[2]); // invalid for a day the calendar lacks
}

QDateTime parseDateTime(const QString &text, bool keepOffset) {
    // Groups 1 to 3 are the date, 4 to 6 hour, minute and second, 7 the fraction and 8 the zone.
    // The time is optional as a whole, and so are its seconds and fraction; a zone may also follow
    // a plain date. The pattern is compiled once.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?"
        "(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    int ms = 0;
    if (m.hasCaptured(7)) {
        // Padding before cutting makes the fraction exactly three digits: "5" becomes "500", which
        // is 500 ms, "05" becomes "050", and "1234567" is cut to 123 without rounding.
        const QString frac = (m.captured(7) + QStringLiteral("00")).left(3);
        ms = frac.toInt();
    }
    // Parts left out count as zero, so a plain date means midnight.
    const QTime time(m.hasCaptured(4) ? m.captured(4).toInt() : 0, m.hasCaptured(5) ? m.captured(5).toInt() : 0,
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
    // The pattern checks only the number of digits; values such as hour 24 or second 60 are
    // refused here.
    if (!time.isValid())
        return {};
    if (!m.hasCaptured(8))
        return QDateTime(date, time); // local time
    const QString zone = m.captured(8);
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        // For "-0330" the sign is -1 and the digits give 3 hours and 30 minutes, so the offset is
        // -12600 seconds. "+02" has just two digits and gets zero minutes. Removing the colon
        // first lets "+02:00" and "+0200" take the same path.
        const int sign = zone[0] == QLatin1Char('-') ? -1 : 1;
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return {};
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    QDateTime withOffset(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!withOffset.isValid())
        return {};
    // Both results are the same instant; the choice changes just the wall-clock time and offset
    // shown.
    return keepOffset ? withOffset : withOffset.toLocalTime();
}

QDate requireDate(const Json &row, const char *key) {
    const QString text = requireText(row, key);
    const QDate d = parseDate(text);
    if (!d.isValid())
        fail(key, "not a date");
    return d;
}

std::optional<QDate> optDate(const Json &row, const char *key) {
    if (isAbsentOrNull(row, key))
        return std::nullopt;
    return requireDate(row, key);
}

std::optional<QDate> tryDate(const Json &row, const char *key) {
    const Json *v = find(row, key);
    // A value of the wrong type counts as none here, but a row that is not an object still throws,
    // through find().
    if (!v || !v->is_string())
        return std::nullopt;
    const QDate d = parseDate(toQString(*v));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QDateTime requireDateTime(const Json &row, const char *key) {
    const QDateTime t = parseDateTime(requireText(row, key));
    if (!t.isValid())
        fail(key, "not an ISO 8601 date-time");
    return t;
}

std::optional<QDateTime> optDateTime(const Json &row, const char *key) {
    if (isAbsentOrNull(row, key))
        return std::nullopt;
    return requireDateTime(row, key);
}

QDateTime requireDateTimeKeepOffset(const Json &row, const char *key) {
    // The flag matters only for a text with a zone; one without is local time either way.
    const QDateTime t = parseDateTime(requireText(row, key), true);
    if (!t.isValid())
        fail(key, "not an ISO 8601 date-time");
    return t;
}

// The pointers lead into `row`, so the caller must keep it alive and unchanged while using them.
// One element of the wrong type rejects the whole array.
std::vector<const Json *> optObjectArray(const Json &row, const char *key) {
    std::vector<const Json *> out;
    if (isAbsentOrNull(row, key))
        return out;
    const Json &v = *find(row, key);
    if (!v.is_array())
        fail(key, "not an array");
    for (const Json &e : v) {
        if (!e.is_object())
            fail(key, "holds an element that is not an object");
        out.push_back(&e);
    }
    return out;
}

const Json *optObject(const Json &row, const char *key) {
    if (isAbsentOrNull(row, key))
        return nullptr;
    const Json *v = find(row, key);
    if (!v->is_object())
        fail(key, "not an object");
    return v;
}

const Json &objectOrEmpty(const Json &row, const char *key) {
    // The shared empty object lives until the program ends, so the returned reference does not
    // dangle when the column is absent. Otherwise it refers into `row`.
    static const Json empty = Json::object();
    const Json *v = optObject(row, key);
    return v ? *v : empty;
}

// Unlike optObjectArray, the result holds copies and does not depend on the row afterwards.
QStringList optTextArray(const Json &row, const char *key) {
    QStringList out;
    if (isAbsentOrNull(row, key))
        return out;
    const Json &v = *find(row, key);
    if (!v.is_array())
        fail(key, "not an array");
    for (const Json &e : v) {
        if (!e.is_string())
            fail(key, "holds an element that is not text");
        out << toQString(e);
    }
    return out;
}

QString dayText(const QDate &date) {
    // An invalid date gives an empty text.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString localTimestamp(const QDateTime &moment) {
    return timetext::localTimestamp(moment);
}

QString withLocalOffset(const QString &text) {
    return timetext::withLocalOffset(text);
}

QString utcTimestamp(const QDateTime &moment) {
    // The Z is a literal in the format, so the conversion to UTC has to come first; otherwise
    // local hours would be labelled as UTC.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

Json toJson(const QString &text) {
    return Json(text.toStdString());
}

// None becomes JSON null, while an empty text stays an empty string.
Json toJson(const std::optional<QString> &text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

Json toJson(const QStringList &texts) {
    // Starting from an array makes an empty list come out as [] and not as null.
    Json arr = Json::array();
    for (const QString &t : texts)
        arr.push_back(t.toStdString());
    return arr;
}

} // namespace kestrin::row
