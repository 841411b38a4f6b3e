// The weekly planner's decisions: the week bar's range, the chip lists' add
// and remove with what is typed but not yet added, and the record a save
// writes (or the "Cannot save" failure).
#include "features/weekly_content/weekly_content_forms.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::weekly;

// Lets the chips table carry an optional list as a column, so a row can tell "nothing was added"
// from a list that came back.
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

// Without a school the user gets no role at all, which is the case contentToSave has to refuse.
// The id is put only into the raw JSON, so the creator the tests expect is read from there.
AppUser userWith(const QString &id, const std::optional<QString> &school) {
    AppUser u;
    u.authUser.raw = nlohmann::ordered_json{{"id", id.toStdString()}};
    if (school) {
        UserSchoolRole r;
        r.schoolId = *school;
        r.role = KestrinRole::Teacher;
        u.roles << r;
    }
    return u;
}

// School and creator differ from those the tests give userWith ("school-1", "user-1"), so a result
// shows which of the two sources it was filled from.
WeeklyContent recordOnShow() {
    WeeklyContent c;
    c.id = QStringLiteral("rec-1");
    c.classId = QStringLiteral("class-1");
    c.schoolId = QStringLiteral("school-of-record");
    c.createdBy = QStringLiteral("first-author");
    c.weekStart = QDate(2025, 3, 3);
    return c;
}

} // namespace

