#include "date_format.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <unordered_map>

namespace kestrin {

namespace {

icu::UnicodeString toIcu(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Making a formatter reads the language's names, its calendar and the zone's
// rules: far dearer than formatting. A list formats the same few patterns
// row after row, so each thread keeps the formatters it made, one per
// pattern, language and zone (a formatter is not shared between threads).
class FormatterCache {
public:
    icu::SimpleDateFormat *get(const QString &pattern, const QString &locale, const QByteArray &zone) {
        const QString key = locale + QChar(0x1f) + QString::fromLatin1(zone) + QChar(0x1f) + pattern;
        if (auto it = m_formats.find(key); it != m_formats.end())
            return it->second.get();
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale icuLocale(locale.toLatin1().constData());
        auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), icuLocale, status);
        if (U_FAILURE(status))
            return nullptr;
        if (!zone.isEmpty())
            format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.constData())));
        // Patterns are the app's own, so few; a bound all the same.
        if (m_formats.size() >= kMaxFormats)
            m_formats.clear();
        return m_formats.emplace(key, std::move(format)).first->second.get();
    }

private:
    static constexpr std::size_t kMaxFormats = 64;
    std::unordered_map<QString, std::unique_ptr<icu::SimpleDateFormat>> m_formats;
};

// The app writes its dates in English and Afrikaans with a handful of
// patterns. For those, Qt's own copy of the locale data (the same CLDR
// names, compiled into QtCore) and Qt's local time give the very text ICU
// gives, without ICU reading a locale's resources, its calendar, number
// formats and zone rules: several megabytes of data and code that a start-up
// would otherwise page in for one date heading. Any other language, or a
// pattern field this writer does not know, goes to ICU.

// The month and weekday names of `locale` as ICU names them, when Qt's
// tables are known to give the same.
const QLocale *namesFor(const QString &locale) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    static const QLocale afrikaans(QLocale::Afrikaans, QLocale::SouthAfrica);
    if (locale == QLatin1String("en") || locale == QLatin1String("en_US"))
        return &english;
    if (locale == QLatin1String("af"))
        return &afrikaans;
    return nullptr;
}

QString padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// One field of a pattern (`letter` written `count` times) for the local
// moment `at`, as ICU writes it; nullopt for a field left to ICU.
std::optional<QString> field(QChar letter, int count, const QDateTime &at, const QLocale &names) {
    const QDate date = at.date();
    const QTime time = at.time();
    switch (letter.unicode()) {
    case 'd':
        return count <= 2 ? std::optional(padded(date.day(), count)) : std::nullopt;
    case 'M':
        if (count <= 2)
            return padded(date.month(), count);
        if (count == 3)
            return names.monthName(date.month(), QLocale::ShortFormat);
        if (count == 4)
            return names.monthName(date.month(), QLocale::LongFormat);
        return std::nullopt; // narrow names
    case 'E':
        if (count <= 3)
            return names.dayName(date.dayOfWeek(), QLocale::ShortFormat);
        if (count == 4)
            return names.dayName(date.dayOfWeek(), QLocale::LongFormat);
        return std::nullopt;
    case 'y':
        // Years of the common era only (ICU writes an era's own year before it).
        if (date.year() < 1 || count > 4)
            return std::nullopt;
        return count == 2 ? padded(date.year() % 100, 2) : padded(date.year(), count);
    case 'H':
        return count <= 2 ? std::optional(padded(time.hour(), count)) : std::nullopt;
    case 'm':
        return count <= 2 ? std::optional(padded(time.minute(), count)) : std::nullopt;
    case 's':
        return count <= 2 ? std::optional(padded(time.second(), count)) : std::nullopt;
    default:
        return std::nullopt;
    }
}

bool isPatternLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// `pattern` for the local moment `at` with ICU's pattern rules (letters are
// fields, text in single quotes is as written, two quotes are one);
// nullopt when a field is left to ICU.
std::optional<QString> writeLocally(const QDateTime &at, const QString &pattern, const QLocale &names) {
    QString out;
    out.reserve(pattern.size() + 16);
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                out += c;
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else if (!quoted && isPatternLetter(c)) {
            qsizetype end = i + 1;
            while (end < pattern.size() && pattern.at(end) == c)
                ++end;
            const std::optional<QString> written = field(c, int(end - i), at, names);
            if (!written)
                return std::nullopt;
            out += *written;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString writeWithIcu(const QDateTime &moment, const QString &pattern, const QString &locale) {
    // The zone the moment is read in: the machine's own, as QDateTime's local
    // time knows it now (ICU keeps the zone it found first).
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    thread_local FormatterCache formatters;
    icu::SimpleDateFormat *format = formatters.get(pattern, locale, zone);
    if (!format)
        return {};
    icu::UnicodeString out;
    format->format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

} // namespace

QString formatDateTime(const QDateTime &moment, const QString &pattern, const QString &locale) {
    if (!moment.isValid())
        return {};
    if (const QLocale *names = namesFor(locale)) {
        // Local time as the machine's zone has it now.
        if (std::optional<QString> written = writeLocally(moment.toLocalTime(), pattern, *names))
            return *std::move(written);
    }
    return writeWithIcu(moment, pattern, locale);
}

QString formatDate(const QDate &date, const QString &pattern, const QString &locale) {
    if (!date.isValid())
        return {};
    return formatDateTime(QDateTime(date, QTime(12, 0)), pattern, locale);
}

} // namespace kestrin
