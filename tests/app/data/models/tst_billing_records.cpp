/*
 * Checks how billing rows, given as JSON, become records: which columns are required, which fall
 * back to a default, and how dates, amounts and enumerated texts are read. Small row builders
 * supply a valid row, and with() and without() change one column of a copy, so each case differs
 * from a good row only where it says. The rows go through the records' fromMap functions; a
 * malformed one must raise RecordFormatError. Later tests cover writing settings back to a row,
 * and the due-day and overdue arithmetic. Times of day are passed in where a result depends on
 * them, so those cases do not hang on the clock.
 */
#include "data/models/billing_records.h"

#include <QTest>

using namespace kestrin;
using namespace kestrin::billing;

// Lets Json values be stored in test table columns and fetched back by QFETCH.
Q_DECLARE_METATYPE(Json)

namespace {

// Holds a null optional column and a timestamp with microseconds and an explicit offset, which the
// family test relies on.
Json familyRow() {
    return Json::parse(R"({"id":"f1","school_id":"s1","display_name":"Botha","notes":null,
        "invite_code":"FAM123","debtor_code":"D-9","created_at":"2025-01-02T08:30:00.123456+00:00"})");
}

// A line with its child, family, class and fee embedded as nested objects. The amounts agree: 1000
// less 10 % is 900. One is written as an integer and one as a fraction, and both must read as
// doubles.
Json lineRow() {
    return Json::parse(R"({"id":"a1","fee_id":"fee1","child_id":"c1","base_amount":1000,"discount_pct":10,
        "final_amount":900.0,"status":"partial","notes":null,"created_at":"2025-03-01T10:00:00Z",
        "children":{"first_name":"Mia","last_name":"Botha","family_id":"f1",
                    "families":{"display_name":"Botha family"},"classes":{"name":"Sunflowers"}},
        "fees":{"name":"Tuition — March 2025","due_date":"2025-03-07","billing_period_start":"2025-03-01",
                "billing_period_end":"2025-03-31"}})");
}

// Leaves out type, category, is_active and the sibling discount flag on purpose, so a bare
// template shows the defaults; add such a column here and the "bare" case stops testing them.
Json templateRow() {
    return Json::parse(R"({"id":"t1","school_id":"s1","class_id":null,"classes":null,"name":"Tuition",
        "base_amount":1234.5,"created_at":"2025-01-01T00:00:00Z"})");
}

// Takes the row by value, so the caller's row stays as it was and calls can be nested to change
// several columns. A key that is absent is added, one that is present is overwritten.
Json with(Json row, const std::string &key, Json value) {
    row[key] = std::move(value);
    return row;
}
// Also works on a copy; erasing a key the row does not have changes nothing.
Json without(Json row, const std::string &key) {
    row.erase(key);
    return row;
}

} // namespace

class TestBillingRecords : public QObject {
    Q_OBJECT

private slots:
    void familyReadsColumnsAndStartsWithZeroCounts() {
        const Family f = Family::fromMap(familyRow());
        QCOMPARE(f.id, QString("f1"));
        QCOMPARE(f.displayName, QString("Botha"));
        QVERIFY(!f.notes);
        QCOMPARE(f.inviteCode, std::optional<QString>("FAM123"));
        // Microseconds are cut to milliseconds, .123456 to 123. QDateTime compares instants, so
        // the expected value can be given in UTC whatever zone the record keeps.
        QCOMPARE(f.createdAt, QDateTime(QDate(2025, 1, 2), QTime(8, 30, 0, 123), Qt::UTC));
        // The row carries no counts, so both must start at zero rather than be left unset.
        QCOMPARE(f.childCount, 0);
        QCOMPARE(f.parentCount, 0);
    }

