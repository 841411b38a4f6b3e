// The small helpers many screens share: the clock, text rules, class
// colours, date keys, date formatting over ICU, the age of a moment and the
// result kept for a list given again.
#include "state/provider.h"
#include "support/class_colour.h"
#include "support/clock.h"
#include "support/date_format.h"
#include "support/date_keys.h"
#include "support/kept_result.h"
#include "support/text_helpers.h"
#include "support/time_ago.h"

#include "time_zone_scope.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace kestrin;
using kestrin::test::inTimeZone;

using OptionalText = std::optional<QString>;
// Lets a data column carry an optional string, so that the tables can tell no text at all,
// OptionalText(), from text that is empty.
Q_DECLARE_METATYPE(OptionalText)

namespace {

} // namespace

// Qt Test runs a slot once for each row of the slot named after it with _data. Several slots bear
// the name of the helper they check, so inside the class the bare name finds the slot. That is why
// those calls are written kestrin::trimOrNull, kestrin::weekStart and so on.
class TestSharedHelpers : public QObject {
    Q_OBJECT

private slots:
    // --- The clock ---------------------------------------------------------

    void clock() {
        {
            // With no override the container gives the clock of the machine. Five seconds of slack
            // keep a slow run from failing.
            ProviderContainer container;
            const auto system = container.read(clockProvider);
            QVERIFY(qAbs(system->now().secsTo(QDateTime::currentDateTime())) < 5);
            QCOMPARE(system->today(), QDate::currentDate());
        }
        // Thirty seconds before midnight, so that the minute added below lands on 00:00:30 of the
        // next day and moves the date as well as the time.
        const QDateTime moment(QDate(2026, 3, 2), QTime(23, 59, 30));
        auto fixed = std::make_shared<FixedClock>(moment);
        // The override is typed on Clock, so the FixedClock pointer is converted first. Both
        // pointers share one object: moving fixed moves the clock read from the container.
        ProviderContainer container({clockProvider.overrideWithValue(std::shared_ptr<Clock>(fixed))});
        const auto clock = container.read(clockProvider);
        QCOMPARE(clock->now(), moment);
        // Taken before the clock moves. The function has to ask the clock at each call; one that
        // kept the moment it was made at would fail the check after advanceSecs.
        const auto now = nowFunction(clock);
        fixed->advanceSecs(60);  // past midnight
        QCOMPARE(now(), moment.addSecs(60));
        QCOMPARE(clock->today(), QDate(2026, 3, 3));
    }

    // --- Text ------------------------------------------------------------------

