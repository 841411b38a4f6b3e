/*
 * Checks how a child's daily log, with its potty, sleep, nappy and milk entries, is read from a
 * JSON row, written to an upsert map and copied with changes. Small helpers derive variants of one
 * minimal row, and a table pairs such rows with either a failure or one field to inspect. The
 * expected reading is lenient about many unknown words, which become a default or no value, but
 * strict about JSON types and required columns, where the whole read throws. Further cases cover
 * the words of the enumerations and the date and time helpers in row, whose results depend partly
 * on the local time zone.
 */
#include "data/models/daily_log.h"

#include <QTest>

using namespace kestrin;
using Json = nlohmann::ordered_json;

// Lets QTest::addColumn and QFETCH carry JSON values. It has to stand at global scope, outside the
// namespaces.
Q_DECLARE_METATYPE(Json)

namespace {
// Leaves out presence, moods, meals, counters and entry lists, so a test that reads it unchanged
// sees their defaults.
Json baseRow() {
    return Json::parse(R"({
        "id": "log-1", "child_id": "child-1", "school_id": "school-1", "class_id": "class-1",
        "log_date": "2025-03-04", "created_at": "2025-03-04T06:00:00+00:00"
    })");
}

// The row is taken by value, so the caller's stays unchanged and calls can be nested to alter
// several keys.
Json with(Json row, const std::string &key, Json value) {
    row[key] = std::move(value);
    return row;
}

// Erasing a key that is not there does nothing.
Json without(Json row, const std::string &key) {
    row.erase(key);
    return row;
}

// The type is a JSON value and not a string, so that null can be passed as well.
Json nappy(Json type) {
    Json e = Json::parse(R"({"id":"n1","child_id":"child-1","daily_log_id":"log-1","entry_time":"2025-03-04T08:00:00"})");
    e["nappy_type"] = std::move(type);
    return e;
}
} // namespace