    // Rows that must not build: required columns missing, null or of the wrong type.
    void malformedRowsFail_data() {
        // Names the record type to build; the test slot maps it to a fromMap function.
        QTest::addColumn<QString>("record");
        QTest::addColumn<Json>("row");
        QTest::newRow("family without id") << "family" << without(familyRow(), "id");
        QTest::newRow("family null name") << "family" << with(familyRow(), "display_name", nullptr);
        // An unreadable created_at is an error, unlike a fee's due date, which has a fallback.
        QTest::newRow("family bad created_at") << "family" << with(familyRow(), "created_at", "yesterday");
        QTest::newRow("family numeric school") << "family" << with(familyRow(), "school_id", 5);
        // An optional column may be null or missing, but a value of another type is still refused.
        QTest::newRow("family notes not text") << "family" << with(familyRow(), "notes", true);
        QTest::newRow("family not an object") << "family" << Json::array();
        // Numbers written as text are not converted, even when the text would parse.
        QTest::newRow("line amount as text") << "line" << with(lineRow(), "final_amount", "900");
        QTest::newRow("line without discount") << "line" << without(lineRow(), "discount_pct");
        QTest::newRow("line without fee_id") << "line" << without(lineRow(), "fee_id");
        // An embedded object may be missing or null, but an array in its place is malformed; the
        // same goes for the nested families below.
        QTest::newRow("line children an array") << "line" << with(lineRow(), "children", Json::array());
        QTest::newRow("line families a string")
            << "line" << with(lineRow(), "children", Json{{"first_name", "A"}, {"families", "x"}});
        QTest::newRow("template classes a list") << "template" << with(templateRow(), "classes", Json::array());
        QTest::newRow("template no school") << "template" << without(templateRow(), "school_id");
        QTest::newRow("template amount null") << "template" << with(templateRow(), "base_amount", nullptr);
        // A fractional rank is refused instead of being cut to 2.
        QTest::newRow("rule fractional rank")
            << "rule" << Json{{"id", "r"}, {"school_id", "s"}, {"sibling_rank", 2.5}, {"discount_pct", 10}};
        QTest::newRow("rule without school")
            << "rule" << Json{{"id", "r"}, {"sibling_rank", 2}, {"discount_pct", 10}};
        QTest::newRow("payment no paid_at") << "payment"
                                            << Json{{"id", "p"}, {"amount", 5}, {"fee_assignment_id", "a"},
                                                    {"created_at", "2025-01-01T00:00:00Z"}};
        QTest::newRow("parent no family") << "parent"
                                          << Json{{"id", "p"}, {"full_name", "Anna"}, {"school_id", "s"},
                                                  {"created_at", "2025-01-01T00:00:00Z"}};
        QTest::newRow("settings fractional due day")
            << "settings" << Json{{"school_id", "s"}, {"due_day", 7.5}};
        QTest::newRow("settings without school") << "settings" << Json{{"due_day", 7}};
        // 4294967303 is 2^32 + 7: narrowed to 32 bits without a range check it would pass for a
        // plausible due day of 7.
        QTest::newRow("settings due day past an int")
            << "settings" << Json{{"school_id", "s"}, {"due_day", 4294967303LL}};
        // The same trap from below: -4294967295 is -2^32 + 1 and would wrap to rank 1.
        QTest::newRow("rule rank below an int")
            << "rule" << Json{{"id", "r"}, {"school_id", "s"}, {"sibling_rank", -4294967295LL}, {"discount_pct", 10}};
    }
    void malformedRowsFail() {
        QFETCH(QString, record);
        QFETCH(Json, row);
        // A record name that matches no branch builds nothing and so throws nothing, which makes
        // the check below fail; a misspelt table entry cannot pass unnoticed.
        auto build = [&] {
            if (record == "family") Family::fromMap(row);
            else if (record == "line") FeeAssignmentWithDetails::fromMap(row);
            else if (record == "template") FeeTemplate::fromMap(row);
            else if (record == "rule") SiblingDiscountRule::fromMap(row);
            else if (record == "payment") Payment::fromMap(row);
            else if (record == "parent") ParentRecord::fromMap(row);
            else if (record == "settings") BillingSettings::fromMap(row);
        };
        // Another exception type, such as one from the JSON library itself, fails the test too:
        // callers are to see RecordFormatError.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, build());
    }

    void parentRecordDefaults() {
        // Only the required columns are given, and created_at has no offset, which is accepted.
        const auto p = ParentRecord::fromMap(Json{{"id", "p1"}, {"full_name", "Anna Botha"}, {"school_id", "s1"},
                                                  {"family_id", "f1"}, {"created_at", "2025-01-01T00:00:00"}});
        QCOMPARE(p.relationship, QString("guardian"));
        QVERIFY(!p.isPrimaryContact && !p.isBillingContact && !p.isEmergencyContact);
        QVERIFY(!p.email && !p.phone && !p.userId);
    }

