#pragma once

// Reading and writing the fields of care-log rows: strict type tests on the
// JSON values the backend sends, and the date and time texts it expects.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace kestrin {

// A row whose field is missing or of the wrong type. The whole record fails.
class RowFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace daily_log_row {

using Json = nlohmann::ordered_json;

// The name of a JSON value's type, for error texts ("text", "number", …).
QString typeName(const Json &value);

// A text field that must be present and a text.
QString requireText(const Json &row, const char *key);
// A text field that may be missing or null (absent then).
std::optional<QString> optionalText(const Json &row, const char *key);
// A boolean that may be missing or null.
std::optional<bool> optionalBool(const Json &row, const char *key);
// A whole number that may be missing or null (a fraction such as 2.0 fails).
std::optional<qint64> optionalInt(const Json &row, const char *key);

// Parses an ISO 8601 date or date-time ("2025-03-04", "2025-03-04T09:15:00",
// "2025-03-04 09:15:00.123456+02:00", "…Z"). A text without an offset is
// local time; one with an offset is turned into local time. Nothing when the
// text is not ISO 8601.
std::optional<QDateTime> parseIso(const QString &text);
// The same, failing with RowFormatError for `key` when the text is not ISO 8601.
QDateTime requireIso(const QString &text, const char *key);

// Local ISO 8601 text without an offset: yyyy-MM-ddTHH:mm:ss.zzz.
QString localIsoText(const QDateTime &time);
// The day as yyyy-MM-dd.
QString dateText(const QDate &day);

// Text or JSON null.
inline Json textOrNull(const std::optional<QString> &text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}
inline Json text(const QString &value) { return Json(value.toStdString()); }

} // namespace daily_log_row
} // namespace kestrin