class TestDailyLog : public QObject {
    Q_OBJECT

private slots:
    void readsAFullRow() {
        // Nulls are scattered among real values, so a field that picks up its neighbour's column
        // shows up. The nappy list has two entries in order to check their sequence.
        const Json row = Json::parse(R"({
            "id": "log-1", "child_id": "c1", "school_id": "s1", "class_id": null, "log_date": "2025-03-04",
            "is_present": false, "absence_reason": "ill", "arrival_time": "2025-03-04T07:30:00.250Z",
            "arrival_mood": "happy", "arrival_mood_notes": "smiling", "day_mood": "tired", "day_mood_notes": null,
            "breakfast_status": "ate_well", "breakfast_notes": "porridge", "morning_snack_status": "ate_some",
            "morning_snack_notes": null, "lunch_status": "ate_none", "lunch_notes": null,
            "afternoon_snack_status": null, "afternoon_snack_notes": null, "teacher_note": "good day",
            "ai_generated_message": "A lovely day", "nappy_pees": 2, "nappy_poos": null, "potty_pees": 1,
            "potty_poos": 0, "potty_accidents": 3, "potty_notes": "p", "accidents_notes": "a",
            "sunscreen_applied": true,
            "potty_entries": [{"id":"p1","child_id":"c1","daily_log_id":"log-1","entry_time":"2025-03-04T09:00:00","potty_type":"dry","notes":null}],
            "sleep_entries": [{"id":"s1","child_id":"c1","daily_log_id":"log-1","sleep_start":"2025-03-04T12:00:00","sleep_end":null,"notes":"deep"}],
            "nappy_entries": [{"id":"n1","child_id":"c1","daily_log_id":"log-1","entry_time":"2025-03-04T10:00:00","nappy_type":"both","notes":null},
                              {"id":"n2","child_id":"c1","daily_log_id":"log-1","entry_time":"2025-03-04T11:00:00","nappy_type":"dry","notes":"x"}],
            "milk_entries": [{"id":"m1","child_id":"c1","daily_log_id":"log-1","entry_time":"2025-03-04T10:30:00","amount_ml":120,"milk_type":"sippy_cup","milk_source":"formula","notes":null}]
        })");
        const DailyLog log = DailyLog::fromMap(row);
        QCOMPARE(log.id, "log-1");
        QVERIFY(!log.classId);
        QCOMPARE(log.logDate, QDate(2025, 3, 4));
        QVERIFY(!log.isPresent);
        QCOMPARE(*log.absenceReason, "ill");
        QVERIFY(log.arrivalTime);
        // The text is in UTC, but the field is handed out in local time.
        QCOMPARE(log.arrivalTime->timeSpec(), Qt::LocalTime);
        // Comparing in UTC tests the instant itself, milliseconds included, whatever zone the
        // machine uses.
        QCOMPARE(log.arrivalTime->toUTC(), QDateTime(QDate(2025, 3, 4), QTime(7, 30, 0, 250), Qt::UTC));
        QCOMPARE(*log.arrivalMood, ArrivalMood::happy);
        QCOMPARE(*log.dayMood, ArrivalMood::tired);
        QVERIFY(!log.dayMoodNotes);
        QCOMPARE(*log.breakfast, MealStatus::ateWell);
        QCOMPARE(*log.morningSnack, MealStatus::ateSome);
        QCOMPARE(*log.lunch, MealStatus::ateNone);
        QVERIFY(!log.afternoonSnack);
        QCOMPARE(*log.aiGeneratedMessage, "A lovely day");
        QCOMPARE(log.nappyPees, 2);
        // The column is null, and a counter has no unset state, so it reads 0.
        QCOMPARE(log.nappyPoos, 0);
        QCOMPARE(log.pottyAccidents, 3);
        QVERIFY(log.sunscreenApplied);
        QCOMPARE(log.pottyEntries.size(), 1);
        QCOMPARE(log.pottyEntries[0].pottyType, PottyType::dry);
        // A null end leaves the sleep without an end time instead of failing the read.
        QCOMPARE(log.sleepEntries[0].sleepEnd, std::nullopt);
        QCOMPARE(*log.sleepEntries[0].notes, "deep");
        QCOMPARE(log.nappyEntries.size(), 2);
        QCOMPARE(log.nappyEntries[0].id, "n1"); // backend order kept
        QCOMPARE(log.nappyEntries[1].nappyType, NappyType::dry);
        // The amount is optional, unlike the milk type and source, which fall back to a default
        // value.
        QCOMPARE(*log.milkEntries[0].amountMl, 120);
        QCOMPARE(log.milkEntries[0].milkType, MilkType::sippyCup);
        QCOMPARE(log.milkEntries[0].milkSource, MilkSource::formula);
        QCOMPARE(log.milkEntries[0].dailyLogId, "log-1");
    }

    void defaultsOfAMinimalRow() {
        const DailyLog log = DailyLog::fromMap(baseRow());
        // A log that says nothing about presence counts as present.
        QVERIFY(log.isPresent);
        QVERIFY(!log.absenceReason && !log.arrivalTime && !log.arrivalMood && !log.breakfast);
        QVERIFY(log.pottyEntries.isEmpty() && log.sleepEntries.isEmpty() && log.nappyEntries.isEmpty() &&
                log.milkEntries.isEmpty());
        QCOMPARE(log.nappyPees + log.nappyPoos + log.pottyPees + log.pottyPoos + log.pottyAccidents, 0);
        QVERIFY(!log.sunscreenApplied);
        QCOMPARE(*log.classId, "class-1");
    }

    void readingRules_data() {
        QTest::addColumn<Json>("row");
        QTest::addColumn<bool>("ok");
        // Matched by name in readingRules(); it stays blank for rows that must fail.
        QTest::addColumn<QString>("check"); // what to look at when the read succeeds
        QTest::addColumn<QString>("expected");

        // A child may be absent without a reason; the two columns are not checked against each
        // other.
        QTest::newRow("absent, no reason") << with(with(baseRow(), "is_present", false), "absence_reason", nullptr)
                                          << true << "present" << "false";
        QTest::newRow("null is_present reads present") << with(baseRow(), "is_present", nullptr) << true << "present"
                                                       << "true";
        // Matching is case-sensitive, and an unknown mood becomes no mood and not an error.
        QTest::newRow("capitalised mood reads no mood") << with(baseRow(), "arrival_mood", "Happy") << true
                                                        << "arrivalMood" << "";
        QTest::newRow("unknown day mood") << with(baseRow(), "day_mood", "grumpy") << true << "dayMood" << "";
        // The stored word is "ate_well" with an underscore, so this spelling gives no meal status.
        QTest::newRow("meal with a blank") << with(baseRow(), "breakfast_status", "ate well") << true << "breakfast"
                                           << "";
        QTest::newRow("meal word") << with(baseRow(), "lunch_status", "ate_some") << true << "lunch" << "ate_some";
        QTest::newRow("null counter reads 0") << with(baseRow(), "potty_pees", nullptr) << true << "pottyPees" << "0";
        QTest::newRow("null sunscreen reads false") << with(baseRow(), "sunscreen_applied", nullptr) << true
                                                    << "sunscreen" << "false";
        // Nappy types have no "unset" value, so an unknown word lands on wet.
        QTest::newRow("damp nappy reads wet") << with(baseRow(), "nappy_entries", Json::array({nappy("damp")}))
                                              << true << "nappy0" << "wet";
        // Nulls are accepted for all three milk columns.
        QTest::newRow("milk nulls: bottle of unspecified source")
            << with(baseRow(), "milk_entries",
                    Json::array({Json::parse(R"({"id":"m","child_id":"c","daily_log_id":"l","entry_time":"2025-03-04T10:00:00",
                                                 "milk_type":null,"milk_source":null,"amount_ml":null})")}))
            << true << "milk0" << "bottle/unspecified";
        // "wet" is a nappy word and not a potty one, so it is treated as unknown.
        QTest::newRow("unknown potty word reads the default kind")
            << with(baseRow(), "potty_entries",
                    Json::array({Json::parse(R"({"id":"p","child_id":"c","daily_log_id":"l","entry_time":"2025-03-04T10:00:00","potty_type":"wet"})")}))
            << true << "potty0" << "wee";
        // A blank may stand in for the T. The digits after the milliseconds are dropped, and 09:15
        // at +02:00 becomes 07:15 UTC.
        QTest::newRow("space-separated time with offset")
            << with(baseRow(), "arrival_time", "2025-03-04 09:15:00.123456+02:00") << true << "arrivalUtc"
            << "2025-03-04T07:15:00.123Z";

        // Failures: the whole read fails.
        QTest::newRow("null nappy type fails") << with(baseRow(), "nappy_entries", Json::array({nappy(nullptr)}))
                                               << false << "" << "";
        QTest::newRow("missing log_date") << without(baseRow(), "log_date") << false << "" << "";
        // Only the ISO order is read; a date written with slashes is not guessed at.
        QTest::newRow("log_date not a date") << with(baseRow(), "log_date", "04/03/2025") << false << "" << "";
        QTest::newRow("number for child_id") << with(baseRow(), "child_id", 12) << false << "" << "";
        QTest::newRow("null id") << with(baseRow(), "id", nullptr) << false << "" << "";
        // Text is not converted: "true" is no boolean here, and "2" below is no counter.
        QTest::newRow("text for is_present") << with(baseRow(), "is_present", "true") << false << "" << "";
        QTest::newRow("text for a counter") << with(baseRow(), "nappy_pees", "2") << false << "" << "";
        // 2.0 is stored as a floating-point number, and the check looks at the JSON kind, so a
        // whole value does not help.
        QTest::newRow("fraction for a counter") << with(baseRow(), "nappy_pees", 2.0) << false << "" << "";
        QTest::newRow("number for a note") << with(baseRow(), "teacher_note", 5) << false << "" << "";
        // The column may be null, but once it has a value that value must be text.
        QTest::newRow("number for class_id") << with(baseRow(), "class_id", 5) << false << "" << "";
        QTest::newRow("entry list not a list") << with(baseRow(), "sleep_entries", "none") << false << "" << "";
        // One bad entry fails the whole log; entries are not skipped.
        QTest::newRow("entry not an object") << with(baseRow(), "sleep_entries", Json::array({1})) << false << ""
                                             << "";
        QTest::newRow("entry without log id")
            << with(baseRow(), "sleep_entries",
                    Json::array({Json::parse(R"({"id":"s","child_id":"c","sleep_start":"2025-03-04T10:00:00"})")}))
            << false << "" << "";
        // A null end is allowed, but text that cannot be read as a time is not treated as one.
        QTest::newRow("bad sleep end")
            << with(baseRow(), "sleep_entries",
                    Json::array({Json::parse(R"({"id":"s","child_id":"c","daily_log_id":"l","sleep_start":"2025-03-04T10:00:00","sleep_end":"later"})")}))
            << false << "" << "";
        // The row itself must be an object, so even an empty list is refused.
        QTest::newRow("row is a list") << Json::array() << false << "" << "";
    }

    void readingRules() {
        QFETCH(Json, row);
        QFETCH(bool, ok);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // Failing rows stop here because there is no record to inspect.
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, DailyLog::fromMap(row));
            return;
        }
        const DailyLog log = DailyLog::fromMap(row);
        QString got;
        // Turns the one field named by the table into text. A new name in the check column needs
        // its own branch here, since without one the result stays empty.
        if (check == "present") got = log.isPresent ? "true" : "false";
        else if (check == "arrivalMood") got = log.arrivalMood ? ArrivalMoodX::value(*log.arrivalMood) : "";
        else if (check == "dayMood") got = log.dayMood ? ArrivalMoodX::value(*log.dayMood) : "";
        else if (check == "breakfast") got = log.breakfast ? MealStatusX::value(*log.breakfast) : "";
        else if (check == "lunch") got = log.lunch ? MealStatusX::value(*log.lunch) : "";
        else if (check == "pottyPees") got = QString::number(log.pottyPees);
        else if (check == "sunscreen") got = log.sunscreenApplied ? "true" : "false";
        else if (check == "nappy0") got = NappyTypeX::value(log.nappyEntries.at(0).nappyType);
        else if (check == "milk0")
            got = MilkTypeX::value(log.milkEntries.at(0).milkType) + "/" +
                  MilkSourceX::value(log.milkEntries.at(0).milkSource);
        else if (check == "potty0") got = PottyTypeX::value(log.pottyEntries.at(0).pottyType);
        else if (check == "arrivalUtc") got = log.arrivalTime->toUTC().toString(Qt::ISODateWithMs);
        QCOMPARE(got, expected);
    }

    void enumerationWordsRoundTrip() {
        // Writing a value and reading the word back must give the same value, so the two
        // directions cannot drift apart when a word is changed.
        for (auto m : {ArrivalMood::happy, ArrivalMood::tired, ArrivalMood::upset, ArrivalMood::unwell})
            QCOMPARE(ArrivalMoodX::fromString(ArrivalMoodX::value(m)), m);
        for (auto m : {MealStatus::ateWell, MealStatus::ateSome, MealStatus::ateNone})
            QCOMPARE(MealStatusX::fromString(MealStatusX::value(m)), m);
        for (auto m : {NappyType::wet, NappyType::dirty, NappyType::both, NappyType::dry})
            QCOMPARE(NappyTypeX::fromString(NappyTypeX::value(m)), m);
        for (auto m : {MilkSource::breast, MilkSource::formula, MilkSource::unspecified})
            QCOMPARE(MilkSourceX::fromString(MilkSourceX::value(m)), m);
        for (auto m : {MilkType::bottle, MilkType::sippyCup, MilkType::other})
            QCOMPARE(MilkTypeX::fromString(MilkTypeX::value(m)), m);
        for (auto m : {PottyType::wee, PottyType::dirty, PottyType::dry})
            QCOMPARE(PottyTypeX::fromString(PottyTypeX::value(m)), m);
        QCOMPARE(ArrivalMoodX::emoji(ArrivalMood::happy), QString::fromUtf8("😊"));
        QCOMPARE(ArrivalMoodX::emoji(ArrivalMood::tired), QString::fromUtf8("😴"));
        QCOMPARE(ArrivalMoodX::emoji(ArrivalMood::upset), QString::fromUtf8("😢"));
        QCOMPARE(ArrivalMoodX::emoji(ArrivalMood::unwell), QString::fromUtf8("🤒"));
        // The conversion itself turns a missing word into wet, yet a null nappy_type inside a row
        // fails, as the table above shows. That strictness therefore lies in reading the entry and
        // not in the conversion.
        QCOMPARE(NappyTypeX::fromString(std::nullopt), NappyType::wet);
        // Upper case still ends in bottle, the same kind that a null milk type gives.
        QCOMPARE(MilkTypeX::fromString(QString("BOTTLE")), MilkType::bottle);
    }

    void upsertMapHasTheTwentySevenKeysInOrder() {
        DailyLog log = DailyLog::fromMap(baseRow());
        log.arrivalMood = ArrivalMood::upset;
        log.breakfast = MealStatus::ateSome;
        log.teacherNote = "note";
        log.nappyPees = 4;
        // The arrival time and the generated message are set on purpose: neither is among the
        // expected keys, which shows that they are left out even when they hold a value. The
        // actual time does not matter.
        log.arrivalTime = QDateTime::currentDateTime();
        log.aiGeneratedMessage = "hello";
        const Json m = log.toUpsertMap();
        QStringList keys;
        // ordered_json iterates in insertion order, so the list also reveals the order in which
        // the keys were written.
        for (auto it = m.begin(); it != m.end(); ++it)
            keys << QString::fromStdString(it.key());
        const QStringList expected = {
            "child_id", "school_id", "class_id", "log_date", "is_present", "absence_reason", "arrival_mood",
            "arrival_mood_notes", "day_mood", "day_mood_notes", "breakfast_status", "breakfast_notes",
            "morning_snack_status", "morning_snack_notes", "lunch_status", "lunch_notes", "afternoon_snack_status",
            "afternoon_snack_notes", "teacher_note", "nappy_pees", "nappy_poos", "potty_pees", "potty_poos",
            "potty_accidents", "potty_notes", "accidents_notes", "sunscreen_applied"};
        // Comes before the lookups below because operator[] on a const JSON object requires the
        // key to exist; a failed comparison ends the test first.
        QCOMPARE(keys, expected);
        QVERIFY(m["log_date"] == "2025-03-04");
        QVERIFY(m["arrival_mood"] == "upset");
        QVERIFY(m["breakfast_status"] == "ate_some");
        // Unset values are written as explicit nulls, not left out.
        QVERIFY(m["lunch_status"].is_null());
        QVERIFY(m["absence_reason"].is_null());
        // JSON comparison treats 4 and 4.0 as equal, so the kind of number is checked separately.
        QVERIFY(m["nappy_pees"].is_number_integer());
        QVERIFY(m["nappy_pees"] == 4);
        QVERIFY(m["is_present"] == true);
        QVERIFY(m["sunscreen_applied"] == false);
    }

    void upsertMapRoundTripsThroughFromMap() {
        DailyLog log = DailyLog::fromMap(baseRow());
        // The fields changed here are ones the map carries; an arrival time or an entry list would
        // not come back from it.
        log.dayMood = ArrivalMood::unwell;
        log.lunch = MealStatus::ateWell;
        log.pottyNotes = "x";
        log.sunscreenApplied = true;
        Json row = log.toUpsertMap();
        // The map has no id, and reading a row without one fails.
        row["id"] = "log-1";
        QCOMPARE(DailyLog::fromMap(row), log);
    }

    void copyWithRules() {
        // An absent child with a reason and a note gives the copy something to keep or to reset.
        DailyLog absent = DailyLog::fromMap(with(with(with(baseRow(), "is_present", false), "absence_reason", "sick"),
                                                 "teacher_note", "old"));
        const DailyLog copy = absent.copyWith({.lunch = MealStatus::ateNone, .nappyPoos = 2});
        // Presence is not carried over: the source is absent and the call does not mention it, yet
        // the copy is present. The reason for absence does stay.
        QVERIFY(copy.isPresent);
        QCOMPARE(*copy.absenceReason, "sick");
        QCOMPARE(*copy.teacherNote, "old"); // not given: kept
        QCOMPARE(*copy.lunch, MealStatus::ateNone);
        QCOMPARE(copy.nappyPoos, 2);
        QCOMPARE(copy.id, absent.id);
        QCOMPARE(copy.logDate, absent.logDate);

        // An empty optional means "not given", so passing nullopt keeps the old note and cannot be
        // used to clear it.
        const DailyLog same = copy.copyWith({.teacherNote = std::nullopt});
        QCOMPARE(*same.teacherNote, "old");
        const DailyLog changed = copy.copyWith({.teacherNote = QString("new"), .sunscreenApplied = true});
        QCOMPARE(*changed.teacherNote, "new");
        QVERIFY(changed.sunscreenApplied);
        // Set by the first copy and not mentioned since, so it passes through both later ones.
        QCOMPARE(changed.nappyPoos, 2);
    }

    void isoTexts() {
        // Built in local time, so the text expected below holds where the local zone is at +02:00
        // on that day. The 7 milliseconds check the padding to ".007".
        const QDateTime t(QDate(2025, 3, 4), QTime(22, 45, 5, 7), Qt::LocalTime);
        QCOMPARE(row::localTimestamp(t), "2025-03-04T22:45:05.007+02:00"); // the offset of that moment in Johannesburg
        QCOMPARE(row::dayText(t.date()), "2025-03-04");
        // Text without an offset is taken as local time.
        QCOMPARE(row::parseDateTime("2025-03-04T22:45:05.007"), t);
        // A date alone is accepted as a time and means midnight.
        QCOMPARE(row::parseDateTime("2025-03-04").time(), QTime(0, 0));
        // Unreadable text gives an invalid QDateTime and no exception, so a caller has to test
        // isValid() itself.
        QVERIFY(!row::parseDateTime("2025-13-04").isValid());
        QVERIFY(!row::parseDateTime("yesterday").isValid());
        QCOMPARE(row::parseDateTime("2025-03-04T10:00:00Z").toUTC().time(), QTime(10, 0));
        // The offset may be written without a colon. It is behind UTC, so 10:00 plus 1:30 gives
        // 11:30.
        QCOMPARE(row::parseDateTime("2025-03-04T10:00:00-0130").toUTC().time(), QTime(11, 30));
    }

    // The log's day is the calendar date its column names, whatever time or
    // offset a source adds to it.
    void logDateIsTheNamedDay() {
        // At +02:00 this instant is already 01:30 on 5 March. Converting to local time before
        // taking the date would move the log to the wrong day.
        const DailyLog late = DailyLog::fromMap(with(baseRow(), "log_date", "2025-03-04T23:30:00Z"));
        QCOMPARE(late.logDate, QDate(2025, 3, 4));
    }
};

QTEST_GUILESS_MAIN(TestDailyLog)
#include "tst_daily_log.moc"
