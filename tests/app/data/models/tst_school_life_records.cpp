/*
 * Checks the reading of announcements, incidents and supply requests from JSON rows, the date and
 * time texts they rest on, and the row sent when a supply request is created. Each record has a
 * helper returning a complete, valid row; a test changes one key and expects either a parsed
 * record or RecordFormatError. Together the cases settle which keys may be missing or null and
 * which reject the whole row. Parsed times are compared as UTC instants, with the local zone or
 * offset checked apart.
 */
#include "data/models/announcement.h"
#include "data/models/incident.h"
#include "data/models/row_reader.h"
#include "data/models/supply_request.h"

#include <QTest>

using namespace kestrin;

namespace {
// sent_at and created_at are the same instant written two ways: 08:00+02:00 is 06:00Z. There is no
// photo_keys, so the photo tests can add it or leave it out.
Json announcementRow() {
    return Json::parse(R"({"id":"a1","school_id":"s1","class_id":null,"title":"Picnic","body":"Bring hats",
        "is_urgent":null,"scheduled_at":null,"sent_at":"2025-03-04T08:00:00+02:00","created_by":"u1",
        "created_at":"2025-03-04T06:00:00Z"})");
}
// occurred_at carries no offset, unlike the times in the other two rows. The child's name comes
// embedded under children.
Json incidentRow() {
    return Json::parse(R"({"id":"i1","child_id":"c1","school_id":"s1","class_id":null,"severity":"minor",
        "occurred_at":"2025-03-04T10:15:00.000","description":"Fell","body_location":null,"action_taken":"Ice",
        "first_aid_given":true,"witnessed_by":null,"reported_by":"u1","parent_notified_at":null,
        "parent_acknowledged_at":null,"children":{"first_name":"Amy","last_name":"Smith"}})");
}
Json supplyRow() {
    return Json::parse(R"({"id":"r1","school_id":"s1","child_id":"c1","requested_by":"u1","item":"other",
        "custom_item":"Hat","notes":null,"is_fulfilled":null,"created_at":"2025-03-04T10:15:00+02:00"})");
}
} // namespace

