/*
 * Checks how child, school class and class log configuration records are read from JSON rows, and
 * what is computed from them: age, initials, allergy alerts and child counts. Child cases start
 * from a complete row, then either alter the JSON before reading it, to test parsing, or set
 * fields on the finished record, to test a calculation alone. Optional columns are expected to
 * fall back to defaults, while a missing required column or a value of the wrong JSON type must
 * throw RecordFormatError. The configuration cases also cover writing to a map and copying with
 * selected changes.
 */
#include "data/models/child.h"
#include "data/models/school_class.h"

#include <QTest>

using namespace kestrin;

namespace {

// Holds no embedded allergies, conditions or class, so tests add those themselves. The lower-case
// names let a change of case show up.
Json childRow() {
    return Json::parse(R"({
        "id": "c1", "school_id": "s1", "class_id": "k1", "family_id": null,
        "first_name": "amy", "last_name": "smith", "date_of_birth": "2022-03-15",
        "gender": "female", "photo_url": null, "photo_consent": null,
        "enrollment_date": "2024-01-10", "medical_notes": null, "dietary_notes": "no nuts",
        "is_active": true
    })");
}

// The severity is passed on as given, so unknown words can be tried too.
Json allergy(const char *id, const char *severity) {
    Json a = {{"id", id}, {"child_id", "c1"}, {"allergen", "peanuts"}, {"severity", severity}};
    return a;
}

