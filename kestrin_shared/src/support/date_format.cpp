#include "date_format.h"

#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace kestrin {

namespace {

icu::UnicodeString toIcu(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString formatDateTime(const QDateTime &moment, const QString &pattern, const QString &locale) {
    if (!moment.isValid())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.toLatin1().constData());
    icu::SimpleDateFormat format(toIcu(pattern), icuLocale, status);
    if (U_FAILURE(status))
        return {};
    // The zone the moment is read in: the machine's own, as QDateTime's local
    // time knows it now (ICU keeps the zone it found first).
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty())
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.constData())));
    icu::UnicodeString out;
    format.format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString formatDate(const QDate &date, const QString &pattern, const QString &locale) {
    if (!date.isValid())
        return {};
    return formatDateTime(QDateTime(date, QTime(12, 0)), pattern, locale);
}

} // namespace kestrin
