// The audit log's decisions as tables: the literal text form of stored
// values (order, 1 against 1.0), the summary of a record, a field's form
// and its cut, the fields an update changed, the detail sheet's sections
// and cuts, the action styling; then the screen's list against the
// stand-in, filled by the stand-in's own writes, online and offline.
#include "../auth/auth_fixture.h"

#include "features/admin/audit_log_decisions.h"
#include "features/admin/audit_log_view_model.h"
#include "features/auth/auth_providers.h"
#include "test_waits.h"


#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin::auditlog;
using namespace ::testing;

namespace {

// A null pointer gives no record at all, which is a different thing from the text "null": that
// would parse to a JSON null value inside the optional.
std::optional<Json> maybe(const char *text) {
    if (!text)
        return std::nullopt;
    return Json::parse(text);
}

// Rows come back in model order, so entry n of one column belongs to the same row as entry n of
// another. The role is found by name; a name the model does not have makes key() return 0, which
// is Qt::DisplayRole, so a misspelt role reads other data instead of failing here.
QStringList columnOf(const QAbstractItemModel *m, const char *role) {
    QStringList out;
    const int r = m->roleNames().key(role);
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->index(i, 0).data(r).toString();
    return out;
}

// Flattens each change to "field|old|new", so a single QCOMPARE checks the fields, both values and
// their order, and a failure prints the differing line.
QStringList changeLines(const QList<FieldChange> &changes) {
    QStringList out;
    for (const FieldChange &c : changes)
        out << c.field + "|" + c.oldValue + "|" + c.newValue;
    return out;
}

} // namespace