QDate d(const char *text) {
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

class TestChildrenClassesRecords : public QObject {
    Q_OBJECT

private slots:
    void age_data() {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("months");
        QTest::addColumn<QString>("display");
        // Just completed months count: 14 March is a day short of 24, which leaves 23.
        QTest::newRow("day before second birthday") << d("2022-03-15") << d("2024-03-14") << 23 << "23m";
        // From 24 months the display switches to years, and a remainder of zero months is dropped.
        QTest::newRow("second birthday") << d("2022-03-15") << d("2024-03-15") << 24 << "2y";
        // 28 months is two years (24) plus 4.
        QTest::newRow("years and months") << d("2022-03-15") << d("2024-07-20") << 28 << "2y 4m";
        // The day of birth is not shortened to fit a short month: the 29th is before the 31st, so
        // no month is complete even on the last day of February.
        QTest::newRow("end of January, leap February") << d("2024-01-31") << d("2024-02-29") << 0 << "0m";
        // January to March is two calendar months, less one because the 30th has not reached the
        // 31st.
        QTest::newRow("end of January, 30 March") << d("2024-01-31") << d("2024-03-30") << 1 << "1m";
        QTest::newRow("end of January, 31 March") << d("2024-01-31") << d("2024-03-31") << 2 << "2m";
        // A negative age is held at zero.
        QTest::newRow("born in the future") << d("2030-01-01") << d("2024-03-31") << 0 << "0m";
        QTest::newRow("three years") << d("2021-03-01") << d("2024-03-01") << 36 << "3y";
        QTest::newRow("three years four months") << d("2021-03-01") << d("2024-07-01") << 40 << "3y 4m";
        // Below 24 months there is no split into years, so this is not "1y 6m".
        QTest::newRow("eighteen months") << d("2022-09-01") << d("2024-03-01") << 18 << "18m";
    }
    void age() {
        QFETCH(QDate, birth);
        QFETCH(QDate, today);
        Child c = Child::fromMap(childRow());
        // Today's date is passed in as an argument, so the results do not depend on the clock.
        c.dateOfBirth = birth;
        QFETCH(int, months);
        QFETCH(QString, display);
        QCOMPARE(c.ageInMonths(today), months);
        QCOMPARE(c.ageDisplay(today), display);
    }

    void initials_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("initials");
        QTest::newRow("lower case") << "amy" << "smith" << "AS";
        QTest::newRow("accented") << QString::fromUtf8("élise") << QString::fromUtf8("ñúñez") << QString::fromUtf8("ÉÑ");
        // The first character counts even when it is no letter; upper-casing leaves the apostrophe
        // as it is.
        QTest::newRow("Afrikaans apostrophe name") << "'n Kind" << "du Toit" << "'D";
        // This letter takes two UTF-16 units in a QString. Taking just the first unit would yield
        // half a surrogate pair, so the whole code point must be used.
        QTest::newRow("outside the basic plane") << QString::fromUtf8("𝒜lex") << "Ng" << QString::fromUtf8("𝒜N");
        // An empty name adds nothing; the question mark appears when both are empty.
        QTest::newRow("empty last name") << "Thabo" << "" << "T";
        QTest::newRow("empty first name") << "" << "Mokoena" << "M";
        QTest::newRow("both empty") << "" << "" << "?";
    }
    void initials() {
        Child c = Child::fromMap(childRow());
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, initials);
        // The names are set on the record itself, so the initials are tested apart from the
        // parsing rules.
        c.firstName = first;
        c.lastName = last;
        QCOMPARE(c.initials(), initials);
    }

    void fullNameKeepsStoredCase() {
        // Capitals are made for the initials alone; the full name returns the stored text.
        QCOMPARE(Child::fromMap(childRow()).fullName(), QStringLiteral("amy smith"));
    }

    void allergyAlert_data() {
        QTest::addColumn<QStringList>("severities");
        QTest::addColumn<bool>("alert");
        QTest::newRow("none") << QStringList{} << false;
        // "high" is not one of the known words, and mild does not raise an alert.
        QTest::newRow("unknown word reads as mild") << QStringList{"high"} << false;
        // One serious allergy is enough, whatever the others are.
        QTest::newRow("moderate and anaphylactic") << QStringList{"moderate", "anaphylactic"} << true;
        QTest::newRow("severe") << QStringList{"severe"} << true;
        QTest::newRow("mild and moderate") << QStringList{"mild", "moderate"} << false;
    }
    void allergyAlert() {
        QFETCH(QStringList, severities);
        Json r = childRow();
        r["child_allergies"] = Json::array();
        int n = 0;
        // The ids run from "1". The temporary byte arrays live until the end of the full
        // expression, by which time allergy() has copied their text into the JSON value.
        for (const QString &s : severities)
            r["child_allergies"].push_back(allergy(QByteArray::number(++n).constData(), s.toLatin1().constData()));
        QFETCH(bool, alert);
        const Child c = Child::fromMap(r);
        // Confirms that the allergies were read, so a false alert below is not merely the result
        // of an empty list.
        QCOMPARE(c.allergies.size(), severities.size());
        QCOMPARE(c.hasAllergyAlert(), alert);
    }

    void childRowDefaultsAndEmbeds() {
        const Child plain = Child::fromMap(childRow());
        QVERIFY(plain.allergies.isEmpty());
        QVERIFY(plain.conditions.isEmpty());
        QVERIFY(!plain.className);
        // A null consent counts as no consent.
        QCOMPARE(plain.photoConsent, false);
        QCOMPARE(plain.classId, std::optional<QString>("k1"));
        QVERIFY(!plain.familyId);
        QCOMPARE(plain.dateOfBirth, d("2022-03-15"));

        Json r = childRow();
        // The class name arrives as an embedded object with a name key, not as a column of the
        // child row.
        r["classes"] = {{"name", "Sunflowers"}};
        r["child_allergies"] = Json::array({allergy("a1", "high")});
        // The second condition has no medication key, which must not stop it from being read after
        // the first.
        r["child_conditions"] = Json::parse(
            R"([{"id":"x1","child_id":"c1","condition_name":"Asthma","medication":"Inhaler"},
                {"id":"x2","child_id":"c1","condition_name":"Eczema"}])");
        const Child full = Child::fromMap(r);
        QCOMPARE(full.className, std::optional<QString>("Sunflowers"));
        QCOMPARE(full.allergies.first().severity, AllergenSeverity::Mild);
        QCOMPARE(full.conditions.size(), 2);
        QCOMPARE(full.conditions[0].conditionName, QStringLiteral("Asthma"));
        QCOMPARE(full.conditions[0].medication, std::optional<QString>("Inhaler"));
        QCOMPARE(full.conditions[1].conditionName, QStringLiteral("Eczema"));
    }

    void badChildRowsFail_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text; "<absent>" removes the key
        // Each row spoils one key of an otherwise valid child, so the failure can be traced to
        // that key.
        QTest::newRow("missing id") << "id" << "<absent>";
        QTest::newRow("null first name") << "first_name" << "null";
        QTest::newRow("number as last name") << "last_name" << "42";
        QTest::newRow("unparsable birth date") << "date_of_birth" << "\"15/03/2022\"";
        // Well formed, but 2022 was no leap year and February never has 30 days.
        QTest::newRow("impossible date") << "date_of_birth" << "\"2022-02-30\"";
        QTest::newRow("month out of range") << "date_of_birth" << "\"2022-13-01\"";
        // Ten characters, just as in a valid date, so checking the length alone would not catch
        // it.
        QTest::newRow("unpadded month") << "date_of_birth" << "\"2022-3-015\"";
        // These full-width characters are digits to Unicode, but a date must use the ASCII ones.
        QTest::newRow("digits of another script") << "date_of_birth" << "\"\uff12\uff10\uff12\uff12-03-15\"";
        QTest::newRow("a date and more") << "date_of_birth" << "\"2022-03-15x\"";
        QTest::newRow("missing enrollment date") << "enrollment_date" << "<absent>";
        // A single allergy object is not taken as a list of one.
        QTest::newRow("allergies not an array") << "child_allergies" << "{\"id\":\"a\"}";
        QTest::newRow("allergies holding text") << "child_allergies" << "[\"peanuts\"]";
        QTest::newRow("allergy without allergen") << "child_allergies" << R"([{"id":"a","child_id":"c1","severity":"mild"}])";
        QTest::newRow("classes not an object") << "classes" << "[]";
        QTest::newRow("is_active as text") << "is_active" << "\"yes\"";
        // No conversion from number to boolean: 1 does not mean true.
        QTest::newRow("photo consent as number") << "photo_consent" << "1";
    }
    void badChildRowsFail() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json r = childRow();
        // Removing a key and setting it to null are different inputs, so the marker chooses
        // between erasing and assigning.
        if (value == QLatin1String("<absent>"))
            r.erase(key.toStdString());
        else
            r[key.toStdString()] = Json::parse(value.toStdString());
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, Child::fromMap(r));
    }

    void childCount_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("count");
        // The array has three elements, so 3 is taken and the stored 7 ignored.
        QTest::newRow("embedded array wins") << R"({"children":[{"id":"a"},{"id":"b"},{"id":"c"}],"child_count":7})" << 3;
        QTest::newRow("child_count only") << R"({"child_count":5})" << 5;
        QTest::newRow("neither") << "{}" << 0;
        // An array that is present but empty still decides, giving 0 and not 5.
        QTest::newRow("empty array") << R"({"children":[],"child_count":5})" << 0;
    }
    void childCount() {
        QFETCH(QString, row);
        QFETCH(int, count);
        Json r = Json::parse(row.toStdString());
        // The required columns are filled in here so that the table shows just the count.
        r["id"] = "k1";
        r["school_id"] = "s1";
        r["name"] = "Sunflowers";
        const SchoolClass c = SchoolClass::fromMap(r);
        QCOMPARE(c.childCount, count);
        // An absent capacity stays unset, which differs from a capacity of zero.
        QVERIFY(!c.capacity);
    }

    void classRowFields() {
        // is_active is null here, and the row still reads without failing.
        const Json row = {{"id", "k1"},      {"school_id", "s1"}, {"name", "Ducks"},    {"color", "#FFAA00"},
                          {"age_group", "2-3"}, {"capacity", 12},    {"is_active", nullptr}};
        const auto c = SchoolClass::fromMap(row);
        QCOMPARE(c.color, std::optional<QString>("#FFAA00"));
        QCOMPARE(c.ageGroup, std::optional<QString>("2-3"));
        QCOMPARE(c.capacity, std::optional<qint64>(12));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, SchoolClass::fromMap(Json::parse(R"({"id":"k1","name":"Ducks"})")));
        // The capacity is text here; "12" is not converted to a number.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 SchoolClass::fromMap(Json::parse(R"({"id":"k1","school_id":"s","name":"D","capacity":"12"})")));
    }

    void logConfigDefaultsFromSparseRow() {
        const auto c = ClassLogConfig::fromMap(Json::parse(R"({"class_id":"k1","school_id":"s1"})"));
        QVERIFY(!c.id);
        // Without stored flags, mood and meals are tracked and the other six are not.
        QVERIFY(c.trackMood && c.trackMeals);
        QVERIFY(!c.trackSleep && !c.trackPotty && !c.trackNappy && !c.trackActivities && !c.trackSunscreen &&
                !c.trackMilk);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, ClassLogConfig::fromMap(Json::parse(R"({"class_id":"k1"})")));
    }

    void logConfigDefaultsForNewClass() {
        const auto c = ClassLogConfig::defaults("s9");
        QVERIFY(!c.id);
        QCOMPARE(c.classId, QString(""));
        // QString compares null and empty text as equal, so the line above cannot tell them apart;
        // this one requires empty but not null.
        QVERIFY(!c.classId.isNull());
        QCOMPARE(c.schoolId, QStringLiteral("s9"));
        // Ties the two sources of defaults together: changing a default flag in one place alone
        // breaks this comparison.
        QCOMPARE(c, ClassLogConfig::fromMap(Json::parse(R"({"class_id":"","school_id":"s9"})")));
    }

    void logConfigToMapKeysInOrder() {
        auto c = ClassLogConfig::fromMap(Json::parse(
            R"({"id":"cfg","class_id":"k1","school_id":"s1","track_sleep":true,"track_activities":true,"track_milk":true})"));
        // The map leaves out the id although the record has one, and writes flags that are false
        // instead of skipping them.
        QCOMPARE(QString::fromStdString(c.toMap().dump()),
                 QStringLiteral(R"({"class_id":"k1","school_id":"s1","track_mood":true,"track_meals":true,)"
                                R"("track_sleep":true,"track_potty":false,"track_nappy":false,"track_activities":true,)"
                                R"("track_sunscreen":false,"track_milk":true})"));
    }

    void logConfigCopyWith() {
        const auto c = ClassLogConfig::fromMap(
            Json::parse(R"({"id":"cfg","class_id":"k1","school_id":"s1","track_activities":true})"));
        QCOMPARE(c.copyWith(), c);
        // Fields not named here keep their value. Mood goes from true to false, which shows that
        // an explicit false counts as given. Designated initialisers must follow the declaration
        // order of the struct.
        const auto changed = c.copyWith({.trackMood = false, .trackNappy = true, .trackMilk = true});
        QCOMPARE(changed.trackMood, false);
        QCOMPARE(changed.trackMeals, true);
        QCOMPARE(changed.trackNappy, true);
        QCOMPARE(changed.trackMilk, true);
        // True in the source although the default is false, so it was carried over and not reset.
        QCOMPARE(changed.trackActivities, true);
        QCOMPARE(changed.id, c.id);
        QCOMPARE(changed.classId, c.classId);
    }
};

QTEST_GUILESS_MAIN(TestChildrenClassesRecords)
#include "tst_children_classes_records.moc"