class TestSchoolLifeRecords : public QObject {
    Q_OBJECT

private slots:
    void dateTimeTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc"); // invalid: must not parse
        // The four valid texts all name this instant: 10:00 at +02:00, 06:00 at -02 and 09:30 at
        // +0130 each come to 08:00 UTC. The microseconds .123456 are cut to .123.
        const QDateTime t(QDate(2025, 3, 4), QTime(8, 0, 1, 123), Qt::UTC);
        QTest::newRow("Z with ms") << "2025-03-04T08:00:01.123Z" << t;
        QTest::newRow("offset with microseconds") << "2025-03-04T10:00:01.123456+02:00" << t;
        QTest::newRow("short offset, blank") << "2025-03-04 06:00:01.123-02" << t;
        QTest::newRow("compact offset") << "2025-03-04T09:30:01.123+0130" << t;
        QTest::newRow("garbage") << "yesterday" << QDateTime();
        // Well formed but out of range: month 13 must give an invalid time, not roll over into the
        // next year.
        QTest::newRow("bad month") << "2025-13-04T08:00:00Z" << QDateTime();
    }
    void dateTimeTexts() {
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        const QDateTime parsed = row::parseDateTime(text);
        // Validity is compared first; for a text that must not parse there is nothing further to
        // check.
        QCOMPARE(parsed.isValid(), utc.isValid());
        if (utc.isValid()) {
            QCOMPARE(parsed.toUTC(), utc);
            QCOMPARE(parsed.timeSpec(), Qt::LocalTime);
        }
    }

    void timestampsSent() {
        const QDateTime local(QDate(2025, 5, 5), QTime(7, 3, 9, 45));
        // The expected +02:00 is the machine's own offset, so this holds only where local time is
        // two hours ahead of UTC on that date. Milliseconds are padded to three digits: 45 becomes
        // .045.
        QCOMPARE(row::localTimestamp(local), QStringLiteral("2025-05-05T07:03:09.045+02:00"));
        QCOMPARE(row::utcTimestamp(QDateTime(QDate(2025, 5, 5), QTime(7, 3, 9, 45), Qt::UTC)),
                 QStringLiteral("2025-05-05T07:03:09.045Z"));
        QCOMPARE(row::dayText(QDate(2025, 5, 5)), QStringLiteral("2025-05-05"));
        // A text without an offset is read as local time, not as UTC.
        const QDateTime noOffset = row::parseDateTime("2025-05-05T07:03:09.045");
        QCOMPARE(noOffset, local);
    }

    void announcementPhotoKeys_data() {
        QTest::addColumn<QString>("keys"); // JSON, "<absent>" to leave out
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("absent") << "<absent>" << QStringList{};
        QTest::newRow("null") << "null" << QStringList{};
        // A lone text is not taken as a list of one. Whatever is not an array gives no photos and
        // no error, unlike a malformed time, which rejects the row.
        QTest::newRow("text") << "\"p1\"" << QStringList{};
        QTest::newRow("object") << "{\"a\":1}" << QStringList{};
        QTest::newRow("empty array") << "[]" << QStringList{};
        QTest::newRow("two photos") << "[\"p1\",\"p2\"]" << QStringList{"p1", "p2"};
    }
    void announcementPhotoKeys() {
        QFETCH(QString, keys);
        QFETCH(QStringList, expected);
        Json r = announcementRow();
        // The marker is not valid JSON and must be caught before parsing.
        if (keys != QLatin1String("<absent>"))
            r["photo_keys"] = Json::parse(keys.toStdString());
        const auto a = Announcement::fromMap(r);
        QCOMPARE(a.photoKeys, expected);
        QCOMPARE(a.hasPhotos(), !expected.isEmpty());
    }

    void announcementFields() {
        const auto a = Announcement::fromMap(announcementRow());
        QVERIFY(!a.classId);
        QCOMPARE(a.isUrgent, false);
        QVERIFY(!a.createdByName);
        QCOMPARE(a.sentAt->toUTC(), QDateTime(QDate(2025, 3, 4), QTime(6, 0), Qt::UTC));
        QCOMPARE(a.createdAt.toUTC(), QDateTime(QDate(2025, 3, 4), QTime(6, 0), Qt::UTC));
        // Each round starts from a fresh row, so exactly one key is missing. With a shared row,
        // the first erased key would make all later rounds throw as well.
        for (const char *key : {"school_id", "created_by", "created_at", "title", "body"}) {
            Json r = announcementRow();
            r.erase(key);
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, Announcement::fromMap(r));
        }
        Json r = announcementRow();
        // Null is accepted here, as the unchanged row shows, but a text that is no time is an
        // error and is not treated as unset.
        r["scheduled_at"] = "soon";
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, Announcement::fromMap(r));
    }

    void incidentShape_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON, "<absent>" to remove
        QTest::addColumn<bool>("accepted");
        // Writes back the id the row already has, so this is the unchanged row and the baseline
        // for the others.
        QTest::newRow("as answered") << "id" << "\"i1\"" << true;
        QTest::newRow("without the embedded child") << "children" << "<absent>" << true;
        QTest::newRow("null severity") << "severity" << "null" << true;
        QTest::newRow("null first aid") << "first_aid_given" << "null" << true;
        QTest::newRow("missing reporter") << "reported_by" << "<absent>" << false;
        QTest::newRow("bad time") << "occurred_at" << "\"noon\"" << false;
        QTest::newRow("first aid as text") << "first_aid_given" << "\"yes\"" << false;
        // The embedded child may be missing, but when present it must be an object; even an empty
        // list is refused.
        QTest::newRow("child as list") << "children" << "[]" << false;
        QTest::newRow("bad notified time") << "parent_notified_at" << "\"later\"" << false;
    }
    // Values are JSON text, which is why strings in the table carry their own quotes. Accepted
    // rows leave the id as "i1", so comparing it shows that parsing went through.
    void incidentShape() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        Json r = incidentRow();
        if (value == QLatin1String("<absent>"))
            r.erase(key.toStdString());
        else
            r[key.toStdString()] = Json::parse(value.toStdString());
        if (accepted)
            QCOMPARE(Incident::fromMap(r).id, QStringLiteral("i1"));
        else
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, Incident::fromMap(r));
    }

    void supplyItems_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("item");
        QTest::newRow("nappies") << "nappies" << int(SupplyItem::Nappies);
        QTest::newRow("spare clothes") << "spare_clothes" << int(SupplyItem::SpareClothes);
        QTest::newRow("sunscreen") << "sunscreen" << int(SupplyItem::Sunscreen);
        QTest::newRow("wet wipes") << "wet_wipes" << int(SupplyItem::WetWipes);
        QTest::newRow("bottles") << "bottles" << int(SupplyItem::Bottles);
        QTest::newRow("food") << "food" << int(SupplyItem::Food);
        QTest::newRow("other") << "other" << int(SupplyItem::Other);
        // An unknown item is not an error: it falls back to Nappies.
        QTest::newRow("unknown") << "baby food" << int(SupplyItem::Nappies);
    }
    void supplyItems() {
        QFETCH(QString, stored);
        QFETCH(int, item);
        QCOMPARE(int(supplyItemFromString(stored)), item);
        // Known items must survive the way there and back. The unknown one can't, because it
        // became Nappies and would be written as "nappies".
        if (stored != QLatin1String("baby food"))
            QCOMPARE(supplyItemValue(SupplyItem(item)), stored);
    }

    void supplyRequestParsing() {
        const auto s = SupplyRequest::fromMap(supplyRow());
        QCOMPARE(s.item, SupplyItem::Other);
        QCOMPARE(s.customItem, std::optional<QString>("Hat"));
        QVERIFY(!s.notes);
        // Same instant, offset kept.
        QCOMPARE(s.createdAt.toUTC(), QDateTime(QDate(2025, 3, 4), QTime(8, 15), Qt::UTC));
        // 7200 seconds is the +02:00 of the row.
        QCOMPARE(s.createdAt.offsetFromUtc(), 7200);
        for (const char *key : {"id", "school_id", "child_id", "item", "created_at"}) {
            Json r = supplyRow();
            r.erase(key);
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, SupplyRequest::fromMap(r));
        }
        Json r = supplyRow();
        // Null passes, as the row above shows, but text is not read as a boolean.
        r["is_fulfilled"] = "no";
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, SupplyRequest::fromMap(r));
        // Starts again from a valid row; otherwise the bad is_fulfilled would still be there and
        // could cause the throw by itself.
        r = supplyRow();
        // A valid date at the start is not enough: the text must parse as a whole.
        r["created_at"] = "2025-03-04 at ten";
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, SupplyRequest::fromMap(r));
    }

    void supplyInsertMap() {
        // Comparing the dumped text checks key order too, and that unset values are sent as null
        // rather than left out. Texts are trimmed, so "  Hat " becomes "Hat" and the blank notes
        // become null.
        QCOMPARE(QString::fromStdString(
                     SupplyRequest::insertMap("s1", "c1", QString("u1"), SupplyItem::Other, "  Hat ", "  ").dump()),
                 QStringLiteral(R"({"school_id":"s1","child_id":"c1","requested_by":"u1","item":"other",)"
                                R"("custom_item":"Hat","notes":null})"));
        // A custom item goes with Other only: for WetWipes the "Hat" is dropped and null is sent.
        // A missing requester is sent as null too.
        QCOMPARE(QString::fromStdString(
                     SupplyRequest::insertMap("s1", "c1", std::nullopt, SupplyItem::WetWipes, "Hat", " soon ").dump()),
                 QStringLiteral(R"({"school_id":"s1","child_id":"c1","requested_by":null,"item":"wet_wipes",)"
                                R"("custom_item":null,"notes":"soon"})"));
        // Even for Other, a custom item of nothing but blanks becomes null, not an empty text.
        QVERIFY(SupplyRequest::insertMap("s1", "c1", std::nullopt, SupplyItem::Other, "   ", "")["custom_item"].is_null());
    }
};

QTEST_GUILESS_MAIN(TestSchoolLifeRecords)
#include "tst_school_life_records.moc"
