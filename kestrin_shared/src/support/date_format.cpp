#include "date_format.h"

#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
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

} // namespace

QString formatDateTime(const QDateTime &moment, const QString &pattern, const QString &locale) {
    if (!moment.isValid())
        return {};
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

QString formatDate(const QDate &date, const QString &pattern, const QString &locale) {
    if (!date.isValid())
        return {};
    return formatDateTime(QDateTime(date, QTime(12, 0)), pattern, locale);
}

} // namespace kestrin