    void trimOrNull_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("blanks around") << "  Planting seeds \n" << OptionalText("Planting seeds");
        QTest::newRow("blanks inside stay") << "a  b" << OptionalText("a  b");
        QTest::newRow("empty") << "" << OptionalText();
        QTest::newRow("only blanks") << " \t\n " << OptionalText();
        // U+00A0 counts as a blank like the space, tab and newline, so a text of nothing else
        // gives no text.
        QTest::newRow("no-break space only") << QString(QChar(0x00A0)) << OptionalText();
    }
    void trimOrNull() {
        QFETCH(QString, text);
        QFETCH(OptionalText, expected);
        QCOMPARE(kestrin::trimOrNull(text), expected);
        // The helper takes a plain string or an optional one, and both must agree. With no text
        // given there is none to return, whatever the row holds.
        QCOMPARE(kestrin::trimOrNull(OptionalText(text)), expected);
        QCOMPARE(kestrin::trimOrNull(OptionalText()), OptionalText());
    }

    void capitalise_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("capitalised");
        QTest::addColumn<QString>("initial");  // with the fallback "?"
        QTest::newRow("a stored word") << "male" << "Male" << "M";
        // Only the first letter is touched. Lowering the rest would give "Mother" here and spoil
        // names with capitals inside.
        QTest::newRow("the rest as stored") << "mOTHER" << "MOTHER" << "M";
        QTest::newRow("already upper") << "Father" << "Father" << "F";
        QTest::newRow("accented") << "élodie" << "Élodie" << "É";
        QTest::newRow("a digit") << "1st" << "1st" << "1";
        // This letter takes two UTF-16 units. Raising the first QChar alone would leave it as it
        // was, and an initial made of one QChar would be half a surrogate pair, so both helpers
        // have to work on the whole code point.
        QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x90\x90\xA8x") << QString::fromUtf8("\xF0\x90\x90\x80x")
                                                 << QString::fromUtf8("\xF0\x90\x90\x80");
        // Nothing to capitalise leaves the text empty, while the initial falls back to "?".
        QTest::newRow("empty") << "" << "" << "?";
    }
    void capitalise() {
        QFETCH(QString, text);
        QFETCH(QString, capitalised);
        QFETCH(QString, initial);
        QCOMPARE(capitaliseFirst(text), capitalised);
        QCOMPARE(initialOr(text), initial);
        // The caller's own fallback stands in for empty text only; a text with a first character
        // never shows it.
        QCOMPARE(initialOr(text, "F"), text.isEmpty() ? QString("F") : initial);
    }

    void nameOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("case does not count") << "anna Botha" << "Anna botha" << 0;
        // As stored, "Z" (0x5A) sorts before "a" (0x61), which would put Zinhle first. Lowered,
        // "z" (0x7A) comes after "a", hence 1.
        QTest::newRow("lower before upper as letters") << "Zinhle" << "amahle" << 1;
        QTest::newRow("a prefix first") << "Ann" << "Anna" << -1;
        // The names part at the third character: a blank (0x20) against "a" (0x61), so the shorter
        // first name leads.
        QTest::newRow("a blank before letters") << "Li Wei" << "Lia" << -1;
        // Lowered, "é" is 0xE9 and "z" is 0x7A, so Émile follows Zoe. A comparison by the rules of
        // a language would put it among the names in E.
        QTest::newRow("accents after z, by code unit") << "Émile" << "Zoe" << 1;
        // The fifth character decides: "-" (0x2D) is below "a" (0x61). A comparison that skips
        // punctuation would answer otherwise.
        QTest::newRow("hyphen before letters") << "Mary-Ann" << "Marya" << -1;
    }
    void nameOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int result = compareNamesLowerCase(a, b);
        // Only the sign of the result counts, so it is brought down to -1, 0 or 1 before it is
        // compared.
        QCOMPARE((result > 0) - (result < 0), sign);
        // The less-than form has to be strict: names that differ only in case are not less than
        // each other, as std::sort needs of its ordering.
        QCOMPARE(nameLessLowerCase(a, b), sign < 0);
    }

    // --- Class colours -------------------------------------------------------------

    void classColour_data() {
        QTest::addColumn<OptionalText>("stored");
        QTest::addColumn<bool>("read");
        // Means something only where read is true; the rows that are not read carry 0 as filler.
        QTest::addColumn<uint>("argb");
        QTest::newRow("six digits") << OptionalText("7B68B5") << true << 0xFF7B68B5u;
        QTest::newRow("with #") << OptionalText("#7B68B5") << true << 0xFF7B68B5u;
        // The sign is dropped wherever it stands, not only in front, which leaves the same six
        // digits as the rows above.
        QTest::newRow("every # removed") << OptionalText("#7B#68B5#") << true << 0xFF7B68B5u;
        QTest::newRow("lower case") << OptionalText("#9dc49c") << true << 0xFF9DC49Cu;
        // Six digits are given the opaque alpha FF; eight already name one, here 0x80, and it
        // stays.
        QTest::newRow("eight digits keep their alpha") << OptionalText("#809DC49C") << true << 0x809DC49Cu;
        // Not the CSS short form, where #ABC means #AABBCC. The digits read as if FF stood before
        // them: FFABC is 0x000FFABC, whose alpha is 0.
        QTest::newRow("three digits: the lowest 32 bits") << OptionalText("#ABC") << true << 0x000FFABCu;
        // Ten digits are more than 32 bits hold. The leading 12 falls away and 34567890 is left,
        // with 0x34 as its alpha.
        QTest::newRow("long: the lowest 32 bits") << OptionalText("1234567890") << true << 0x34567890u;
        QTest::newRow("a name") << OptionalText("red") << false << 0u;
        QTest::newRow("blank inside") << OptionalText("7B 68B5") << false << 0u;
        // With the sign removed there are no digits left, so this counts as no colour, like the
        // empty text below.
        QTest::newRow("only #") << OptionalText("#") << false << 0u;
        QTest::newRow("empty") << OptionalText("") << false << 0u;
        QTest::newRow("none") << OptionalText() << false << 0u;
    }
    void classColour() {
        QFETCH(OptionalText, stored);
        QFETCH(bool, read);
        QFETCH(uint, argb);
        const std::optional<QColor> colour = parseClassColour(stored);
        QCOMPARE(colour.has_value(), read);
        // The optional is opened only when it holds a colour; reading an empty one is undefined.
        if (read)
            QCOMPARE(colour->rgba(), QRgb(argb));
        // Whatever does not parse ends in a fallback: the default colour when the caller names
        // none, else the caller's own, black in the next check.
        QCOMPARE(classColourOr(stored).rgba(), read ? QRgb(argb) : kDefaultClassColour);
        QCOMPARE(classColourOr(stored, Qt::black).rgba(), read ? QRgb(argb) : QColor(Qt::black).rgba());
    }

    void classPalette_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("argb");
        QTest::newRow("0") << 0 << 0xFF9DC49Cu;
        QTest::newRow("1") << 1 << 0xFFA5D4DCu;
        QTest::newRow("2: the third class") << 2 << 0xFFE8B89Au;
        QTest::newRow("3") << 3 << 0xFFB8E0C8u;
        // The palette has four colours and the index wraps round it: 4 gives the colour of 0.
        QTest::newRow("4 starts again") << 4 << 0xFF9DC49Cu;
        // Counting back from 0 lands on the last colour, that of index 3. In C++ -1 % 4 is -1, so
        // a bare remainder would point before the first entry.
        QTest::newRow("negative") << -1 << 0xFFB8E0C8u;
    }
    void classPalette() {
        QFETCH(int, index);
        QFETCH(uint, argb);
        QCOMPARE(classPaletteColour(index).rgba(), QRgb(argb));
    }

    // --- Date keys -----------------------------------------------------------------

    void dateKeys_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("date");  // invalid: none read
        QTest::newRow("a key") << "2026-03-02" << QDate(2026, 3, 2);
        // Only the first ten characters are read. The time and offset behind them play no part, so
        // the day is not moved into the local zone.
        QTest::newRow("a timestamp's date part") << "2024-09-02T09:30:00+00:00" << QDate(2024, 9, 2);
        QTest::newRow("29 February of a leap year") << "2028-02-29" << QDate(2028, 2, 29);
        // A day the month does not have is refused, not carried over to 2 March.
        QTest::newRow("no such day") << "2026-02-30" << QDate();
        QTest::newRow("not a date") << "yesterday" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void dateKeys() {
        QFETCH(QString, stored);
        QFETCH(QDate, date);
        const std::optional<QDate> read = dateFromKey(stored);
        QCOMPARE(read.has_value(), date.isValid());
        if (read) {
            QCOMPARE(*read, date);
            // Written back, a date gives the key it was read from. For the timestamp row, left(10)
            // leaves "2024-09-02" to compare with.
            QCOMPARE(dateKey(*read), stored.left(10));
        }
        // A date that is not valid has an empty key, so a caller can meet one without asking
        // first.
        QCOMPARE(dateKey(QDate()), QString());
    }

    void weekStart_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("monday");
        QTest::newRow("a Monday is its own start") << QDate(2025, 3, 3) << QDate(2025, 3, 3);
        QTest::newRow("Friday") << QDate(2025, 3, 7) << QDate(2025, 3, 3);
        // Weeks run from Monday to Sunday: 9 March goes back six days to the 3rd, not forward to
        // the 10th.
        QTest::newRow("Sunday ends the week") << QDate(2025, 3, 9) << QDate(2025, 3, 3);
        QTest::newRow("across a month") << QDate(2025, 4, 2) << QDate(2025, 3, 31);
        // 1 January 2026 is a Thursday. Three days back is 29 December, so the week belongs to
        // neither year alone.
        QTest::newRow("across a year") << QDate(2026, 1, 1) << QDate(2025, 12, 29);
        // 1 March 2024 is a Friday. Four days back, with the 29th counted, is 26 February; leaving
        // out the leap day would give the 25th.
        QTest::newRow("across 29 February") << QDate(2024, 3, 1) << QDate(2024, 2, 26);
    }
    void weekStart() {
        QFETCH(QDate, date);
        QFETCH(QDate, monday);
        QCOMPARE(kestrin::weekStart(date), monday);
        QCOMPARE(dateKey(kestrin::weekStart(date)), monday.toString(Qt::ISODate));
    }

    void monthRange_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("31 days") << 2026 << 1 << "2026-01-01" << "2026-01-31";
        QTest::newRow("30 days") << 2026 << 4 << "2026-04-01" << "2026-04-30";
        QTest::newRow("February, leap year") << 2024 << 2 << "2024-02-01" << "2024-02-29";
        QTest::newRow("February") << 2025 << 2 << "2025-02-01" << "2025-02-28";
        QTest::newRow("December") << 2025 << 12 << "2025-12-01" << "2025-12-31";
    }
    void monthRange() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const MonthRange range = kestrin::monthRange(year, month);
        QCOMPARE(range.firstKey(), first);
        QCOMPARE(range.lastKey(), last);
        // The last day belongs to the range and the day after does not: both ends are included.
        QVERIFY(range.contains(range.last) && !range.contains(range.last.addDays(1)));
        // Given a date, only its year and month matter; the 15th leads to the same range as the
        // two numbers.
        QCOMPARE(kestrin::monthRange(QDate(year, month, 15)).lastKey(), last);
    }

    void birthdayInYear_data() {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("birthday");
        QTest::newRow("an ordinary day") << QDate(2021, 6, 14) << 2026 << QDate(2026, 6, 14);
        // A birthday the year lacks moves on to 1 March, not back to 28 February. In 2028, below,
        // it is the 29th again.
        QTest::newRow("29 February, year without it") << QDate(2020, 2, 29) << 2025 << QDate(2025, 3, 1);
        QTest::newRow("29 February, leap year") << QDate(2020, 2, 29) << 2028 << QDate(2028, 2, 29);
        QTest::newRow("28 February") << QDate(2020, 2, 28) << 2025 << QDate(2025, 2, 28);
        QTest::newRow("New Year's Eve") << QDate(1990, 12, 31) << 2026 << QDate(2026, 12, 31);
        // No birth date gives no birthday, as an invalid date and not as some day of the year
        // asked for.
        QTest::newRow("no birth date") << QDate() << 2026 << QDate();
    }
    void birthdayInYear() {
        QFETCH(QDate, birth);
        QFETCH(int, year);
        QFETCH(QDate, birthday);
        QCOMPARE(kestrin::birthdayInYear(birth, year), birthday);
    }

    // --- Formatting over ICU --------------------------------------------------------

    void formatting_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("language");  // "": US English, no language given
        QTest::addColumn<QString>("expected");
        const QDateTime monday(QDate(2026, 3, 2), QTime(14, 30));
        QTest::newRow("weekday and day, US") << monday << "EEEE, d MMM" << "" << "Monday, 2 Mar";
        // The full stop is part of the short month name in Afrikaans, not of the pattern; the long
        // names further down have none.
        QTest::newRow("weekday and day, Afrikaans") << monday << "EEEE, d MMM" << "af" << "Maandag, 2 Mrt.";
        QTest::newRow("weekday and day, English") << monday << "EEEE, d MMM" << "en" << "Monday, 2 Mar";
        QTest::newRow("long date, US") << monday << "d MMMM yyyy" << "" << "2 March 2026";
        QTest::newRow("long date, Afrikaans") << monday << "d MMMM yyyy" << "af" << "2 Maart 2026";
        QTest::newRow("short weekday and time") << monday << "E HH:mm" << "" << "Mon 14:30";
        QTest::newRow("day, month and time") << monday << "d MMM yyyy, HH:mm" << "" << "2 Mar 2026, 14:30";
        // 22:30 UTC plus two hours is 00:30 on the 3rd, so the day has to change with the time.
        QTest::newRow("a UTC moment in local time") << QDateTime(QDate(2026, 3, 2), QTime(22, 30), Qt::UTC)
                                                    << "d MMM, HH:mm" << "" << "3 Mar, 00:30";
        QTest::newRow("capitals stay the caller's") << monday << "EEEE, d MMMM" << "" << "Monday, 2 March";
    }
    void formatting() {
        QFETCH(QDateTime, moment);
        QFETCH(QString, pattern);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // The UTC row reads its local time in South Africa (UTC+2, no summer time).
        inTimeZone("Africa/Johannesburg", [&] {
            const QString written =
                language.isEmpty() ? formatUs(moment, pattern) : formatInLanguage(moment, pattern, language);
            // A check that fails in here leaves the lambda only, not the slot; the row is marked
            // as failed all the same.
            QCOMPARE(written, expected);
            // The forms that take a date are held to the same text where they can give it: a date
            // has no hour to write, and date() of a UTC moment is the UTC day, which may be the
            // day before the local one.
            if (!pattern.contains("HH") && moment.timeSpec() == Qt::LocalTime) {
                const QString day = language.isEmpty() ? formatUs(moment.date(), pattern)
                                                       : formatInLanguage(moment.date(), pattern, language);
                QCOMPARE(day, expected);
            }
        });
    }

    // Moments are written in the machine's zone as it is now, summer time included.
    void formattingInASummerTimeZone() {
        inTimeZone("Europe/Berlin", [] {
            // Berlin's clocks go from 02:00 to 03:00 at 01:00 UTC on this day. 00:30 UTC is still
            // one hour behind local time and reads 01:30; 01:30 UTC is two hours behind and reads
            // 03:30. One offset for the whole day would get one of them wrong.
            const QDateTime beforeChange(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC);
            const QDateTime afterChange(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);
            QCOMPARE(formatUs(beforeChange, "d MMM HH:mm"), QString("29 Mar 01:30"));
            QCOMPARE(formatUs(afterChange, "d MMM HH:mm"), QString("29 Mar 03:30"));
            // A calendar day is that day on a day of the change too.
            QCOMPARE(formatUs(QDate(2026, 3, 29), "EEEE, d MMMM"), QString("Sunday, 29 March"));
        });
    }

    // The same pattern and language written again after the machine's zone
    // changed reads the new zone, in either language.
    void formattingFollowsTheZoneFromCallToCall() {
        // 10:00 UTC in July is 12:00 in Johannesburg and 06:00 in New York, which is on summer
        // time, four hours behind UTC.
        const QDateTime moment(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC);
        for (const QString &language : {QString(), QStringLiteral("af")}) {
            const auto write = [&] {
                return language.isEmpty() ? formatUs(moment, "d MMM HH:mm") : formatInLanguage(moment, "d MMM HH:mm", language);
            };
            const QString month = language.isEmpty() ? "Jul" : "Jul.";
            inTimeZone("Africa/Johannesburg", [&] { QCOMPARE(write(), "1 " + month + " 12:00"); });
            inTimeZone("America/New_York", [&] { QCOMPARE(write(), "1 " + month + " 06:00"); });
            // Back in the first zone, so that a formatter kept from the call before is caught here
            // too, not only on the first change.
            inTimeZone("Africa/Johannesburg", [&] { QCOMPARE(write(), "1 " + month + " 12:00"); });
        }
    }

    // --- Time ago -------------------------------------------------------------------

    void timeAgo_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<int>("dateFromDays");  // 0: never a date
        QTest::addColumn<QString>("expected");
        const qint64 minute = 60, hour = 3600, day = 86400;
        // Whole minutes are counted and the rest is dropped, so 30 seconds are 0 minutes. There is
        // no separate wording for the present.
        QTest::newRow("just now") << qint64(30) << 0 << "0m ago";
        QTest::newRow("59 minutes") << 59 * minute << 7 << "59m ago";
        QTest::newRow("60 minutes") << 60 * minute << 7 << "1h ago";
        // Rounded down, never to the nearest: 90 minutes are 1 hour, and the 30 hours below are 1
        // day.
        QTest::newRow("90 minutes") << 90 * minute << 0 << "1h ago";
        QTest::newRow("23 hours 59 minutes") << 23 * hour + 59 * minute << 7 << "23h ago";
        QTest::newRow("30 hours") << 30 * hour << 0 << "1d ago";
        QTest::newRow("6 days 23 hours") << 6 * day + 23 * hour << 7 << "6d ago";
        // The cutoff itself already gives the date: seven days before 2 March is 23 February. One
        // hour less, in the row above, still counts days.
        QTest::newRow("7 days: the date") << 7 * day << 7 << "23 Feb";
        // Without a cutoff the days go on being counted, however many there are.
        QTest::newRow("40 days without a date") << 40 * day << 0 << "40d ago";
        // The moment lies five minutes after now. It reads as 0 minutes and not as a negative age,
        // and the cutoff does not come into it.
        QTest::newRow("from another machine's future") << qint64(-300) << 7 << "0m ago";
    }
    void timeAgo() {
        QFETCH(qint64, secondsAgo);
        QFETCH(int, dateFromDays);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
        const QDateTime then = now.addSecs(-secondsAgo);
        // The 0 of the table becomes no cutoff at all; handed on as a number it would ask for the
        // date from day 0.
        const std::optional<int> cutoff = dateFromDays ? std::optional<int>(dateFromDays) : std::nullopt;
        QCOMPARE(kestrin::timeAgo(then, now, cutoff), expected);
        // The same moment as the backend sends it, in UTC.
        QCOMPARE(kestrin::timeAgo(then.toUTC(), now, cutoff), expected);
    }

    // The same list (the very same data, or an equal list of its own) with
    // equal settings gives the kept result; other settings or a changed list
    // work it out again; an empty list never takes its place.
    void keptResult() {
        // Keyed by a list and a number. The function handed to get runs only when the kept result
        // does not fit, so made counts how often the work was really done.
        KeptResult<QStringList, int, QString> kept;
        int made = 0;
        const auto joined = [&](const QStringList &list, int n) {
            return kept.get(list, n, [&] {
                ++made;
                return list.join(u',') + QString::number(n);
            });
        };
        QStringList names{QStringLiteral("Zoë"), QStringLiteral("Amy")};
        QCOMPARE(joined(names, 1), QStringLiteral("Zoë,Amy1"));
        // A copy of a QStringList shares its data with the original until one of them is changed,
        // so this is the case of the very same data.
        const QStringList same = names;
        QCOMPARE(joined(same, 1), QStringLiteral("Zoë,Amy1"));
        QCOMPARE(made, 1);
        // The list is the same but the number is not, and the number is part of the text: the kept
        // "Zoë,Amy1" would be wrong.
        QCOMPARE(joined(names, 2), QStringLiteral("Zoë,Amy2"));
        QCOMPARE(made, 2);
        // Built on its own, so it shares no data with names. Only comparing the items can show
        // that the two are equal.
        QStringList equal{QStringLiteral("Zoë"), QStringLiteral("Amy")};
        QCOMPARE(joined(equal, 2), QStringLiteral("Zoë,Amy2"));
        QCOMPARE(made, 2);
        // Changed in place after it was asked for: the list held keeps its
        // data, the changed one has its own.
        equal[1] = QStringLiteral("Ann");
        QCOMPARE(joined(equal, 2), QStringLiteral("Zoë,Ann2"));
        QCOMPARE(made, 3);
        // A list of the same length that differs only in its last item.
        QCOMPARE(joined(QStringList{QStringLiteral("Zoë"), QStringLiteral("Amx")}, 2), QStringLiteral("Zoë,Amx2"));
        QCOMPARE(made, 4);
        // An empty list (a screen before its list comes) is worked out each
        // time and leaves the kept result for the list that follows.
        QCOMPARE(joined(QStringList(), 2), QStringLiteral("2"));
        QCOMPARE(joined(QStringList(), 2), QStringLiteral("2"));
        // Two more than before: each of the two empty lists was worked out, even though the second
        // was asked for exactly like the first.
        QCOMPARE(made, 6);
        QCOMPARE(joined(QStringList{QStringLiteral("Zoë"), QStringLiteral("Amx")}, 2), QStringLiteral("Zoë,Amx2"));
        // Still six: the result for the list ending in Amx outlived both empty lists in between.
        QCOMPARE(made, 6);
    }
};

// The helpers need no window system, so the tests run under a QCoreApplication; the colours they
// use are plain values.
QTEST_GUILESS_MAIN(TestSharedHelpers)
#include "tst_shared_helpers.moc"