// Every check calls plain functions on fixed values, with no server or event loop to wait for. Qt
// Test runs a slot once for each row of the slot with the same name plus _data.
class TestWeeklyContentForms : public QObject {
    Q_OBJECT

private slots:
    // The bar spans Monday to Friday, yet Saturday and Sunday still belong to the Monday before
    // them. 3 March 2025 is a Monday.
    void weekBar_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("range");
        QTest::newRow("Monday") << QDate(2025, 3, 3) << "2025-03-03 \u2013 2025-03-07";
        QTest::newRow("Wednesday") << QDate(2025, 3, 5) << "2025-03-03 \u2013 2025-03-07";
        QTest::newRow("Sunday: the week that began six days before") << QDate(2025, 3, 9)
                                                                       << "2025-03-03 \u2013 2025-03-07";
        // 1 January 2025 is a Wednesday: two days back is Monday 30 December 2024, and four days
        // on from there is Friday 3 January, so each end needs its own year.
        QTest::newRow("across the year") << QDate(2025, 1, 1) << "2024-12-30 \u2013 2025-01-03";
    }
    void weekBar() {
        QFETCH(QDate, day);
        QFETCH(QString, range);
        QCOMPARE(weekRangeText(weekStartOf(day)), range);
    }

    void steppingKeepsTheTime() {
        const QDateTime opened(QDate(2025, 3, 5), QTime(14, 30));
        QCOMPARE(steppedWeeks(opened, 1), QDateTime(QDate(2025, 3, 12), QTime(14, 30)));
        QCOMPARE(steppedWeeks(opened, -2), QDateTime(QDate(2025, 2, 19), QTime(14, 30)));
        // 52 weeks are 364 days, so 5 March 2025 becomes Wednesday 4 March 2026, whose week starts
        // on 2 March.
        QCOMPARE(weekStartOf(steppedWeeks(opened, 52)), QDate(2026, 3, 2));
    }

    void chips_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::optional<QStringList>>("added");
        QTest::newRow("appended, trimmed") << QStringList{"Baby Shark"} << "  Old MacDonald "
                                           << std::optional(QStringList{"Baby Shark", "Old MacDonald"});
        // Duplicates are kept: a chip list is a sequence, not a set.
        QTest::newRow("the same twice") << QStringList{"Baby Shark"} << "Baby Shark"
                                        << std::optional(QStringList{"Baby Shark", "Baby Shark"});
        QTest::newRow("into an empty list") << QStringList{} << "Count to ten" << std::optional(QStringList{"Count to ten"});
        // Blank input yields no list rather than the unchanged one, so for this row value_or in
        // chips() expects withPending to hand back {"a"}.
        QTest::newRow("blank adds nothing") << QStringList{"a"} << "   " << std::optional<QStringList>();
        QTest::newRow("empty adds nothing") << QStringList{} << "" << std::optional<QStringList>();
    }
    void chips() {
        QFETCH(QStringList, list);
        QFETCH(QString, input);
        QFETCH(std::optional<QStringList>, added);
        QCOMPARE(addedTo(list, input), added);
        // Saving commits what is typed the same way, and keeps the list otherwise.
        QCOMPARE(withPending(list, input), added.value_or(list));
    }

    // Removal goes by position, not by text: from a, b, a, index 0 leaves b, a, where removing by
    // value would take both.
    void removal_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("the first of two equal") << 0 << QStringList{"b", "a"};
        QTest::newRow("the middle") << 1 << QStringList{"a", "a"};
        QTest::newRow("the last") << 2 << QStringList{"a", "b"};
        // Index 3 equals the size, the first one past the end. Like -1, it leaves the list as it
        // was.
        QTest::newRow("outside") << 3 << QStringList{"a", "b", "a"};
        QTest::newRow("negative") << -1 << QStringList{"a", "b", "a"};
    }
    void removal() {
        QFETCH(int, index);
        QFETCH(QStringList, left);
        QCOMPARE(removedAt(QStringList{"a", "b", "a"}, index), left);
    }

    // A new week takes the user's first school and the user as creator; a
    // week with a record keeps the record's, whoever saves.
    void schoolAndCreator_data() {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<bool>("hasRole");
        QTest::addColumn<QString>("school"); // empty: cannot save
        QTest::addColumn<QString>("creator");
        QTest::newRow("new week, user with a role") << false << true << true << "school-1" << "user-1";
        QTest::newRow("record on show, another user") << true << true << true << "school-of-record" << "first-author";
        // With a record on show, a missing user does not block the save, since school and creator
        // both come from the record.
        QTest::newRow("record on show, no user") << true << false << false << "school-of-record" << "first-author";
        QTest::newRow("new week, no user") << false << false << false << "" << "";
        QTest::newRow("new week, user without a role") << false << true << false << "" << "";
    }
    void schoolAndCreator() {
        QFETCH(bool, hasRecord);
        QFETCH(bool, hasUser);
        QFETCH(bool, hasRole);
        QFETCH(QString, school);
        QFETCH(QString, creator);
        const MaybeUser user = hasUser ? MaybeUser(userWith("user-1", hasRole ? std::optional<QString>("school-1")
                                                                              : std::nullopt))
                                       : std::nullopt;
        const std::optional<WeeklyContent> onShow = hasRecord ? std::optional(recordOnShow()) : std::nullopt;
        // The draft is empty in every row, so an empty plan can be saved and only the record and
        // the user decide the outcome.
        const auto made = contentToSave(Draft{}, QStringLiteral("class-1"), QDate(2025, 3, 3), onShow, user);
        QCOMPARE(made.has_value(), !school.isEmpty());
        // The comparison above has already ended the test on a mismatch, so no result here means
        // the refusal was expected, and there is nothing to dereference.
        if (!made)
            return;
        QCOMPARE(made->schoolId, school);
        QCOMPARE(made->createdBy, creator);
        QCOMPARE(made->id, hasRecord ? QStringLiteral("rec-1") : QString());
    }

    void draftToRecord() {
        // Three kinds of text go in: padded, blank and null. The first is trimmed, the other two
        // both end as no value.
        Draft d;
        d.theme = QStringLiteral("  Under the sea ");
        d.themeDescription = QStringLiteral("   ");
        d.notes = QString();
        d.songs = {"Baby Shark", "Baby Shark"};
        d.childOfTheWeekId = QStringLiteral("child-9");
        const auto made = contentToSave(d, QStringLiteral("class-1"), QDate(2025, 3, 10), std::nullopt,
                                        userWith("user-1", QStringLiteral("school-1")));
        QVERIFY(made);
        QCOMPARE(made->theme, std::optional<QString>("Under the sea"));
        QCOMPARE(made->themeDescription, std::nullopt);
        QCOMPARE(made->notes, std::nullopt);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(made->songs, (QStringList{"Baby Shark", "Baby Shark"}));
        QVERIFY(made->books.isEmpty());
        QCOMPARE(made->weekStart, QDate(2025, 3, 10));
        QCOMPARE(made->childOfTheWeekId, std::optional<QString>("child-9"));
        const auto row = made->toUpsertMap();
        // A new record's empty id is left out of the row altogether, not written as an empty
        // string.
        QVERIFY(!row.contains("id"));
        // Unlike the id, a missing text stays in the row as an explicit null, and an empty list as
        // an empty array.
        QVERIFY(row["theme_description"].is_null());
        QVERIFY(row["books"].is_array() && row["books"].empty());
    }

    void texts() {
        QCOMPARE(cannotSaveText(), QStringLiteral("Exception: Cannot save: no school context for current user"));
        // errorText puts "Error: " before a text that already starts with "Exception: ", so both
        // prefixes are expected in the message.
        QCOMPARE(errorText(cannotSaveText()),
                 QStringLiteral("Error: Exception: Cannot save: no school context for current user"));
        QCOMPARE(savedText(), QStringLiteral("Saved!"));
    }
};

// The test class is declared in a .cpp, so its moc file has to be included after it for the
// Q_OBJECT code to be built.
QTEST_MAIN(TestWeeklyContentForms)
#include "tst_weekly_content_forms.moc"