// Qt Test pairs a table with its test by the _data suffix, so tiles_data() feeds tiles() although
// other tests stand between them. The class has no members: what a test needs, such as a signed-in
// fixture, it builds itself, and no test relies on an earlier one.
class TestAuditLog : public QObject {
    Q_OBJECT

private slots:
    // Text comes out without quotes, also inside lists and objects, and a number shows whether it
    // was stored as an integer or as a double.
    void valueTextForm_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("text unchanged") << R"("  Hello ")" << "  Hello ";
        QTest::newRow("empty text") << R"("")" << "";
        QTest::newRow("true") << "true" << "true";
        QTest::newRow("false") << "false" << "false";
        QTest::newRow("null") << "null" << "null";
        QTest::newRow("whole number") << "1" << "1";
        // The parser keeps "1" as an integer and "1.0" as a double, and the text must keep them
        // apart: an update from one to the other is listed as a change in changes_data().
        QTest::newRow("whole number sent with a point keeps .0") << "1.0" << "1.0";
        QTest::newRow("1.50 is 1.5") << "1.50" << "1.5";
        QTest::newRow("negative") << "-12.25" << "-12.25";
        QTest::newRow("shortest form") << "0.1" << "0.1";
        QTest::newRow("no float noise") << "1300.3" << "1300.3";
        // A number written with an exponent parses as a double even when it is whole, hence the
        // ".0" after 100.
        QTest::newRow("exponent written whole") << "1e2" << "100.0";
        // This row and the next sit on either side of the switch to an exponent: 1e20 is still
        // written out in digits, 1e21 is not.
        QTest::newRow("large whole double") << "1e20" << "100000000000000000000.0";
        QTest::newRow("exponent from 1e21") << "1e21" << "1e+21";
        // The lower switch: 0.000001 is still written as a decimal, while 1.5e-7 in the next row
        // keeps its exponent.
        QTest::newRow("small") << "0.000001" << "0.000001";
        QTest::newRow("smaller takes an exponent") << "1.5e-7" << "1.5e-7";
        // This is 2^53 + 1, which a double cannot hold; an integer passed through a double on its
        // way to text would end in 992.
        QTest::newRow("big integer") << "9007199254740993" << "9007199254740993";
        QTest::newRow("negative integer") << "-42" << "-42";
        // The keys are deliberately not alphabetical, at both levels, so a JSON type or a text
        // form that sorts keys fails here.
        QTest::newRow("object in stored order")
            << R"({"z": 1, "a": 2.0, "m": {"b": null, "a": [true, "x"]}})" << "{z: 1, a: 2.0, m: {b: null, a: [true, x]}}";
        QTest::newRow("empty object and list") << R"({"a": {}, "b": []})" << "{a: {}, b: []}";
        QTest::newRow("list") << R"([1, 1.0, "two", null])" << "[1, 1.0, two, null]";
    }
    void valueTextForm() {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(valueText(Json::parse(json.toStdString())), text);
    }

    // A text of up to max characters stays whole. A longer one keeps max - 3 characters and gets
    // the single character "…": 41 characters with a max of 40 become 37 + 1 = 38. The pairs of
    // rows stand on both sides of the limits 40, 50 and 100.
    void cuts_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("kept"); // characters kept before "…", -1 whole
        QTest::newRow("40 of 40 whole") << 40 << 40 << -1;
        QTest::newRow("41 of 40: 37 and …") << 41 << 40 << 37;
        QTest::newRow("50 of 50 whole") << 50 << 50 << -1;
        QTest::newRow("51 of 50: 47 and …") << 51 << 50 << 47;
        QTest::newRow("100 of 100 whole") << 100 << 100 << -1;
        QTest::newRow("101 of 100: 97 and …") << 101 << 100 << 97;
        QTest::newRow("empty") << 0 << 40 << -1;
    }
    void cuts() {
        QFETCH(int, length);
        QFETCH(int, max);
        QFETCH(int, kept);
        QString text;
        // The letters run through the alphabet, so the comparison shows that the start of the text
        // is kept; a text of one repeated letter could not tell the start from the end.
        for (int i = 0; i < length; ++i)
            text += QChar('a' + i % 26);
        QCOMPARE(cutText(text, max), kept < 0 ? text : text.left(kept) + "…");
    }

    // A summary field is label, colon, blank and value. Unlike valueText(), it turns a boolean
    // into Yes or No, trims the text and cuts it at 40 characters.
    void formatFields_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("label has blanks") << "due_date" << R"("2025-03-01")" << "due date: 2025-03-01";
        QTest::newRow("true is Yes") << "is_active" << "true" << "is active: Yes";
        QTest::newRow("false is No") << "is_used" << "false" << "is used: No";
        QTest::newRow("number keeps its form") << "amount" << "450.0" << "amount: 450.0";
        // In the raw string, \n is a JSON escape that the parser turns into a real line break, so
        // the row covers the trimming of line breaks as well as blanks.
        QTest::newRow("trimmed") << "name" << R"("  Owls \n")" << "name: Owls";
        // The limit counts the value alone: with its label this line is longer than 40 characters
        // and still whole.
        QTest::newRow("40 characters whole") << "description" << QString("\"%1\"").arg(QString(40, 'x'))
                                             << "description: " + QString(40, 'x');
        QTest::newRow("41 characters cut to 37 and …") << "description" << QString("\"%1\"").arg(QString(41, 'x'))
                                                       << "description: " + QString(37, 'x') + "…";
        // The text is 44 characters with its blanks and 40 without. Cutting before trimming would
        // shorten it, so the order of the two steps matters.
        QTest::newRow("cut after trimming") << "description" << QString("\"  %1  \"").arg(QString(40, 'x'))
                                            << "description: " + QString(40, 'x');
        QTest::newRow("empty text: label alone") << "notes" << R"("")" << "notes: ";
        // Yes and No apply to a boolean that is itself the field's value; one nested in an object
        // keeps the form true or false.
        QTest::newRow("object") << "settings" << R"({"billing": true})" << "settings: {billing: true}";
    }
    void formatFields() {
        QFETCH(QString, key);
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(formatField(key, Json::parse(json.toStdString())), text);
    }

    // An empty string in a data column stands for no record, "{}" for a record without fields.
    // Certain keys have priority, and the record's other fields serve as a fallback when no
    // priority key has a value to show.
    void summaries_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("newData");
        QTest::addColumn<QString>("oldData");
        QTest::addColumn<QString>("summary");
        // Once a priority key is found, the summary is not filled up from the rest: there is room
        // for a third field, yet date_of_birth and gender stay out.
        QTest::newRow("child insert: first and last name")
            << "INSERT" << R"({"id": "c1", "school_id": "s", "date_of_birth": "2022-01-01", "first_name": "Zara", "last_name": "Naidoo", "gender": "f"})"
            << "" << "first name: Zara · last name: Naidoo";
        // All four keys have priority and the record holds them in reverse, so the result shows
        // that the priority list sets the order, and is_active drops out as the fourth.
        QTest::newRow("priority order, three at most")
            << "UPDATE" << R"({"is_active": true, "role": "admin", "email": "a@b.test", "full_name": "Ada"})" << "{}"
            << "full name: Ada · email: a@b.test · role: admin";
        // Both records are given, with different names, so the row shows which of them is read.
        QTest::newRow("delete summarises the old record")
            << "DELETE" << R"({"name": "New"})" << R"({"name": "Old"})" << "name: Old";
        QTest::newRow("delete without old record") << "DELETE" << R"({"name": "New"})" << "" << "";
        QTest::newRow("other actions summarise the new record")
            << "TRUNCATE" << R"({"name": "New"})" << R"({"name": "Old"})" << "name: New";
        QTest::newRow("fallback in the record's order, bookkeeping left out")
            << "INSERT" << R"({"id": "f1", "school_id": "s", "amount": 450.0, "due_date": "2025-03-01"})" << ""
            << "amount: 450.0 · due date: 2025-03-01";
        // Going through the record: a is null, b counts, daily_log_id is bookkeeping, c and d
        // count, and e comes after the third. Skipped fields do not use up one of the three
        // places.
        QTest::newRow("fallback stops at three, skips nulls")
            << "INSERT" << R"({"a": null, "b": 1, "daily_log_id": "d", "c": 2, "d": false, "e": 4})" << ""
            << "b: 1 · c: 2 · d: No";
        QTest::newRow("priority key with empty text skipped")
            << "INSERT" << R"({"name": "", "title": "Fair"})" << "" << "title: Fair";
        // The two blanks after "name:" are the one that ends the label and the one that begins the
        // separator " · ". Empty text is passed over among the priority keys but shown by the
        // fallback.
        QTest::newRow("only empty priority keys: fallback, empty text shown")
            << "INSERT" << R"({"name": "", "notes": ""})" << "" << "name:  · notes: ";
        QTest::newRow("priority key null skipped")
            << "UPDATE" << R"({"name": null, "capacity": 20})" << "" << "capacity: 20";
        QTest::newRow("no record") << "INSERT" << "" << "" << "";
        QTest::newRow("empty record") << "INSERT" << "{}" << "" << "";
        QTest::newRow("only bookkeeping keys") << "INSERT" << R"({"id": "x", "created_at": "t"})" << "" << "";
    }
    void summaries() {
        QFETCH(QString, action);
        QFETCH(QString, newData);
        QFETCH(QString, oldData);
        QFETCH(QString, summary);
        // Keeps "no record" apart from the empty record "{}". The optional is spelled out so that
        // both branches of the conditional have one type.
        auto data = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<Json>(Json::parse(s.toStdString())); };
        QCOMPARE(changeSummary(action, data(newData), data(oldData)), summary);
    }

    // Each expected line is "field|old|new" as changeLines() writes it, with "—" for a value that
    // is null or missing.
    void changes_data() {
        QTest::addColumn<QString>("oldData");
        QTest::addColumn<QString>("newData");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("only updated_at changed") << R"({"id": "1", "name": "A", "updated_at": "t1"})"
                                                 << R"({"id": "1", "name": "A", "updated_at": "t2"})" << QStringList{};
        // The old record has b first and the new one a, so the expected order can come from the
        // new record alone.
        QTest::newRow("in the new record's order")
            << R"({"b": "x", "a": 1})" << R"({"a": 2, "b": "y"})" << QStringList{"a|1|2", "b|x|y"};
        QTest::newRow("null to value: old —") << R"({"notes": null})" << R"({"notes": "Hi"})" << QStringList{"notes|—|Hi"};
        QTest::newRow("value to null: new —") << R"({"notes": "Hi"})" << R"({"notes": null})" << QStringList{"notes|Hi|—"};
        QTest::newRow("missing old key to a value") << R"({})" << R"({"phone": "082"})" << QStringList{"phone|—|082"};
        // A missing key and a null count as the same value, so nothing changed; the row before has
        // a real value on the new side and is listed.
        QTest::newRow("new key with null is no change") << R"({})" << R"({"phone": null})" << QStringList{};
        QTest::newRow("keys only in old are never listed") << R"({"gone": 1})" << R"({})" << QStringList{};
        // nlohmann's == calls 1 and 1.0 equal, so comparing the parsed values with it would lose
        // this change; the text forms "1" and "1.0" differ.
        QTest::newRow("1 against 1.0 is a change") << R"({"amount": 1})" << R"({"amount": 1.0})" << QStringList{"amount|1|1.0"};
        QTest::newRow("nested order counts")
            << R"({"settings": {"a": 1, "b": 2}})" << R"({"settings": {"b": 2, "a": 1}})"
            << QStringList{"settings|{a: 1, b: 2}|{b: 2, a: 1}"};
        // This key counts as a field when records are compared, but the sheet for an insert leaves
        // it out (see the insert row in detailSections_data()). The two sets of skipped keys
        // therefore differ and cannot simply be merged.
        QTest::newRow("announcement_id is compared")
            << R"({"announcement_id": "a1"})" << R"({"announcement_id": "a2"})" << QStringList{"announcement id|a1|a2"};
        QTest::newRow("bookkeeping keys are not")
            << R"({"school_id": "s1", "child_id": "c1", "class_id": "k1", "user_id": "u1"})"
            << R"({"school_id": "s2", "child_id": "c2", "class_id": "k2", "user_id": "u2"})" << QStringList{};
        // Changes use the stored form true and false, where a summary would say Yes and No.
        QTest::newRow("boolean") << R"({"is_active": true})" << R"({"is_active": false})"
                                 << QStringList{"is active|true|false"};
    }
    void changes() {
        QFETCH(QString, oldData);
        QFETCH(QString, newData);
        QFETCH(QStringList, changes);
        QCOMPARE(changeLines(computeChanges(Json::parse(oldData.toStdString()), Json::parse(newData.toStdString()))), changes);
    }
    // With either record absent there is nothing to compare, and the result is an empty list, not
    // every field of the record that is there. An update without its old record then shows as
    // having no differences.
    void changesNeedBothRecords() {
        QCOMPARE(computeChanges(std::nullopt, maybe(R"({"a": 1})")).size(), 0);
        QCOMPARE(computeChanges(maybe(R"({"a": 1})"), std::nullopt).size(), 0);
    }

    // The row's fallbacks, the tile and the sheet's sections.
    void detailSections_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("lines");
        // The two values stand on both sides of the limit: 50 characters stay whole, 51 become 47
        // and "…". The old and the new value are cut separately.
        QTest::newRow("update lists what changed, cut at 50")
            << QString(R"({"id": "1", "action": "UPDATE", "old_data": {"notes": "%1"}, "new_data": {"notes": "%2"}})")
                   .arg(QString(50, 'a'), QString(51, 'b'))
            << int(DetailSection::Changes) << "What changed" << QStringList{"notes|" + QString(50, 'a') + "|" + QString(47, 'b') + "…"};
        QTest::newRow("update of updated_at only") << R"({"id": "1", "action": "UPDATE", "old_data": {"updated_at": "1"}, "new_data": {"updated_at": "2"}})"
                                                   << int(DetailSection::NoDifferences) << "" << QStringList{};
        QTest::newRow("update without old record") << R"({"id": "1", "action": "UPDATE", "new_data": {"a": 1}})"
                                                   << int(DetailSection::NoDifferences) << "" << QStringList{};
        QTest::newRow("old record that is not an object counts as none")
            << R"({"id": "1", "action": "UPDATE", "old_data": "text", "new_data": {"a": 1}})"
            << int(DetailSection::NoDifferences) << "" << QStringList{};
        // The limit for inserted and deleted data is 100, twice that for changes: the body of 101
        // characters keeps 97.
        QTest::newRow("insert lists new data, bookkeeping and nulls left out, cut at 100")
            << QString(R"({"id": "1", "action": "INSERT", "new_data": {"id": "x", "announcement_id": "a", "title": "Fair", "notes": null, "amount": 1.0, "body": "%1"}})")
                   .arg(QString(101, 'c'))
            << int(DetailSection::Data) << "Inserted data"
            << QStringList{"title|Fair", "amount|1.0", "body|" + QString(97, 'c') + "…"};
        QTest::newRow("data value of 100 whole")
            << QString(R"({"id": "1", "action": "INSERT", "new_data": {"body": "%1"}})").arg(QString(100, 'c'))
            << int(DetailSection::Data) << "Inserted data" << QStringList{"body|" + QString(100, 'c')};
        QTest::newRow("delete lists old data")
            << R"({"id": "1", "action": "DELETE", "old_data": {"name": "Owls"}, "new_data": {"name": "x"}})"
            << int(DetailSection::Data) << "Deleted data" << QStringList{"name|Owls"};
        // Which record is read and which heading is shown are separate choices: an action other
        // than DELETE reads the new record, and one other than INSERT gets this heading.
        QTest::newRow("other action lists new data as deleted")
            << R"({"id": "1", "action": "MERGE", "old_data": {"name": "Owls"}, "new_data": {"name": "New"}})"
            << int(DetailSection::Data) << "Deleted data" << QStringList{"name|New"};
        QTest::newRow("insert without data shows nothing") << R"({"id": "1", "action": "INSERT"})"
                                                           << int(DetailSection::Nothing) << "" << QStringList{};
    }
    void detailSections() {
        QFETCH(QString, row);
        QFETCH(int, section);
        QFETCH(QString, heading);
        QFETCH(QStringList, lines);
        const AuditDetail d = auditDetail(auditEntry(Json::parse(row.toStdString())));
        QCOMPARE(int(d.section), section);
        QCOMPARE(d.heading, heading);
        // Changes and data fields go into one list, so a section that also filled the other list
        // would show up as extra lines. A change has two bars, a field one.
        QStringList got = changeLines(d.changes);
        for (const DataField &f : d.fields)
            got << f.label + "|" + f.value;
        QCOMPARE(got, lines);
    }

    void offlineOrdering_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("newest first")
            << R"([{"id": "a", "created_at": "2025-03-01T08:00:00+00:00"}, {"id": "b", "created_at": "2025-03-02T08:00:00.5+00:00"},
                  {"id": "c", "created_at": "2025-03-01T09:00:00+00:00"}])" << QStringList{"b", "c", "a"};
        // 10:30+02:00 is 08:30 UTC, earlier than 08:45 UTC. Sorting the timestamps as text would
        // put a first.
        QTest::newRow("offsets compared as times")
            << R"([{"id": "a", "created_at": "2025-03-01T10:30:00+02:00"}, {"id": "b", "created_at": "2025-03-01T08:45:00+00:00"}])"
            << QStringList{"b", "a"};
        // x has a time that cannot be read and n has none; both go to the end in the order they
        // came. a and b share a time, so the sort has to be stable.
        QTest::newRow("same time keeps its order, unreadable last")
            << R"([{"id": "x", "created_at": "soon"}, {"id": "a", "created_at": "2025-03-01T08:00:00+00:00"}, {"id": "n"},
                  {"id": "b", "created_at": "2025-03-01T08:00:00+00:00"}])" << QStringList{"a", "b", "x", "n"};
        QTest::newRow("empty") << "[]" << QStringList{};
    }
    void offlineOrdering() {
        QFETCH(QString, rows);
        QFETCH(QStringList, ids);
        const Json all = Json::parse(rows.toStdString());
        QStringList got;
        // The record is const, and reading a missing key that way is undefined in nlohmann, so
        // each row of the table needs an id, also those without a time.
        for (const Json &r : offlineOrder(QList<Json>(all.begin(), all.end())))
            got << QString::fromStdString(r["id"].get<std::string>());
        QCOMPARE(got, ids);
    }

    void tiles_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("actionText");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("time");
        // The stored time is in UTC and the tile shows it two hours later: 09:15 becomes 11:15,
        // without seconds. In the delete row the same shift carries 23:30 on 31 December into the
        // next year.
        QTest::newRow("insert") << R"({"id": "1", "action": "INSERT", "table_name": "fee_assignments", "user_email": "a@b.test", "created_at": "2025-03-04T09:15:00.123456+00:00"})"
                                << "INSERT" << "add_circle" << QColor(0xFFB8E0C8u) << "fee assignments" << "a@b.test"
                                << "4 Mar 2025, 11:15";
        QTest::newRow("delete") << R"({"id": "1", "action": "DELETE", "table_name": "children", "created_at": "2025-12-31T23:30:00+00:00"})"
                                << "DELETE" << "remove_circle" << QColor(0xFFE79A9Au) << "children" << "system"
                                << "1 Jan 2026, 01:30";
        QTest::newRow("update") << R"({"id": "1", "action": "UPDATE"})" << "UPDATE" << "edit" << QColor(0xFFF5C430u)
                                << "unknown" << "system" << "";
        QTest::newRow("other action shown as stored, amber pencil")
            << R"({"id": "1", "action": "update"})" << "update" << "edit" << QColor(0xFFF5C430u) << "unknown" << "system" << "";
        QTest::newRow("no action: empty badge") << R"({"id": "1", "user_email": null})" << "" << "edit" << QColor(0xFFF5C430u)
                                                << "unknown" << "system" << "";
        QTest::newRow("timestamp that does not read is shown as stored")
            << R"({"id": "1", "created_at": "yesterday"})" << "" << "edit" << QColor(0xFFF5C430u) << "unknown" << "system"
            << "yesterday";
    }
    // Over the stand-in: its own writes fill the log. The headmaster files an
    // incident and edits a child; the log shows both, newest first, with
    // readable summaries; the edit's sheet lists the changed field; offline
    // the cached rows come back in the same order.
    void logOfTheStandinsWrites() {
        AuthFixture f;
        // The sign-in comes before the writes because the log names the user who made them: the
        // newest row's actor is compared with this address below.
        await(f.container->notifier(kestrin::authNotifierProvider).signInWithEmail(kHeadmaster, f.server.demoPassword()));
        const QString school = QString::fromLatin1(kestrin::standin::StandinServer::kDemoSchoolId);
        Json incident = Json::object();
        incident["child_id"] = "5c4f2a10-0000-4000-8000-0000000000d4";
        incident["school_id"] = school.toStdString();
        incident["severity"] = "moderate";
        incident["occurred_at"] = "2025-03-04T09:15:00";
        incident["description"] = "Bumped his head on the slide.";
        incident["action_taken"] = "Ice pack.";
        incident["reported_by"] = kestrin::standin::StandinServer::kDemoHeadmasterId;
        auto insert = f.client->from("incidents");
        insert.insert(incident);
        // The report is awaited before the edit is sent, so the edit is the newer entry and is
        // expected in row 0, the incident in row 1.
        await(insert.execute());
        QTest::qWait(5); // the edit is stamped later than the report
        auto update = f.client->from("children");
        update.update(Json{{"medical_notes", "Asthma pump in the office"}}).eq("id", QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d4"));
        await(update.execute());

        kestrin::AuditLogViewModel vm;
        // The tester is attached while the model is still empty, so it also checks the signals the
        // model sends as the rows arrive. Its findings count as failures of this test.
        QAbstractItemModelTester tester(vm.entries(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        vm.attachTo(*f.container);
        // Not loading is not enough by itself, since the list might still be empty at that moment,
        // and the lines below index rows 0 and 1.
        KESTRIN_TRY_VERIFY(!vm.loading() && vm.entries()->rowCount() > 0);
        const QStringList tables = columnOf(vm.entries(), "tableLabel");
        const QStringList actions = columnOf(vm.entries(), "actionText");
        QCOMPARE(tables.mid(0, 2), (QStringList{"children", "incidents"}));
        QCOMPARE(actions.mid(0, 2), (QStringList{"UPDATE", "INSERT"}));
        // The summary describes the child's new record, not the edit: medical_notes, the field
        // that was changed, does not appear in it and is found in the detail sheet instead.
        QCOMPARE(columnOf(vm.entries(), "summary")[0], QStringLiteral("first name: Pieter · last name: van Wyk · is active: Yes"));
        // Severity was put into the record before the description, so this order comes from the
        // priority keys. Action_taken has no priority and stays out although a third place is
        // free.
        QCOMPARE(columnOf(vm.entries(), "summary")[1],
                 QStringLiteral("description: Bumped his head on the slide. · severity: moderate"));
        QCOMPARE(columnOf(vm.entries(), "actor")[0], kHeadmaster);
        // The demo's earlier rows follow, the one without an actor as "system".
        QVERIFY(columnOf(vm.entries(), "actor").contains("system"));

        // The spy has to exist before openEntry(), because the signal is expected to have been
        // sent by the time that call returns.
        QSignalSpy opened(&vm, &kestrin::AuditLogViewModel::detailRequested);
        vm.openEntry(columnOf(vm.entries(), "entryId")[0]);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(vm.detailSection(), QStringLiteral("changes"));
        QCOMPARE(vm.detailHeading(), QStringLiteral("What changed"));
        QCOMPARE(columnOf(vm.detailChanges(), "field"), QStringList{"medical notes"});
        QCOMPARE(columnOf(vm.detailChanges(), "newValue"), QStringList{"Asthma pump in the office"});
        // The same view model now shows the second entry, so its section and heading must replace
        // those of the update opened before.
        vm.openEntry(columnOf(vm.entries(), "entryId")[1]);
        QCOMPARE(vm.detailSection(), QStringLiteral("data"));
        QCOMPARE(vm.detailHeading(), QStringLiteral("Inserted data"));
        // On a QStringList, startsWith() compares the whole first element. Severity leads because
        // the child_id and school_id set before it are bookkeeping keys, which the sheet leaves
        // out.
        QVERIFY(columnOf(vm.detailFields(), "label").startsWith("severity"));

        // The wire: the newest 200 of the school.
        const auto reads = f.requests("/rest/v1/audit_log");
        // last() needs a list that is not empty, so this check must come before the three below.
        QVERIFY(!reads.isEmpty());
        QVERIFY(reads.last().query.contains("school_id=eq." + school));
        QVERIFY(reads.last().query.contains("order=created_at.desc"));
        QVERIFY(reads.last().query.contains("limit=200"));

        // Offline: the cached rows, in the order they were listed.
        const QStringList online = columnOf(vm.entries(), "entryId");
        // The backend is cut off before the provider is invalidated; the other way round, the new
        // read could still be answered online and the cache would go untested.
        f.server.setUnreachable(true);
        f.container->invalidate(kestrin::auditLogProvider(school));
        KESTRIN_TRY_VERIFY(!vm.loading());
        // Right after the invalidation, loading may still be false and the old rows still listed,
        // which would satisfy both checks at once. The pause gives the reload time to start and
        // replace them.
        QTest::qWait(50);
        KESTRIN_TRY_COMPARE(columnOf(vm.entries(), "entryId"), online);
        // Rows served from the cache count as a successful load, so no error may be shown with
        // them.
        QVERIFY(vm.error().isEmpty());
    }

    // Only administrators of the school read the log; a teacher gets none.
    void teachersReadNoAuditRows() {
        AuthFixture f;
        await(f.container->notifier(kestrin::authNotifierProvider).signInWithEmail(kTeacher, f.server.demoPassword()));
        kestrin::AuditLogViewModel vm;
        vm.attachTo(*f.container);
        // A list is also empty when no school is known yet. Waiting for hasSchool() ties the
        // emptiness checked next to the teacher's own read.
        KESTRIN_TRY_VERIFY(!vm.loading() && vm.hasSchool());
        QVERIFY(vm.empty());
    }

    void tiles() {
        QFETCH(QString, row);
        QFETCH(QString, actionText);
        QFETCH(QString, icon);
        QFETCH(QColor, colour);
        QFETCH(QString, table);
        QFETCH(QString, actor);
        QFETCH(QString, time);
        const AuditTile t = auditTile(auditEntry(Json::parse(row.toStdString())));
        QCOMPARE(t.actionText, actionText);
        QCOMPARE(t.icon, icon);
        QCOMPARE(t.colour, colour);
        QCOMPARE(t.tableLabel, table);
        QCOMPARE(t.actor, actor);
        QCOMPARE(t.time, time);
    }
};

// The tests wait on network replies and timers, so they need the application object this macro
// creates. The moc file is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestAuditLog)
#include "tst_audit_log.moc"
