// The rules of the date picker and the month calendar: the range, the
// initial date clamped into it, the per-day rule (a QML function or a C++
// rule), paging bounds, what each day cell shows and the day markers.
#include "widgets/calendar_logic.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;

namespace {

// A null or empty string gives a null QDate, which the rows use for "no date" and for an open
// bound. Text that is no real ISO date, such as "2026-02-30", also gives an invalid date instead
// of an error, so a typing slip in a row would quietly turn a bound into an open one.
QDate d(const char *iso) { return iso && *iso ? QDate::fromString(QString::fromLatin1(iso), Qt::ISODate) : QDate(); }

bool firstOfMonthOnly(const QDate &date) { return date.day() == 1; }
// Qt numbers the days of the week from 1 for Monday to 7 for Sunday, so up to 5 means Monday to
// Friday.
bool weekdaysOnly(const QDate &date) { return date.dayOfWeek() <= 5; }

// Rows carry a rule by name because a string is easy to store in a test column and to read in a
// failure, where a function is not. Any other name gives an empty DayRule, so a misspelt name
// would run its row without a rule instead of failing.
DayRule ruleNamed(const QString &name) {
    if (name == QLatin1String("first of month"))
        return firstOfMonthOnly;
    if (name == QLatin1String("weekdays"))
        return weekdaysOnly;
    return {};
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot named like another with "_data"
// added is not a test: it builds the table, and the test then runs once for every row. The tests
// with "state" in their name work on a KestrinCalendarState object, the others on the free
// functions that take their whole input as arguments.
class TestCalendarLogic : public QObject {
    Q_OBJECT
private slots:
    // The values of a row must follow the order of the columns, and QFETCH in clamp() must use the
    // same names and types as addColumn here. A mismatch shows only when the test runs, not when
    // it is compiled.
    void clamp_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("inside") << d("2026-03-02") << d("2020-01-01") << d("2035-01-01") << d("2026-03-02");
        QTest::newRow("on the first day") << d("2020-01-01") << d("2020-01-01") << d("2035-01-01") << d("2020-01-01");
        QTest::newRow("on the last day") << d("2035-01-01") << d("2020-01-01") << d("2035-01-01") << d("2035-01-01");
        QTest::newRow("before: the first day") << d("2019-12-31") << d("2020-01-01") << d("2035-01-01")
                                               << d("2020-01-01");
        QTest::newRow("after: the last day") << d("2035-01-02") << d("2020-01-01") << d("2035-01-01")
                                             << d("2035-01-01");
        // A stored date of birth older than the picker's ten years.
        QTest::newRow("old birth date") << d("2010-06-15") << d("2016-03-04") << d("2026-03-02") << d("2016-03-04");
        // A null bound leaves its side open, so 1900 passes unchanged as long as it is not after
        // the last day. The next two rows do the same for the other side and for both.
        QTest::newRow("open first") << d("1900-01-01") << QDate() << d("2026-03-02") << d("1900-01-01");
        QTest::newRow("open last") << d("2999-01-01") << d("2026-03-02") << QDate() << d("2999-01-01");
        QTest::newRow("both open") << d("2026-03-02") << QDate() << QDate() << d("2026-03-02");
        // When the bounds are the wrong way round, the first day wins and the range shrinks to
        // that one day. Here 5 May is after both bounds, yet the result is 10 March, not 1 March.
        QTest::newRow("last before first: one day") << d("2026-05-05") << d("2026-03-10") << d("2026-03-01")
                                                   << d("2026-03-10");
        // A missing date stays missing: it is not pulled to the first day, so a picker can tell
        // "nothing chosen" from "chosen and clamped".
        QTest::newRow("no date") << QDate() << d("2020-01-01") << d("2035-01-01") << QDate();
    }
    void clamp() {
        QFETCH(QDate, date);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QDate, expected);
        QCOMPARE(clampDate(date, first, last), expected);
        // A date is in range exactly when clamping leaves it as it was, so the one table serves
        // both functions. 2019-12-31 clamps to 2020-01-01, differs, and is therefore out of range.
        // The isValid() part is for the "no date" row: there both dates are null and compare
        // equal, but a null date is in no range.
        QCOMPARE(isInRange(date, first, last), date.isValid() && date == expected);
    }

