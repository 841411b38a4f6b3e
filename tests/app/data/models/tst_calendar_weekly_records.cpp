/*
 * Checks how calendar events, birthdays and weekly content are read from JSON rows and written
 * back, and how the Monday of a week is found. A slot ending in _data fills a table, and Qt Test
 * runs the slot of the same name once per row of it; the other slots build their own input. The
 * event cases start from one complete row and change a fresh copy, so a case shows just what
 * differs from it. Reads that must fail are expected to throw RecordFormatError rather than return
 * a half-filled record.
 */
#include "data/models/calendar_event.h"
#include "data/models/weekly_content.h"

#include <QTest>
#include <QTimeZone>

using namespace kestrin;

namespace {
QDate d(const char *text) {
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}
// The type, the scope and an end date unlike the start date all differ from the fallbacks, so a
// case that falls back gives a visibly different result.
Json eventRow() {
    return Json::parse(R"({"id":"e1","school_id":"s1","title":"Market day","description":null,
        "start_date":"2025-03-28","end_date":"2025-04-02","event_type":"market_day","scope":"class_specific",
        "target_class_ids":["k1","k2"],"color":null,"is_yearly":false})");
}
} // namespace

class TestCalendarWeeklyRecords : public QObject {
    Q_OBJECT

private slots:
    void eventParsing_data() {
        // JSON text holding just the keys that differ; "{}" leaves the base row as it is.
        QTest::addColumn<QString>("patch"); // merged into the base row
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("scope");
        using T = CalendarEventType;
        using S = CalendarEventScope;
        QTest::newRow("full row") << "{}" << d("2025-03-28") << d("2025-04-02") << int(T::MarketDay) << int(S::ClassSpecific);
        // With both range columns null, event_date supplies start and end alike, giving a one-day
        // event.
        QTest::newRow("only event_date")
            << R"({"start_date":null,"end_date":null,"event_date":"2025-06-16"})" << d("2025-06-16") << d("2025-06-16")
            << int(T::MarketDay) << int(S::ClassSpecific);
        QTest::newRow("end absent takes start") << R"({"end_date":null})" << d("2025-03-28") << d("2025-03-28")
                                                << int(T::MarketDay) << int(S::ClassSpecific);
        // An unknown word does not fail the read: "meeting" becomes Other, and a null scope widens
        // to SchoolWide although the base row says class_specific.
        QTest::newRow("unknown type, null scope") << R"({"event_type":"meeting","scope":null})" << d("2025-03-28")
                                                  << d("2025-04-02") << int(T::Other) << int(S::SchoolWide);
        QTest::newRow("missing type") << R"({"event_type":null})" << d("2025-03-28") << d("2025-04-02")
                                      << int(T::Other) << int(S::ClassSpecific);
    }
    void eventParsing() {
        QFETCH(QString, patch);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, type);
        QFETCH(int, scope);
        Json r = eventRow();
        // update() overwrites existing keys, so a null in the patch stays in the row as a null
        // value instead of removing the key.
        r.update(Json::parse(patch.toStdString()));
        const auto e = CalendarEvent::fromMap(r);
        QCOMPARE(e.startDate, start);
        QCOMPARE(e.endDate, end);
        QCOMPARE(int(e.eventType), type);
        QCOMPARE(int(e.scope), scope);
    }

    void eventDefaultsAndFailures() {
        const auto e = CalendarEvent::fromMap(
            Json::parse(R"({"id":"e","school_id":"s","title":"Sports day","start_date":"2025-05-05"})"));
        // The row omits the target classes, the yearly flag and the colour, which read as empty,
        // false and unset.
        QVERIFY(e.targetClassIds.isEmpty());
        QVERIFY(!e.isYearly);
        QVERIFY(!e.color);
        // With neither start_date nor event_date there is nothing to fall back on. The next two
        // reads fail on a date that is not ISO text and on an absent title.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 CalendarEvent::fromMap(Json::parse(R"({"id":"e","school_id":"s","title":"T"})")));
        QVERIFY_THROWS_EXCEPTION(
            RecordFormatError,
            CalendarEvent::fromMap(Json::parse(R"({"id":"e","school_id":"s","title":"T","start_date":"5 May"})")));
        QVERIFY_THROWS_EXCEPTION(
            RecordFormatError, CalendarEvent::fromMap(Json::parse(R"({"id":"e","school_id":"s","start_date":"2025-05-05"})")));
    }

    void displayColor_data() {
        QTest::addColumn<QString>("color"); // "<null>" for none
        QTest::addColumn<int>("type");
        QTest::addColumn<uint>("argb");
        using T = CalendarEventType;
        // A usable colour is the text after the first character read as RRGGBB, with full opacity
        // added: "#1e88e5" gives 0xFF1E88E5.
        QTest::newRow("lower-case hex") << "#1e88e5" << int(T::Other) << 0xFF1E88E5u;
        QTest::newRow("upper-case hex") << "#FFAA00" << int(T::Holiday) << 0xFFFFAA00u;
        QTest::newRow("first character not examined") << "x00ff00" << int(T::Other) << 0xFF00FF00u;
        // One character short of the seven needed, so the colour of the event type is used
        // instead.
        QTest::newRow("six characters") << "#12345" << int(T::MarketDay) << 0xFFFF5722u;
        QTest::newRow("not hexadecimal") << "#GGGGGG" << int(T::Celebration) << 0xFFE91E63u;
        // Seven characters long, but Qt's number parsing accepts a leading sign, so "-12345" has
        // to be refused as a colour; the type's own colour comes back.
        QTest::newRow("sign inside") << "#-12345" << int(T::SchoolEvent) << 0xFF2196F3u;
        QTest::newRow("null on a holiday") << "<null>" << int(T::Holiday) << 0xFF4CAF50u;
        QTest::newRow("null on other") << "<null>" << int(T::Other) << 0xFF607D8Bu;
    }
    void displayColor() {
        QFETCH(QString, color);
        QFETCH(int, type);
        QFETCH(uint, argb);
        CalendarEvent e = CalendarEvent::fromMap(eventRow());
        e.eventType = CalendarEventType(type);
        // A QString column cannot hold "no value", so the marker text is turned into nullopt here.
        e.color = color == QLatin1String("<null>") ? std::nullopt : std::optional<QString>(color);
        QCOMPARE(uint(e.displayColor().rgba()), argb);
    }

    void insertMap() {
        // Fields left unset show their defaults in the output: a null description and colour,
        // school_wide scope and an empty class list.
        CalendarEvent e;
        e.schoolId = "s1";
        e.title = "Sports day";
        e.startDate = d("2025-05-05");
        // Years are written without padding while month and day take two digits, hence "999-01-02"
        // below.
        e.endDate = QDate(999, 1, 2);
        e.eventType = CalendarEventType::Celebration;
        e.isYearly = true;
        // Comparing the dumped text fixes the order of the keys as well as their values.
        QCOMPARE(QString::fromStdString(e.toInsertMap().dump()),
                 QStringLiteral(R"({"school_id":"s1","title":"Sports day","description":null,"start_date":"2025-05-05",)"
                                R"("end_date":"999-01-02","event_type":"celebration","scope":"school_wide",)"
                                R"("target_class_ids":[],"color":null,"is_yearly":true})"));
        // What fromMap reads, toInsertMap writes back.
        const auto back = CalendarEvent::fromMap(eventRow());
        Json again = back.toInsertMap();
        // The insert map carries no id, so it is put back before reading; otherwise the two events
        // could not match.
        again["id"] = "e1";
        QCOMPARE(CalendarEvent::fromMap(again), back);
    }

    void birthdays() {
        const auto child = ChildBirthday::fromMap(
            Json::parse(R"({"id":"c","first_name":null,"photo_url":null,"class_id":"k","date_of_birth":"2021-12-31"})"));
        QCOMPARE(child.firstName, QString(""));
        // The age is the difference of the years, 2025 - 2021 = 4, even though this birthday falls
        // on the last day of the year.
        QCOMPARE(child.turningAge(2025), 4);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 ChildBirthday::fromMap(Json::parse(R"({"first_name":"A","date_of_birth":"2021-01-01"})")));

        const auto staff = StaffBirthday::fromMap(
            Json::parse(R"({"user_id":"u","role":null,"class_id":null,"full_name":null,"date_of_birth":"1990-07-04"})"));
        // Null name and role are replaced by fixed words, unlike a child's null first name, which
        // becomes empty text.
        QCOMPARE(staff.fullName, QStringLiteral("Staff"));
        QCOMPARE(staff.role, QStringLiteral("staff"));
        QCOMPARE(staff.turningAge(2025), 35);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 StaffBirthday::fromMap(Json::parse(R"({"user_id":"u","role":"teacher"})")));
    }

    void weekStart_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("monday");
        QTest::newRow("Wednesday") << d("2025-05-07") << d("2025-05-05");
        // Sunday closes the week, so 11 May goes back six days to 5 May and not forward to the
        // 12th.
        QTest::newRow("Sunday") << d("2025-05-11") << d("2025-05-05");
        QTest::newRow("Monday") << d("2025-05-12") << d("2025-05-12");
        QTest::newRow("across a month") << d("2025-06-01") << d("2025-05-26");
        QTest::newRow("across a year") << d("2026-01-01") << d("2025-12-29");
    }
    void weekStart() {
        QFETCH(QDate, day);
        QFETCH(QDate, monday);
        QCOMPARE(weekStartOf(day), monday);
        // The QDateTime overload must agree with the QDate one, even half an hour before midnight.
        QCOMPARE(weekStartOf(QDateTime(day, QTime(23, 30))), monday);
    }

    void weekStartAcrossDaylightSaving() {
        // Late on the Sunday that ends summer time the week holds a 25-hour
        // day: six times 24 hours back lands on Tuesday, six calendar days on Monday.
        const QTimeZone berlin("Europe/Berlin");
        // The zone comes from the system's time zone data; without it the dates below would mean
        // nothing.
        QVERIFY(berlin.isValid());
        const QDateTime sunday(d("2025-10-26"), QTime(23, 30), berlin);
        // 23:30 winter time less 144 hours is 00:30 summer time on the 21st, one day past the
        // Monday wanted.
        QCOMPARE(sunday.addSecs(-6 * 24 * 3600).date(), d("2025-10-21"));
        QCOMPARE(weekStartOf(sunday), d("2025-10-20"));
        // The spring Sunday has 23 hours, so the same subtraction would give 22:30 on Monday the
        // 24th; the date must come out right in this direction too.
        const QDateTime springSunday(d("2025-03-30"), QTime(23, 30), berlin);
        QCOMPARE(weekStartOf(springSunday), d("2025-03-24"));
    }

    void weeklyContentRow() {
        const auto w = WeeklyContent::fromMap(Json::parse(R"({"id":"w1","class_id":"k1","school_id":"s1",
            "week_start":"2025-05-05","theme":"Ocean","songs":null,"books":"not a list","activities":["Sand play"],
            "learning_goals":["Count to 5","Colours"],"notes":null,"created_by":"u1","child_of_the_week_id":"c1"})"));
        // Null songs and a books value that is no list both read as empty lists, whereas a list
        // holding numbers fails further down.
        QVERIFY(w.songs.isEmpty());
        QVERIFY(w.books.isEmpty());
        QCOMPARE(w.activities, QStringList{"Sand play"});
        QCOMPARE(w.weekStart, d("2025-05-05"));
        // The upsert text leaves out the id and writes an unset theme description as null.
        QCOMPARE(QString::fromStdString(w.toUpsertMap().dump()),
                 QStringLiteral(R"({"class_id":"k1","school_id":"s1","week_start":"2025-05-05","theme":"Ocean",)"
                                R"("theme_description":null,"songs":[],"books":[],"activities":["Sand play"],)"
                                R"("learning_goals":["Count to 5","Colours"],"notes":null,"created_by":"u1",)"
                                R"("child_of_the_week_id":"c1"})"));
        // Everything needed is present here except created_by.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, WeeklyContent::fromMap(Json::parse(
                                                     R"({"id":"w","class_id":"k","school_id":"s","week_start":"2025-05-05"})")));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 WeeklyContent::fromMap(Json::parse(R"({"id":"w","class_id":"k","school_id":"s",
            "week_start":"2025-05-05","created_by":"u","songs":[1,2]})")));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include below is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCalendarWeeklyRecords)
#include "tst_calendar_weekly_records.moc"
