// Dates written with a pattern in English and Afrikaans: the same text as
// ICU's SimpleDateFormat for every month, weekday and pattern the app uses,
// in a zone with and one without summer time, and written without ICU
// reading any locale data for it.
#include "support/date_format.h"

#include "icu_allocations.h"
#include "time_zone_scope.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uclean.h>
#include <unicode/unistr.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

using namespace kestrin;
using kestrin::test::inTimeZone;

namespace {

// ICU's own writing of `moment` with `pattern` in `locale`, in the machine's zone.
QString icuWrites(const QDateTime &moment, const QString &pattern, const char *locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(reinterpret_cast<const char16_t *>(pattern.utf16()),
                                                    int32_t(pattern.size())),
                                 icu::Locale(locale), status);
    if (U_FAILURE(status))
        return QStringLiteral("<ICU failed: %1>").arg(u_errorName(status));
    format.adoptTimeZone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(QTimeZone::systemTimeZoneId().constData())));
    icu::UnicodeString out;
    format.format(UDate(moment.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

// The patterns the app writes dates with, and the other fields written
// without ICU (numbers, short weekdays, quoted text).
const QStringList &patterns() {
    static const QStringList all{
        QStringLiteral("EEEE, d MMMM"),      QStringLiteral("d MMM, HH:mm"),
        QStringLiteral("d MMM"),             QStringLiteral("d MMMM yyyy"),
        QStringLiteral("MMMM yyyy"),         QStringLiteral("d MMM yyyy"),
        QStringLiteral("d MMM yyyy, HH:mm"), QStringLiteral("d MMMM yyyy · HH:mm"),
        QStringLiteral("EEEE, d MMM"),       QStringLiteral("E HH:mm"),
        QStringLiteral("EEE d"),             QStringLiteral("EE"),
        QStringLiteral("dd/MM/yy H:m:s"),    QStringLiteral("d/M/y HH:mm:ss"),
        QStringLiteral("yyy"),               QStringLiteral("'week of' d MMM"),
        QStringLiteral("HH 'o''clock'"),     QStringLiteral("d''MM"),
        QStringLiteral("'it''s' EEEE"),      QStringLiteral("d 'MMM"),
    };
    return all;
}

// Every day of a year, each at another time of day, and the turns of a few
// years; in a zone with summer time also the hours around both changes.
QList<QDateTime> moments() {
    QList<QDateTime> all;
    const QDate first(2026, 1, 1);
    for (int day = 0; day < 365; ++day)
        all << QDateTime(first.addDays(day), QTime(day % 24, (day * 7) % 60, (day * 13) % 60));
    for (int year : {1999, 2000, 2009, 2038, 2100})
        all << QDateTime(QDate(year, 12, 31), QTime(23, 59, 59)) << QDateTime(QDate(year + 1, 1, 1), QTime(0, 0));
    for (const QDate &change : {QDate(2026, 3, 29), QDate(2026, 10, 25)})
        for (int minutes = -120; minutes <= 180; minutes += 30)
            all << QDateTime(change, QTime(0, 0), Qt::UTC).addSecs(minutes * 60);
    return all;
}

} // namespace

class TestDateFormat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const UErrorCode status = test::countIcuAllocations();
        QVERIFY2(U_SUCCESS(status), u_errorName(status));
    }

    // A start-up writes the day's heading and a few times: none of it makes
    // ICU read a language, a calendar or a zone.
    void appDatesNeedNoIcuData() {
        const long before = test::icuAllocationCount().load();
        const QDateTime moment(QDate(2026, 3, 2), QTime(14, 30));
        for (const QString &pattern : patterns()) {
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("af")}) {
                QVERIFY(!formatInLanguage(moment, pattern, language).isEmpty());
                QVERIFY(!formatInLanguage(moment.date(), pattern, language).isEmpty());
            }
            QVERIFY(!formatUs(moment, pattern).isEmpty());
            QVERIFY(!formatUs(QDateTime(moment.date(), moment.time(), Qt::UTC), pattern).isEmpty());
        }
        QCOMPARE(test::icuAllocationCount().load() - before, 0L);
    }

    void sameTextAsIcu_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("language");
        for (const char *zone : {"Africa/Johannesburg", "Europe/Berlin"})
            for (const char *language : {"en", "en_US", "af"})
                QTest::addRow("%s, %s", zone, language) << QByteArray(zone) << QString::fromLatin1(language);
    }
    void sameTextAsIcu() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, language);
        inTimeZone(zone.constData(), [&] {
            const QByteArray locale = language.toLatin1();
            const QList<QDateTime> all = moments();
            for (const QString &pattern : patterns()) {
                for (const QDateTime &moment : all) {
                    const QString expected = icuWrites(moment, pattern, locale.constData());
                    const QString written = formatDateTime(moment, pattern, language);
                    if (written != expected)
                        QFAIL(qPrintable(QStringLiteral("%1 with \"%2\": \"%3\", ICU writes \"%4\"")
                                             .arg(moment.toString(Qt::ISODate), pattern, written, expected)));
                }
                // A calendar day is written from its local noon.
                const QDate day(2026, 10, 25);
                QCOMPARE(formatDate(day, pattern, language), icuWrites(QDateTime(day, QTime(12, 0)), pattern, locale));
            }
        });
    }

    // Languages other than the app's two, and fields written only by ICU,
    // are still written by ICU.
    void otherLanguagesAndFields_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        const QString heading = QStringLiteral("EEEE, d MMMM");
        QTest::newRow("German") << heading << "de" << "Montag, 2 März";
        QTest::newRow("Afrikaans of Namibia") << heading << "af_NA" << "Maandag, 2 Maart";
        QTest::newRow("narrow month") << "MMMMM" << "en" << "M";
        QTest::newRow("narrow weekday") << "EEEEE" << "af" << "M";
        QTest::newRow("hour of a half day") << "h:mm a" << "en" << "2:30 PM";
        QTest::newRow("era") << "d MMM y G" << "en" << "2 Mar 2026 AD";
        QTest::newRow("padded day") << "ddd" << "en" << "002";
    }
    void otherLanguagesAndFields() {
        QFETCH(QString, pattern);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        inTimeZone("Africa/Johannesburg", [&] {
            const QDateTime moment(QDate(2026, 3, 2), QTime(14, 30));
            const QString written = formatDateTime(moment, pattern, language);
            QCOMPARE(written, icuWrites(moment, pattern, language.toLatin1().constData()));
            QCOMPARE(written, expected);
        });
    }
};

QTEST_GUILESS_MAIN(TestDateFormat)
#include "tst_date_format.moc"