    // Enumerations travel as int, so the table needs no metatypes for them; an empty className
    // stands for no class.
    void feeTemplateFallbacks_data() {
        QTest::addColumn<Json>("row");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("className");
        QTest::newRow("bare") << templateRow() << int(FeeType::Recurring) << int(FeeCategory::Tuition) << true << "";
        // A category the code does not know reads as Tuition and does not make the row fail.
        QTest::newRow("unknown category")
            << with(templateRow(), "category", "meals") << int(FeeType::Recurring) << int(FeeCategory::Tuition)
            << true << "";
        QTest::newRow("once off, extra, inactive, class")
            << with(with(with(with(templateRow(), "type", "once_off"), "category", "extra"), "is_active", false),
                    "classes", Json{{"name", "Sunflowers"}})
            << int(FeeType::OnceOff) << int(FeeCategory::Extra) << false << "Sunflowers";
        // A null is_active counts as active, the same as a missing one. The text once_off is also
        // a category in its own right, so the type stays Recurring here.
        QTest::newRow("null active, once_off category")
            << with(with(templateRow(), "is_active", nullptr), "category", "once_off") << int(FeeType::Recurring)
            << int(FeeCategory::OnceOff) << true << "";
    }
    void feeTemplateFallbacks() {
        QFETCH(Json, row);
        QFETCH(int, type);
        QFETCH(int, category);
        QFETCH(bool, active);
        QFETCH(QString, className);
        const auto t = FeeTemplate::fromMap(row);
        QCOMPARE(int(t.type), type);
        QCOMPARE(int(t.category), category);
        QCOMPARE(t.isActive, active);
        QCOMPARE(t.className.value_or(QString()), className);
        QCOMPARE(t.baseAmount, 1234.5);
        QVERIFY(!t.applySiblingDiscount);
    }