    // What a picker selects when it opens.
    void initialSelection_data() {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("inside") << d("1990-01-01") << d("1940-01-01") << d("2026-03-02") << "" << d("1990-01-01");
        QTest::newRow("before the range") << d("1930-05-05") << d("1940-01-01") << d("2026-03-02") << ""
                                          << d("1940-01-01");
        QTest::newRow("after the range") << d("2026-03-09") << d("2026-02-23") << d("2026-03-02") << ""
                                         << d("2026-03-02");
        QTest::newRow("allowed by the rule") << d("2026-03-01") << d("2025-01-01") << d("2028-01-01")
                                             << "first of month" << d("2026-03-01");
        // Clamped onto a day the rule refuses: nothing is selected, OK waits for a pick.
        QTest::newRow("clamped onto a refused day") << d("2024-12-01") << d("2025-01-15") << d("2028-01-01")
                                                    << "first of month" << QDate();
        // 7 March 2026 is a Saturday. Both bounds are open, so nothing but the rule can refuse it.
        QTest::newRow("refused by the rule") << d("2026-03-07") << QDate() << QDate() << "weekdays" << QDate();
        QTest::newRow("no initial date") << QDate() << d("2020-01-01") << d("2035-01-01") << "" << QDate();
    }
    void initialSelection() {
        QFETCH(QDate, initial);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, rule);
        QFETCH(QDate, expected);
        // The namespace must be written out here: inside the class the plain name finds this test
        // slot, which hides the free function. The same holds for nextSelectableDay and
        // monthWithinRange below.
        QCOMPARE(kestrin::initialSelection(initial, first, last, ruleNamed(rule)), expected);
    }

    // Arrow keys in the picker: a day or a week on, skipping days that
    // cannot be picked, never out of the range.
    void nextSelectableDay_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("next day") << d("2026-03-10") << 1 << "" << d("2026-03-11");
        QTest::newRow("week back") << d("2026-03-10") << -7 << "" << d("2026-03-03");
        // From Friday the 6th the steps land on Saturday the 7th and Sunday the 8th, both refused,
        // and then on Monday the 9th.
        QTest::newRow("over the weekend") << d("2026-03-06") << 1 << "weekdays" << d("2026-03-09");
        QTest::newRow("into the next month") << d("2026-03-31") << 1 << "" << d("2026-04-01");
        // 30 March plus 7 days is 6 April, after the last day of 2 April that the test sets for
        // this row. The row below goes from 3 March back to 24 February, before the first day of 2
        // March.
        QTest::newRow("past the last day") << d("2026-03-30") << 7 << "" << QDate();
        QTest::newRow("before the first day") << d("2026-03-03") << -7 << "" << QDate();
        QTest::newRow("next first of a month") << d("2026-03-01") << 1 << "first of month" << d("2026-04-01");
        // The search keeps its step of seven days and so stays on Sundays. The first of a month
        // next falls on a Sunday on 1 November, 245 days or 35 steps later; April to October are
        // passed over.
        QTest::newRow("weeks on to a first") << d("2026-03-01") << 7 << "first of month" << d("2026-11-01");
        // Seven days on from a Saturday is a Saturday again, so the weekday rule refuses every
        // step. With both bounds open, only a limit on the search itself can end it.
        QTest::newRow("none within a year") << d("2026-03-07") << 7 << "weekdays" << QDate(); // Saturdays
    }
    void nextSelectableDay() {
        QFETCH(QDate, from);
        QFETCH(int, step);
        QFETCH(QString, rule);
        QFETCH(QDate, expected);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The row's name decides its range: names that begin with "past" or "before" get 2 March
        // to 2 April 2026, the others have no bounds. Renaming such a row changes what it tests,
        // and a new row with such a beginning gets the bounds too.
        const bool bounded = tag.startsWith(QLatin1String("past")) || tag.startsWith(QLatin1String("before"));
        QCOMPARE(kestrin::nextSelectableDay(from, step, bounded ? d("2026-03-02") : QDate(),
                                            bounded ? d("2026-04-02") : QDate(), ruleNamed(rule)),
                 expected);
    }

    void paging_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        // Most rows share this range. It ends on 1 January 2030, so the last month has a single
        // day in it and still counts as a month that can be shown.
        const QDate calendarFirst = d("2024-01-01"), calendarLast = d("2030-01-01");
        QTest::newRow("first month") << 2024 << 1 << calendarFirst << calendarLast << false << true;
        QTest::newRow("second month") << 2024 << 2 << calendarFirst << calendarLast << true << true;
        QTest::newRow("month before the last") << 2029 << 12 << calendarFirst << calendarLast << true << true;
        QTest::newRow("last month (one day of it)") << 2030 << 1 << calendarFirst << calendarLast << true << false;
        // What counts is whether the neighbouring month has at least one day in the range.
        // February ends before 15 March, so there is no way back; April has its 1st and 2nd in the
        // range, so there is a way on.
        QTest::newRow("first day mid-month") << 2026 << 3 << d("2026-03-15") << d("2026-04-02") << false << true;
        // One day is enough: with 1 April as the last day, April can still be reached from March.
        // The next row moves the last day back by one, to 31 March, and the answer turns to false.
        QTest::newRow("last day on a first") << 2026 << 3 << d("2026-01-01") << d("2026-04-01") << true << true;
        QTest::newRow("last day at a month's end") << 2026 << 3 << d("2026-01-01") << d("2026-03-31") << true
                                                   << false;
        QTest::newRow("open") << 2026 << 3 << QDate() << QDate() << true << true;
    }
    void paging() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(bool, before);
        QFETCH(bool, after);
        // Paging back depends on the first day alone and paging on depends on the last day alone,
        // so each function takes just the one bound and a row can check both at once.
        QCOMPARE(hasMonthBefore(year, month, first), before);
        QCOMPARE(hasMonthAfter(year, month, last), after);
    }

    // A month is given back as the date of its first day. Months outside the range move to the
    // nearest month that has a day in it: November 2023 becomes January 2024 and June 2031 becomes
    // January 2030.
    void monthWithinRange_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("inside") << 2026 << 3 << d("2026-03-01");
        QTest::newRow("the first day's month") << 2024 << 1 << d("2024-01-01");
        QTest::newRow("before") << 2023 << 11 << d("2024-01-01");
        QTest::newRow("after") << 2031 << 6 << d("2030-01-01");
    }
    void monthWithinRange() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, expected);
        QCOMPARE(kestrin::monthWithinRange(year, month, d("2024-01-01"), d("2030-01-01")), expected);
    }

    void selectableDays_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QList<int>>("days");
        QList<int> all;
        // February 2026 has 28 days, so this list is the whole month.
        for (int day = 1; day <= 28; ++day)
            all << day;
        QTest::newRow("whole month") << 2026 << 2 << QDate() << QDate() << "" << all;
        QTest::newRow("billing months: the first only") << 2026 << 2 << d("2025-01-01") << d("2028-01-01")
                                                        << "first of month" << QList<int>{1};
        QTest::newRow("range starts mid-month") << 2026 << 2 << d("2026-02-25") << QDate() << ""
                                                << QList<int>{25, 26, 27, 28};
        QTest::newRow("range ends mid-month") << 2026 << 3 << QDate() << d("2026-03-02") << ""
                                              << QList<int>{1, 2};
        // 5 March 2026 is a Thursday. The range leaves the 5th to the 10th, and the rule then
        // takes out Saturday the 7th and Sunday the 8th.
        QTest::newRow("weekdays in a range") << 2026 << 3 << d("2026-03-05") << d("2026-03-10") << "weekdays"
                                             << QList<int>{5, 6, 9, 10};
        // A month with no day in the range gives an empty list, not an error and not the nearest
        // days.
        QTest::newRow("outside the range") << 2026 << 4 << QDate() << d("2026-03-02") << "" << QList<int>{};
    }
    void selectableDays() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, rule);
        QFETCH(QList<int>, days);
        QCOMPARE(selectableDaysOfMonth(year, month, first, last, ruleNamed(rule)), days);
    }

    // The cells of March 2026 (range 2 to 30 March, today the 2nd) in a
    // grid that also draws days of February and April.
    void monthGridDayStates_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("selection");
        QTest::addColumn<bool>("inShownMonth");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("today");
        const QDate none;
        QTest::newRow("plain day") << d("2026-03-10") << "" << none << true << true << false << false;
        // 1 April is outside the shown month and also after the last day of the range, so it can
        // be neither picked nor mistaken for a day of March.
        QTest::newRow("neighbouring month") << d("2026-04-01") << "" << none << false << false << false << false;
        QTest::newRow("before the first day") << d("2026-03-01") << "" << none << true << false << false << false;
        QTest::newRow("after the last day") << d("2026-03-31") << "" << none << true << false << false << false;
        QTest::newRow("refused by the rule") << d("2026-03-07") << "weekdays" << none << true << false << false
                                             << false;
        QTest::newRow("selected") << d("2026-03-05") << "" << d("2026-03-05") << true << true << true << false;
        // The flags for today and for the selection are worked out separately: here the 2nd is
        // today while the 5th is selected, and in the next row one cell carries both.
        QTest::newRow("today") << d("2026-03-02") << "" << d("2026-03-05") << true << true << false << true;
        QTest::newRow("today and selected") << d("2026-03-02") << "" << d("2026-03-02") << true << true << true
                                            << true;
        // A selection kept from before the range shows nowhere in it.
        QTest::newRow("selected outside the range") << d("2026-03-01") << "" << d("2026-03-01") << true << false
                                                    << true << false;
    }
    void monthGridDayStates() {
        QFETCH(QDate, date);
        QFETCH(QString, rule);
        QFETCH(QDate, selection);
        QFETCH(bool, inShownMonth);
        QFETCH(bool, selectable);
        QFETCH(bool, selected);
        QFETCH(bool, today);
        const CalendarDay cell = calendarDay(date, 2026, 3, d("2026-03-02"), d("2026-03-30"), ruleNamed(rule),
                                             selection, d("2026-03-02"));
        QCOMPARE(cell.inShownMonth, inShownMonth);
        QCOMPARE(cell.selectable, selectable);
        QCOMPARE(cell.selected, selected);
        QCOMPARE(cell.today, today);
    }

    void markers_data() {
        QTest::addColumn<QList<QColor>>("colours");
        QTest::addColumn<QList<QColor>>("shown");
        // The numbers are read as alpha, red, green and blue, one byte each. This constructor of
        // QColor ignores the alpha byte and makes an opaque colour.
        const QColor log(0xFF9DC49C), event1(0xFF2196F3), event2(0xFFE91E63), event3(0xFF607D8B),
            birthday(0xFFFFB300);
        QTest::newRow("none") << QList<QColor>{} << QList<QColor>{};
        QTest::newRow("two") << QList<QColor>{log, birthday} << QList<QColor>{log, birthday};
        QTest::newRow("three") << QList<QColor>{log, event1, birthday} << QList<QColor>{log, event1, birthday};
        // A log, two events and a birthday: the log and the two events.
        QTest::newRow("four: the first three") << QList<QColor>{log, event1, event2, birthday}
                                               << QList<QColor>{log, event1, event2};
        // Equal colours are not merged: two events of one colour remain two markers, so the number
        // of dots still tells how much happened that day.
        QTest::newRow("same colour twice") << QList<QColor>{event1, event1} << QList<QColor>{event1, event1};
        QTest::newRow("five") << QList<QColor>{log, event1, event2, event3, birthday}
                              << QList<QColor>{log, event1, event2};
        // An invalid QColor is left out, and the colours after it move up, so the view never gets
        // an entry it cannot draw.
        QTest::newRow("no colour dropped") << QList<QColor>{QColor(), log} << QList<QColor>{log};
    }
    void markers() {
        QFETCH(QList<QColor>, colours);
        QFETCH(QList<QColor>, shown);
        QCOMPARE(cappedMarkers(colours), shown);
    }

    // The state the views draw from: paging stops at the range, a tap on a
    // refused day selects nothing, reset clamps.
    void statePagesWithinTheRange() {
        // The range is set before a month is shown, because showMonth() and the paging calls are
        // held to the bounds that are known by then.
        KestrinCalendarState state;
        state.setFirstDate(d("2024-01-01"));
        state.setLastDate(d("2030-01-01"));
        state.showMonth(2024, 2);
        QVERIFY(state.canGoPrevious());
        QVERIFY(state.previousMonth());
        QCOMPARE(state.month(), 1);
        QVERIFY(!state.canGoPrevious());
        // A refused step returns false and leaves both year and month alone; without that, going
        // back from January 2024 would show December 2023.
        QVERIFY(!state.previousMonth());
        QCOMPARE(state.year(), 2024);
        QCOMPARE(state.month(), 1);
        // gridMonth() counts months from 0 while month() counts from 1, so January is 0 here.
        // Mixing the two up shifts the grid by a month.
        QCOMPARE(state.gridMonth(), 0);
        state.showMonth(2035, 7);
        QCOMPARE(state.year(), 2030);
        QCOMPARE(state.month(), 1);
        QVERIFY(!state.nextMonth());
        // Choosing a year keeps the month that was shown, here January, and changes only the year.
        state.showYear(2027);
        QCOMPARE(state.year(), 2027);
        QCOMPARE(state.month(), 1);
        QCOMPARE(state.firstYear(), 2024);
        QCOMPARE(state.lastYear(), 2030);
    }

    void stateResetClampsTheInitialDate() {
        KestrinCalendarState state;
        state.setFirstDate(d("1940-01-01"));
        state.setLastDate(d("2026-03-02"));
        // The date is after the last day, so it is clamped to 2 March 2026. The shown month
        // follows the clamped date, not the one passed in, so the selected day is on the page that
        // opens.
        state.reset(d("2030-08-08"));
        QCOMPARE(state.selectedDate(), d("2026-03-02"));
        QCOMPARE(state.year(), 2026);
        QCOMPARE(state.month(), 3);
        state.reset(d("1900-01-01"));
        QCOMPARE(state.selectedDate(), d("1940-01-01"));
        QCOMPARE(state.year(), 1940);
        QCOMPARE(state.month(), 1);
        // Without a date: nothing selected, today's month (within the range).
        state.setToday(d("2025-07-14"));
        // Today was set to a fixed day above, so the result does not depend on when the test runs.
        // The call also has to clear the selection that the earlier reset left behind.
        state.reset(QDate());
        QVERIFY(!state.hasSelection());
        QCOMPARE(state.year(), 2025);
        QCOMPARE(state.month(), 7);
    }

    void stateSelectsOnlyPickableDays() {
        KestrinCalendarState state;
        state.setFirstDate(d("2026-03-05"));
        state.setLastDate(d("2026-03-20"));
        state.setSelectableRule(weekdaysOnly);
        state.reset(d("2026-03-10"));
        // The spy is made after the setup, so it counts only what the calls below cause. The
        // refused picks must give no revision at all, since nothing that a cell shows has changed.
        QSignalSpy revisions(&state, &KestrinCalendarState::revisionChanged);
        QVERIFY(!state.select(2026, 3, 7));  // a Saturday
        QVERIFY(!state.select(2026, 3, 4));  // before the range
        // The numbers come in separately, so they may form no date. 30 February must be refused,
        // not carried over into March.
        QVERIFY(!state.select(2026, 2, 30)); // no such day
        QCOMPARE(state.selectedDate(), d("2026-03-10"));
        QCOMPARE(revisions.count(), 0);
        QVERIFY(state.select(2026, 3, 6));
        QCOMPARE(state.selectedDate(), d("2026-03-06"));
        // This asks for at least one signal and leaves open how many a single pick sends.
        QVERIFY(revisions.count() > 0);
        QCOMPARE(state.day(2026, 3, 6).value(QStringLiteral("selected")).toBool(), true);
        QCOMPARE(state.day(2026, 3, 7).value(QStringLiteral("selectable")).toBool(), false);
        // The key is the ISO date with month and day padded to two digits. The marker map further
        // down is looked up by keys of this form.
        QCOMPARE(state.day(2026, 3, 6).value(QStringLiteral("key")).toString(), QStringLiteral("2026-03-06"));
        // Arrow keys: the 6th is a Friday, the next weekday the 9th.
        QVERIFY(state.moveSelection(1));
        QCOMPARE(state.selectedDate(), d("2026-03-09"));
        // The 9th plus 14 days is the 23rd, after the last day of the range, so the move fails and
        // the selection stays on the 9th.
        QVERIFY(!state.moveSelection(14));
        QCOMPARE(state.selectedDate(), d("2026-03-09"));
        // Without a selection: the first day of the month that can be picked.
        state.setSelectedDate(QDate());
        // With nothing selected there is no day to step from, so the step is not added to
        // anything. The 1st to the 4th are before the range, and Thursday the 5th is the first day
        // that passes both tests.
        QVERIFY(state.moveSelection(1));
        QCOMPARE(state.selectedDate(), d("2026-03-05"));
    }

    // A QML rule gets the day at local midnight (getDate() and getDay() read
    // that very day in any time zone) and its key.
    void stateTakesAQmlRule() {
        // The engine is declared before the state, so it is destroyed after it. A script function
        // that the state was given must not outlive its engine.
        QJSEngine engine;
        KestrinCalendarState state;
        engine.newQObject(&state);
        // newQObject() hands an object without a parent to the script engine, whose garbage
        // collector may then delete it. This state lives on the stack, so ownership has to come
        // back to C++.
        QJSEngine::setObjectOwnership(&state, QJSEngine::CppOwnership);
        // The function accepts a day only if it is a first, not a Sunday, and its key matches the
        // date's own local year and month. A date shifted by a time zone would fail at least one
        // of these. 1 April 2026 is a Wednesday and passes all three.
        state.setSelectableDay(engine.evaluate(QStringLiteral(
            "(function (date, key) { return date.getDate() === 1 && date.getDay() !== 0"
            " && key === date.getFullYear() + '-' + String(date.getMonth() + 1).padStart(2, '0') + '-01'; })")));
        QCOMPARE(selectableDaysOfMonth(2026, 3, QDate(), QDate(), state.rule()), QList<int>{}); // 1 March 2026: a Sunday
        QCOMPARE(selectableDaysOfMonth(2026, 4, QDate(), QDate(), state.rule()), QList<int>{1});
        // A function that throws allows nothing.
        state.setSelectableDay(engine.evaluate(QStringLiteral("(function () { throw new Error('x'); })")));
        QCOMPARE(selectableDaysOfMonth(2026, 4, QDate(), QDate(), state.rule()), QList<int>{});
        // Null removes the rule, so all 30 days of April can be picked again. That differs from
        // the throwing function above, which is still a rule and refuses every day.
        state.setSelectableDay(QJSValue(QJSValue::NullValue));
        QCOMPARE(selectableDaysOfMonth(2026, 4, QDate(), QDate(), state.rule()).size(), 30);
    }

    // A rule from C++ reaches the picker as a KestrinDayRule; a change of it
    // redraws the cells.
    void stateTakesACppRule() {
        QJSEngine engine;
        KestrinCalendarState state;
        KestrinDayRule rule(firstOfMonthOnly);
        // The C++ rule goes through the same property as a script function, wrapped as a script
        // object. The rule is on the stack too, so the next line takes ownership back from the
        // engine.
        state.setSelectableDay(engine.newQObject(&rule));
        QJSEngine::setObjectOwnership(&rule, QJSEngine::CppOwnership);
        QCOMPARE(selectableDaysOfMonth(2026, 4, QDate(), QDate(), state.rule()), QList<int>{1});
        QSignalSpy revisions(&state, &KestrinCalendarState::revisionChanged);
        rule.setRule(weekdaysOnly);
        // The state keeps following the rule object it was given. Changing the rule inside it
        // gives exactly one revision, without setSelectableDay() being called again, and the next
        // query already uses the new rule.
        QCOMPARE(revisions.count(), 1);
        QCOMPARE(selectableDaysOfMonth(2026, 3, d("2026-03-05"), d("2026-03-10"), state.rule()),
                 (QList<int>{5, 6, 9, 10}));
    }

    void stateMarkersFromAFunctionOrAMap() {
        QJSEngine engine;
        KestrinCalendarState state;
        engine.newQObject(&state);
        QJSEngine::setObjectOwnership(&state, QJSEngine::CppOwnership);
        // A marker function takes the key first and the date second, the other way round from a
        // day rule. For the 7th it returns four colours as strings, of which the first three come
        // back as QColor values.
        const QJSValue function = engine.evaluate(QStringLiteral(
            "(function (key, date) { return date.getDate() === 7 ? ['#9DC49C', '#2196F3', '#E91E63', '#FFB300']"
            " : key === '2026-03-08' ? ['#2196F3'] : []; })"));
        QCOMPARE(state.markers(function, 2026, 3, 7),
                 (QVariantList{QColor(0xFF9DC49C), QColor(0xFF2196F3), QColor(0xFFE91E63)}));
        QCOMPARE(state.markers(function, 2026, 3, 8), QVariantList{QColor(0xFF2196F3)});
        QCOMPARE(state.markers(function, 2026, 3, 9), QVariantList{});
        // A map from key to colours, as a view model hands it over.
        const QVariantMap byKey{
            {QStringLiteral("2026-03-07"),
             QVariantList{QColor(0xFF9DC49C), QColor(0xFF607D8B), QColor(0xFF607D8B), QColor(0xFFFFB300)}},
            {QStringLiteral("2026-03-08"), QVariantList{QStringLiteral("#FFB300"), QStringLiteral("no colour")}},
        };
        const QJSValue map = engine.toScriptValue(byKey);
        QCOMPARE(state.markers(map, 2026, 3, 7),
                 (QVariantList{QColor(0xFF9DC49C), QColor(0xFF607D8B), QColor(0xFF607D8B)}));
        // Colours in the map may be QColor values or strings. "no colour" is not a colour that
        // QColor can read, so it is dropped and only the first entry is left.
        QCOMPARE(state.markers(map, 2026, 3, 8), QVariantList{QColor(0xFFFFB300)});
        // A day without an entry in the map gives an empty list, and so does a null source in the
        // next check, so the views need no test of their own.
        QCOMPARE(state.markers(map, 2026, 3, 9), QVariantList{});
        QCOMPARE(state.markers(QJSValue(QJSValue::NullValue), 2026, 3, 7), QVariantList{});
    }

    void stateTitlesFollowTheLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("selected");
        QTest::newRow("en") << "en_US" << "March 2026" << "Mon, 2 Mar";
        QTest::newRow("af") << "af_ZA" << "Maart 2026" << "Ma., 2 Mrt.";
    }
    void stateTitlesFollowTheLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, month);
        QFETCH(QString, selected);
        KestrinCalendarState state;
        state.setLocaleName(locale);
        // One reset sets both the shown month and the selected day, so both titles can be checked
        // after it.
        state.reset(d("2026-03-02"));
        QCOMPARE(state.monthTitle(), month);
        QCOMPARE(state.selectedTitle(), selected);
    }
};

// QTEST_MAIN writes the main function that runs the class. The .moc file included below it is
// needed because the class with Q_OBJECT is defined in a .cpp file and not in a header.
QTEST_MAIN(TestCalendarLogic)
#include "tst_calendar_logic.moc"
