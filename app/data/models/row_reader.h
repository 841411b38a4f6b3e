#pragma once

// Reading backend rows (JSON objects keyed by column name) into records, and
// writing the date and time texts that rows carry.
//
// Every reader names the column it failed on: a required column that is
// missing, null or of another type, or a date text that does not parse,
// throws RecordFormatError and no record is built.

#include "core/db/stored_json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace kestrin {

using Json = nlohmann::ordered_json;

class RecordFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace row {

// The value under `key`, or nullptr when the key is absent. Throws when `row` is not an object.
const Json *find(const Json &row, const char *key);
bool isAbsentOrNull(const Json &row, const char *key);

QString requireText(const Json &row, const char *key);
std::optional<QString> optText(const Json &row, const char *key);
// Text or null; the value is not kept.
void checkOptText(const Json &row, const char *key);

bool requireBool(const Json &row, const char *key);
// Absent or null gives `fallback`; another type than boolean throws.
bool optBool(const Json &row, const char *key, bool fallback);
std::optional<bool> optBool(const Json &row, const char *key);
void checkOptBool(const Json &row, const char *key);

std::optional<qint64> optInt(const Json &row, const char *key);
// A whole number that fits an int (a fraction such as 2.5, or a number out of
// range, throws); optInt32 gives none for absent or null.
int requireInt32(const Json &row, const char *key);
std::optional<int> optInt32(const Json &row, const char *key);
// Any JSON number (whole or not), as a double.
double requireNumber(const Json &row, const char *key);

// yyyy-MM-dd (a longer ISO 8601 text is read up to its date), as a local date.
QDate requireDate(const Json &row, const char *key);
std::optional<QDate> optDate(const Json &row, const char *key);
// A date that may be unreadable: absent, null, not text or not a date gives
// none instead of an error (for columns whose callers have their own fallback).
std::optional<QDate> tryDate(const Json &row, const char *key);

// ISO 8601 date-time text; with an offset (or Z) it is turned into local time,
// without one it is read as local time.
QDateTime requireDateTime(const Json &row, const char *key);
std::optional<QDateTime> optDateTime(const Json &row, const char *key);
// The same, but a text with an offset keeps it (same instant, not local time).
QDateTime requireDateTimeKeepOffset(const Json &row, const char *key);

// An array of objects under `key`; absent or null gives an empty array.
std::vector<const Json *> optObjectArray(const Json &row, const char *key);
// An object under `key`, or nullptr when absent or null.
const Json *optObject(const Json &row, const char *key);
// The same, with an empty object for absent or null (an embed read column by column).
const Json &objectOrEmpty(const Json &row, const char *key);
// An array of texts under `key`; absent or null gives an empty list.
QStringList optTextArray(const Json &row, const char *key);

// Parses ISO 8601 date-time text ("T" or a blank between date and time, any
// number of fraction digits, offsets "Z", "+hh", "+hhmm", "+hh:mm").
// Answers an invalid QDateTime when the text does not parse.
QDateTime parseDateTime(const QString &text, bool keepOffset = false);
QDate parseDate(const QString &text);

// A day as sent to the backend: yyyy-MM-dd.
QString dayText(const QDate &date);
// A moment as sent to the backend: the local wall-clock time followed by the
// machine's offset from UTC at that moment, yyyy-MM-ddTHH:mm:ss.zzz+hh:mm
// (2026-12-15T08:30:00.000+02:00). The backend keeps instants: a text without
// an offset would be taken as UTC. An invalid moment gives an empty text.
QString localTimestamp(const QDateTime &moment);
// A date-time text without an offset (a local wall time, as earlier versions
// wrote them) with the offset the machine has for that wall time now; a text
// with an offset, a plain day or anything else comes back unchanged.
QString withLocalOffset(const QString &text);
// The moment in UTC with the designator Z: yyyy-MM-ddTHH:mm:ss.zzzZ.
QString utcTimestamp(const QDateTime &moment);

// A JSON object kept as text (a cached payload); none when there is no text
// or it is not a JSON object.
using kestrin::objectFromText;

QString toQString(const Json &text);
Json toJson(const QString &text);
Json toJson(const std::optional<QString> &text);
Json toJson(const QStringList &texts);

} // namespace row
} // namespace kestrin