    void lineWithEmbeds() {
        const auto a = FeeAssignmentWithDetails::fromMap(lineRow());
        QCOMPARE(a.childFullName(), QString("Mia Botha"));
        QCOMPARE(a.familyDisplayName, std::optional<QString>("Botha family"));
        QCOMPARE(a.className, std::optional<QString>("Sunflowers"));
        QCOMPARE(a.feeName, QString("Tuition — March 2025"));
        // A date without a time is read as local midnight at the start of that day, not as UTC;
        // the overdue count depends on this.
        QCOMPARE(a.dueDate, QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::LocalTime));
        QCOMPARE(a.billingPeriodStart, std::optional(QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime)));
        QCOMPARE(a.baseAmount, 1000.0);
        QCOMPARE(a.finalAmount, 900.0);
        QCOMPARE(a.status, FeeAssignmentStatus::Partial);
    }

    void lineWithoutEmbedsOrWithBadDates_data() {
        QTest::addColumn<Json>("row");
        Json bare = without(without(lineRow(), "children"), "fees");
        QTest::newRow("no embeds") << bare;
        QTest::newRow("null embeds") << with(with(bare, "children", nullptr), "fees", nullptr);
        // Dates inside the embedded fee are lenient: neither text that does not parse nor a number
        // makes the row fail.
        QTest::newRow("unparsable dates")
            << with(with(bare, "fees", Json{{"due_date", "soon"}, {"billing_period_start", 20250301}}), "children",
                    Json{{"first_name", nullptr}, {"families", nullptr}, {"classes", nullptr}});
    }
    void lineWithoutEmbedsOrWithBadDates() {
        QFETCH(Json, row);
        // A fixed time handed to fromMap, so the fallback due date can be compared exactly.
        const QDateTime now(QDate(2025, 4, 10), QTime(9, 15));
        const auto a = FeeAssignmentWithDetails::fromMap(row, now);
        QCOMPARE(a.childFirstName, QString());
        QCOMPARE(a.childLastName, QString());
        QVERIFY(!a.familyDisplayName && !a.className);
        // Without a readable due date the line is due at the given time, and so counts as 0 days
        // overdue then. The optional billing period has no such fallback and stays empty.
        QCOMPARE(a.dueDate, now);
        QCOMPARE(a.daysOverdueAt(now), 0);
        QVERIFY(!a.billingPeriodStart);
        // The separating space is kept even when both names are empty, so the result is one space,
        // not an empty string.
        QCOMPARE(a.childFullName(), QString(" "));
    }

    void fullNameWithoutLastName() {
        auto row = lineRow();
        // A missing last name reads as empty and leaves the trailing space: "Mia ".
        row["children"].erase("last_name");
        QCOMPARE(FeeAssignmentWithDetails::fromMap(row).childFullName(), QString("Mia "));
    }

    void enumerationTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("text"); // null QVariant: a missing text
        QTest::addColumn<int>("expected");
        // Takes the statuses from the code's own list, so one added there is tested without a new
        // row here. Each text comes from storedText and must read back as the status it was made
        // from.
        for (auto s : allFeeAssignmentStatuses())
            QTest::addRow("status %s", qPrintable(storedText(s))) << "status" << QVariant(storedText(s)) << int(s);
        QTest::newRow("status unknown") << "status" << QVariant("refunded") << int(FeeAssignmentStatus::Pending);
        QTest::newRow("status null") << "status" << QVariant() << int(FeeAssignmentStatus::Pending);
        QTest::newRow("method cash") << "method" << QVariant("cash") << int(PaymentMethod::Cash);
        QTest::newRow("method payfast") << "method" << QVariant("payfast") << int(PaymentMethod::Payfast);
        QTest::newRow("method other") << "method" << QVariant("other") << int(PaymentMethod::Other);
        // Unknown and missing texts share one fallback per kind: Pending, Eft, Recurring and
        // Tuition.
        QTest::newRow("method unknown") << "method" << QVariant("cheque") << int(PaymentMethod::Eft);
        QTest::newRow("method null") << "method" << QVariant() << int(PaymentMethod::Eft);
        QTest::newRow("type once_off") << "type" << QVariant("once_off") << int(FeeType::OnceOff);
        QTest::newRow("type other") << "type" << QVariant("monthly") << int(FeeType::Recurring);
        QTest::newRow("category extra") << "category" << QVariant("extra") << int(FeeCategory::Extra);
        QTest::newRow("category null") << "category" << QVariant() << int(FeeCategory::Tuition);
    }
    void enumerationTexts() {
        QFETCH(QString, kind);
        QFETCH(QVariant, text);
        QFETCH(int, expected);
        // An invalid QVariant becomes nullopt, which keeps a missing text apart from an empty one.
        const std::optional<QString> t = text.isValid() ? std::optional(text.toString()) : std::nullopt;
        int got = -1;
        if (kind == "status") got = int(feeAssignmentStatusFromText(t));
        if (kind == "method") got = int(paymentMethodFromText(t));
        if (kind == "type") got = int(feeTypeFromString(t));
        if (kind == "category") got = int(feeCategoryFromText(t));
        QCOMPARE(got, expected);
        // Known statuses must also turn back into the same text. "refunded" is left out because it
        // reads as Pending, whose stored text differs.
        if (t && got == expected && kind == "status" && *t != "refunded")
            QCOMPARE(storedText(FeeAssignmentStatus(got)), *t);
    }

    void statusColours() {
        // The constants are ARGB with alpha FF, so these also check that the backgrounds are
        // opaque.
        QCOMPARE(bgColor(FeeAssignmentStatus::Pending).rgba(), 0xFFE6F7F9u);
        QCOMPARE(bgColor(FeeAssignmentStatus::Paid).rgba(), 0xFFE8F5E8u);
        QCOMPARE(bgColor(FeeAssignmentStatus::Partial).rgba(), 0xFFFFF3C4u);
        QCOMPARE(bgColor(FeeAssignmentStatus::Overdue).rgba(), 0xFFFFEBEBu);
        QCOMPARE(bgColor(FeeAssignmentStatus::Cancelled).rgba(), 0xFFF5F5F5u);
    }

    void paymentDefaults() {
        // No method is given, so Eft is expected, and the integer 450 must read as a double.
        const auto p = Payment::fromMap(Json{{"id", "p1"}, {"fee_assignment_id", "a1"}, {"amount", 450},
                                             {"paid_at", "2025-03-05T12:00:00"}, {"created_at", "2025-03-05T12:00:00"}});
        QCOMPARE(p.method, PaymentMethod::Eft);
        QCOMPARE(p.amount, 450.0);
        QVERIFY(!p.reference);
        QCOMPARE(p.paidAt, QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::LocalTime));
    }

    void settingsDefaultsAndRow() {
        // A row with nothing but the school must equal defaultFor, so the defaults of reading and
        // of creating cannot drift apart.
        QCOMPARE(BillingSettings::fromMap(Json{{"school_id", "s1"}}), BillingSettings::defaultFor("s1"));
        // An explicit null prefix gets the default too, not an empty text.
        QCOMPARE(BillingSettings::fromMap(Json{{"school_id", "s1"}, {"payment_reference_prefix", nullptr}})
                     .paymentReferencePrefix,
                 QString("SCH"));
        const auto d = BillingSettings::defaultFor("s1");
        QCOMPARE(d.dueDay, 7);
        QCOMPARE(d.gracePeriodDays, 3);
        QVERIFY(!d.autoGenerate);
        const QDateTime now(QDate(2025, 3, 4), QTime(14, 5, 6, 7));
        const Json row = d.toMap(now);
        // Comparing the dumped text pins more than the values: the column order, unset bank fields
        // written as null instead of left out, and the millisecond and offset form of updated_at,
        // which comes from the time passed in.
        QCOMPARE(QString::fromStdString(row.dump()),
                 QString(R"({"school_id":"s1","due_day":7,"grace_period_days":3,"auto_generate":false,)"
                         R"("bank_name":null,"bank_account_holder":null,"bank_account_number":null,)"
                         R"("bank_branch_code":null,"payment_reference_prefix":"SCH",)"
                         R"("updated_at":"2025-03-04T14:05:06.007+02:00"})"));
        // Values that differ from the defaults, so the round trip cannot succeed merely because
        // reading filled them in.
        auto full = d;
        full.bankName = "FNB";
        full.dueDay = 25;
        QCOMPARE(BillingSettings::fromMap(full.toMap()), full);
    }

    void ruleReadsIntegerRank() {
        // The rank must be a whole number, while the percentage may have a fraction.
        const auto r = SiblingDiscountRule::fromMap(
            Json{{"id", "r1"}, {"school_id", "s1"}, {"sibling_rank", 2}, {"discount_pct", 12.5}});
        QCOMPARE(r.siblingRank, 2);
        QCOMPARE(r.discountPct, 12.5);
    }

    // A line due on the 7th: 0 days before and throughout the 7th, then whole days.
    void daysOverdueAroundTheDueDay_data() {
        // Days are counted from the midnight that starts the 7th: 23:59:59 that day is less than
        // one day on and gives 0, the next midnight gives 1, and noon on the 17th is 10.5 days on
        // and gives 10. Earlier times give 0, never a negative count.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("days");
        QTest::newRow("the 6th") << QDateTime(QDate(2025, 3, 6), QTime(23, 59)) << 0;
        QTest::newRow("midnight starting the 7th") << QDateTime(QDate(2025, 3, 7), QTime(0, 0)) << 0;
        QTest::newRow("late on the 7th") << QDateTime(QDate(2025, 3, 7), QTime(23, 59, 59)) << 0;
        QTest::newRow("midnight ending the 7th") << QDateTime(QDate(2025, 3, 8), QTime(0, 0)) << 1;
        QTest::newRow("ten days on") << QDateTime(QDate(2025, 3, 17), QTime(12, 0)) << 10;
    }
    void daysOverdueAroundTheDueDay() {
        QFETCH(QDateTime, now);
        QFETCH(int, days);
        const auto a = FeeAssignmentWithDetails::fromMap(lineRow());
        QCOMPARE(a.daysOverdueAt(now), days);
    }

    // The due day of a month: a day past the month's end falls on its last day.
    void dueDateOfAMonth_data() {
        // Only the year and month of the second column matter: 19 March with due day 7 gives 7
        // March. The day is clamped at both ends, so 31 in February 2025 gives the 28th and 0
        // gives the 1st.
        QTest::addColumn<int>("dueDay");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QDate>("due");
        QTest::newRow("7 of March") << 7 << QDate(2025, 3, 19) << QDate(2025, 3, 7);
        QTest::newRow("31 of February") << 31 << QDate(2025, 2, 1) << QDate(2025, 2, 28);
        QTest::newRow("29 of February, leap year") << 29 << QDate(2024, 2, 10) << QDate(2024, 2, 29);
        QTest::newRow("30 of February, leap year") << 30 << QDate(2024, 2, 10) << QDate(2024, 2, 29);
        QTest::newRow("31 of April") << 31 << QDate(2025, 4, 30) << QDate(2025, 4, 30);
        QTest::newRow("31 of December") << 31 << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        QTest::newRow("0 reads as the 1st") << 0 << QDate(2025, 5, 5) << QDate(2025, 5, 1);
    }
    void dueDateOfAMonth() {
        QFETCH(int, dueDay);
        QFETCH(QDate, month);
        QFETCH(QDate, due);
        auto s = BillingSettings::defaultFor("s1");
        // Set directly on the record, so dueDateFor itself has to cope with days such as 0 or 31.
        s.dueDay = dueDay;
        QCOMPARE(s.dueDateFor(month), due);
        // A line of that clamped due date is overdue from the next midnight.
        auto row = lineRow();
        // The local variable does not hide the namespace of the same name, since a name before ::
        // is looked up only among namespaces and types.
        row["fees"]["due_date"] = row::dayText(due).toStdString();
        const auto line = FeeAssignmentWithDetails::fromMap(row);
        // For due day 31 in February 2025 the line is due on the 28th: 18:00 that day gives 0, and
        // 1 March at 00:00 gives 1.
        QCOMPARE(line.daysOverdueAt(QDateTime(due, QTime(18, 0))), 0);
        QCOMPARE(line.daysOverdueAt(QDateTime(due.addDays(1), QTime(0, 0))), 1);
    }

    // Billing timestamps as the row reader reads them: the instant, in local time.
    void timestamps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: does not parse
        QTest::newRow("utc Z") << "2025-03-01T10:00:00Z" << QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
        // The offset is taken off to reach UTC: 10:00 at +02:00 is 08:00, and .123456 is cut to
        // 123 ms.
        QTest::newRow("offset, microseconds")
            << "2025-03-01T10:00:00.123456+02:00" << QDateTime(QDate(2025, 3, 1), QTime(8, 0, 0, 123), Qt::UTC);
        // A space may stand in for the T and the offset may be hours alone; 10:00 at -03 is 13:00
        // UTC.
        QTest::newRow("short offset") << "2025-03-01 10:00:00-03" << QDateTime(QDate(2025, 3, 1), QTime(13, 0), Qt::UTC);
        // Without an offset the text is local time, and .5 means 500 ms, not 5.
        QTest::newRow("local") << "2025-03-01T10:00:00.5" << QDateTime(QDate(2025, 3, 1), QTime(10, 0, 0, 500));
        QTest::newRow("garbage") << "soon" << QDateTime();
        QTest::newRow("bad month") << "2025-13-01T00:00:00" << QDateTime();
        // Offsets are range checked: neither 24 hours nor 60 minutes is carried over into a
        // shifted time.
        QTest::newRow("offset past a day") << "2025-03-01T10:00:00+24:00" << QDateTime();
        QTest::newRow("offset minutes past an hour") << "2025-03-01T10:00:00+02:60" << QDateTime();
    }
    void timestamps() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // The text goes in as paid_at while the other columns are valid, so a failure can only
        // come from the timestamp under test.
        const Json payment{{"id", "p1"}, {"fee_assignment_id", "a1"}, {"amount", 1}, {"paid_at", text.toStdString()},
                           {"created_at", "2025-03-05T12:00:00"}};
        if (!expected.isValid()) {
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, Payment::fromMap(payment));
            return;
        }
        const QDateTime paidAt = Payment::fromMap(payment).paidAt;
        QCOMPARE(paidAt, expected);
        // Checked separately because equal instants compare equal in any zone; without it a value
        // left in UTC would pass.
        QCOMPARE(paidAt.timeSpec(), Qt::LocalTime);
    }
};

// Needs no GUI application: the records and the QColor values are plain data.
QTEST_GUILESS_MAIN(TestBillingRecords)
#include "tst_billing_records.moc"
