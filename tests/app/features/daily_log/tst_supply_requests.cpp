// Supply requests: the sheet's texts as tables (labels, names, ages, the
// button and the message), and its view model over the stand-in signed in as
// the Butterflies' teacher: the outstanding requests read, one marked
// fulfilled, new ones sent one row per item, and failures that keep what the
// teacher had.
#include "../../core/sync/sync_fixture.h"

#include "features/daily_log/supply_request_decisions.h"
#include "features/daily_log/supply_request_view_model.h"
#include "providers/shared_preferences.h"
#include "support/clock.h"
#include "test_waits.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace kestrin;
using namespace kestrin::supply;
using namespace kestrin::testing;
using standin::Fault;

namespace {
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kTeacher = QString::fromLatin1(standin::StandinServer::kDemoTeacherId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1"); // nappies asked for a day ago
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");   // a sun hat, four hours ago

// The decoded query of a request, "key=value&...".
QString queryText(const standin::RecordedRequest &r) {
    QStringList parts;
    // The pairs keep the order they have in the URL, so a text compared with this result pins the
    // order of the parameters as well as their values.
    for (const auto &[k, v] : QUrlQuery(r.query).queryItems(QUrl::FullyDecoded))
        parts << k + "=" + v;
    return parts.join('&');
}

// The lookup goes backwards, from name to number. A name the model doesn't have gives 0, which is
// Qt::DisplayRole, so a misspelt role reads the wrong data instead of stopping the test.
int roleOf(const QAbstractItemModel *m, const char *name) { return m->roleNames().key(name); }
QVariant cell(const QAbstractItemModel *m, int row, const char *role) { return m->index(row, 0).data(roleOf(m, role)); }

struct SheetFixture {
    SyncFixture f;
    // Set to the real current time because the demo requests are dated relative to it: Amahle's
    // must read "1d ago" in the loading test, which a fixed calendar date would break.
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(QDateTime::currentDateTime());
    SupplyRequestViewModel vm;
    explicit SheetFixture(const QString &child, bool open = true) {
        std::shared_ptr<ReachabilityMonitor> monitor = f.monitor;
        f.container = std::make_unique<ProviderContainer>(std::vector<Override>{
            appDatabaseProvider.overrideWithValue(f.db),
            supabaseClientProvider.overrideWithValue(f.client.get()),
            reachabilityMonitorProvider.overrideWithValue(monitor),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        });
        // The child and school are set before attaching because attaching starts the read, and
        // that read filters by child.
        vm.setChildId(child);
        vm.setSchoolId(kSchool);
        // With open false the view model stays unattached and reads nothing, so a test can put a
        // fault in place before the first read, or look only at what needs no backend.
        if (open) {
            vm.attachTo(*f.container);
            KESTRIN_TRY_VERIFY(!vm.loading());
        }
    }
    QList<standin::RecordedRequest> requests(const QByteArray &method) {
        QList<standin::RecordedRequest> out;
        for (const auto &r : f.server.requests())
            if (r.path == QLatin1String("/rest/v1/supply_requests") && r.method == method)
                out << r;
        return out;
    }
};
} // namespace

class TestSupplyRequests : public QObject {
    Q_OBJECT

private slots:
    // Ages are whole units rounded down, and the rows sit at the edges: 3599 seconds is still 59m,
    // 86399 seconds still 23h, and 30 hours is 1d.
    void ages_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("age");
        QTest::newRow("just now") << qint64(20) << "0m ago";
        QTest::newRow("minutes") << qint64(59 * 60 + 59) << "59m ago";
        QTest::newRow("90 minutes") << qint64(90 * 60) << "1h ago";
        QTest::newRow("almost a day") << qint64(24 * 3600 - 1) << "23h ago";
        QTest::newRow("30 hours") << qint64(30 * 3600) << "1d ago";
        QTest::newRow("ten days") << qint64(10 * 86400 + 5) << "10d ago";
        // A negative age puts the creation time at 13:00 against a now of 10:00. It must be held
        // at zero, not shown as a negative number.
        QTest::newRow("a clock ahead of this one") << qint64(-3 * 3600) << "0m ago";
    }
    void ages() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, age);
        const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
        QCOMPARE(ageText(now.addSecs(-secondsAgo), now), age);
    }

    void sublineUsesEnglishDays() {
        const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
        QCOMPARE(requestSubline(now.addSecs(-90 * 60), now), QString("2 Mar · 1h ago"));
        // A creation time sent with another offset is shown on the local day
        // (28 Feb 05:00 at +14:00 is 27 Feb 15:00 UTC).
        const QDateTime farEast(QDate(2026, 2, 28), QTime(5, 0), Qt::OffsetFromUTC, 14 * 3600);
        // On a machine at UTC, 27 Feb 15:00 to 2 Mar 10:00 is 2 days and 19 hours, rounded down to
        // 2d. The day shown comes from the converted time, not from the 28 Feb that was sent.
        QCOMPARE(requestSubline(farEast, now), QString("27 Feb · 2d ago"));
    }

    void names_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("custom"); // "<none>"
        QTest::addColumn<QString>("name");
        QTest::newRow("nappies") << "nappies" << "<none>" << "Nappies";
        QTest::newRow("bottles") << "bottles" << "<none>" << "Bottles/sippy cup";
        QTest::newRow("other with its own name") << "other" << "Sun hat" << "Sun hat";
        QTest::newRow("other without") << "other" << "<none>" << "Other";
        QTest::newRow("own name of another item is not shown") << "food" << "Sun hat" << "Lunch/snacks";
        QTest::newRow("unknown item reads as nappies") << "blankets" << "<none>" << "Nappies";
    }
    // The item goes through supplyItemFromString first, so the "blankets" row checks the parser's
    // fallback as well as the name: the unknown text becomes the nappies item, which then reads
    // "Nappies".
    void names() {
        QFETCH(QString, item);
        QFETCH(QString, custom);
        QFETCH(QString, name);
        SupplyRequest r;
        r.item = supplyItemFromString(item);
        if (custom != "<none>")
            r.customItem = custom;
        QCOMPARE(displayName(r), name);
    }

    void buttonAndMessages_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("button");
        QTest::newRow("none") << 0 << "Send Request";
        QTest::newRow("one") << 1 << "Send Request";
        QTest::newRow("two") << 2 << "Send Requests";
        QTest::newRow("all") << 7 << "Send Requests";
    }
    void buttonAndMessages() {
        QFETCH(int, count);
        QFETCH(QString, button);
        QCOMPARE(sendButtonText(count), button);
        // The plural message is checked from two up. Counts of 0 and 1 check only the button,
        // which keeps the singular for both.
        if (count > 1)
            QCOMPARE(sentMessage(count), QString("%1 supply requests sent").arg(count));
        QCOMPARE(fulfilledMessage("Sun hat"), QString("Sun hat marked fulfilled"));
    }

    void itemsInChipOrder() {
        // The chips are there without attaching, so no read is needed. Comparing the whole list
        // also catches a chip added or missing, not only one out of place.
        SheetFixture s(kZara, false);
        const QAbstractItemModel *items = s.vm.items();
        QStringList values;
        for (int r = 0; r < items->rowCount(); ++r)
            values << cell(items, r, "value").toString();
        QCOMPARE(values, (QStringList{"nappies", "spare_clothes", "sunscreen", "wet_wipes", "bottles", "food", "other"}));
    }

    // The outstanding requests of the child, newest first, with their lines.
    void loadsTheOutstandingRequests() {
        SheetFixture s(kAmahle);
        // The tester turns a breach of the item model rules into a test failure. It is attached
        // after the load, so it checks the filled model.
        QAbstractItemModelTester tester(s.vm.pending(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(s.vm.pendingCount(), 1);
        const QAbstractItemModel *p = s.vm.pending();
        QCOMPARE(cell(p, 0, "name").toString(), QString("Nappies"));
        QCOMPARE(cell(p, 0, "notes").toString(), QString("Size 4, please."));
        // Only the end of the line is compared, since the day in front of it changes with the date
        // the test runs on.
        QVERIFY(cell(p, 0, "subline").toString().endsWith(" · 1d ago"));
        QCOMPARE(cell(p, 0, "icon").toString(), QString("baby_changing_station"));
        const auto reads = s.requests("GET");
        // Opening the sheet must cost one read. The query below shows that leaving out fulfilled
        // requests and sorting newest first are both asked of the backend.
        QCOMPARE(reads.size(), 1);
        QCOMPARE(queryText(reads.first()),
                 QString("select=*&child_id=eq.%1&is_fulfilled=eq.false&order=created_at.desc.nullslast").arg(kAmahle));
    }

    void failedLoadShowsNothing() {
        SheetFixture s(kAmahle, false);
        s.f.server.injectFault("GET", "/rest/v1/supply_requests", Fault{.status = 500, .body = R"({"message":"down"})"});
        // The spy is in place before attaching, so a message sent at any point of the load would
        // be counted.
        QSignalSpy messages(&s.vm, &ViewModel::message);
        s.vm.attachTo(*s.f.container);
        KESTRIN_TRY_VERIFY(!s.vm.loading());
        QCOMPARE(s.vm.pendingCount(), 0);
        // A failed load is silent and leaves the list empty, unlike a failed mark or send, which
        // each tell an error.
        QCOMPARE(messages.size(), 0);
    }

    void markFulfilled() {
        SheetFixture s(kZara);
        QCOMPARE(s.vm.pendingCount(), 1);
        const QString id = cell(s.vm.pending(), 0, "requestId").toString();
        QSignalSpy messages(&s.vm, &ViewModel::message);

        // Refused: the request stays and the error is told.
        s.f.server.injectFault("PATCH", "/rest/v1/supply_requests",
                               Fault{.status = 400, .body = R"({"message":"not allowed"})", .times = 1});
        s.vm.markFulfilled(id);
        // Checked before the event loop runs again, so the row must be flagged busy within the
        // call itself, not when the reply arrives.
        QCOMPARE(cell(s.vm.pending(), 0, "fulfilling").toBool(), true);
        KESTRIN_TRY_COMPARE(messages.size(), 1);
        QVERIFY(messages.last().first().toString().startsWith("Error: "));
        QCOMPARE(s.vm.pendingCount(), 1);
        QCOMPARE(cell(s.vm.pending(), 0, "fulfilling").toBool(), false);

        // The fault covered one PATCH, so this second try reaches the table. The spy keeps the
        // earlier error, which is why the success is message number 2.
        s.vm.markFulfilled(id);
        KESTRIN_TRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages.last().first().toString(), QString("Sun hat marked fulfilled"));
        QCOMPARE(s.vm.pendingCount(), 0);
        // The row is still in the backend with its flag set: fulfilling updates the request and
        // doesn't delete it, though it leaves the list.
        const auto row = s.f.backendRows("supply_requests", "id = ?", {id});
        QCOMPARE(row.first()["is_fulfilled"].get<bool>(), true);
        const auto patches = s.requests("PATCH");
        QCOMPARE(QUrlQuery(patches.last().query).queryItemValue("id"), "eq." + id);
        // The body holds the one changed column and nothing else; which row it applies to is said
        // only by the id in the query.
        QVERIFY(Json::parse(patches.last().body.toStdString()) == Json({{"is_fulfilled", true}}));
    }

    // Sunscreen, then Other "blanket", a note " low ": two rows in the order
    // chosen, each with exactly the sheet's keys.
    void sendsOneRowPerItem() {
        SheetFixture s(kZara);
        QSignalSpy sent(&s.vm, &SupplyRequestViewModel::sent);
        QVERIFY(!s.vm.canSend());
        s.vm.toggleItem("sunscreen");
        QCOMPARE(s.vm.sendText(), QString("Send Request"));
        s.vm.toggleItem("other");
        QVERIFY(s.vm.otherSelected());
        s.vm.setCustomItem("blanket");
        s.vm.toggleItem("other");
        s.vm.toggleItem("other"); // off and on again: the text stays, Other moves to the end
        s.vm.setNotes("  low ");
        QCOMPARE(s.vm.sendText(), QString("Send Requests"));
        s.vm.submit();
        QVERIFY(s.vm.submitting());
        // A selection alone isn't enough to send: two items are chosen here, yet sending is barred
        // while a submit is under way.
        QVERIFY(!s.vm.canSend());
        KESTRIN_TRY_COMPARE(sent.size(), 1);
        // Sent, the sheet closes: still busy, a second click sends nothing.
        QVERIFY(s.vm.submitting());
        s.vm.submit();
        QCOMPARE(sent.first().first().toString(), QString("2 supply requests sent"));
        const auto posts = s.requests("POST");
        // Both rows travel as one array in a single POST, not as one request for each item.
        QCOMPARE(posts.size(), 1);
        const Json body = Json::parse(posts.first().body.toStdString());
        const Json expected = Json::parse(QString(R"([
            {"school_id":"%1","child_id":"%2","requested_by":"%3","item":"sunscreen","custom_item":null,"notes":"low"},
            {"school_id":"%1","child_id":"%2","requested_by":"%3","item":"other","custom_item":"blanket","notes":"low"}])")
                                              .arg(kSchool, kZara, kTeacher).toStdString());
        // Key order doesn't count in this comparison but row order does. The note must arrive
        // trimmed in both rows, and the sunscreen row must carry custom_item as an explicit null,
        // not leave it out.
        QVERIFY2(body == expected, body.dump().c_str());
        // Zara's demo sun hat plus the two new rows.
        QCOMPARE(s.f.backendRows("supply_requests", "child_id = ? AND is_fulfilled = 0", {kZara}).size(), 3);
    }

    void otherWithoutItsNameReadsAsOther() {
        SheetFixture s(kAmahle);
        QSignalSpy sent(&s.vm, &SupplyRequestViewModel::sent);
        s.vm.toggleItem("other");
        s.vm.setCustomItem("   ");
        s.vm.submit();
        KESTRIN_TRY_COMPARE(sent.size(), 1);
        // A name of spaces only counts as no name, so null is stored and displayName falls back to
        // "Other" when the row is read again.
        QVERIFY(Json::parse(s.requests("POST").first().body.toStdString())[0]["custom_item"].is_null());
        // A fresh view model on the same container stands for opening the sheet again: what it
        // lists comes from its own read, not from what the first one held.
        SupplyRequestViewModel reopened;
        reopened.setChildId(kAmahle);
        reopened.setSchoolId(kSchool);
        reopened.attachTo(*s.f.container);
        KESTRIN_TRY_VERIFY(!reopened.loading());
        QCOMPARE(reopened.pendingCount(), 2);
        QStringList names;
        for (int r = 0; r < 2; ++r)
            names << cell(reopened.pending(), r, "name").toString();
        QVERIFY(names.contains("Other"));
    }

    void failedSendKeepsTheSelection() {
        SheetFixture s(kZara);
        QSignalSpy sent(&s.vm, &SupplyRequestViewModel::sent);
        QSignalSpy messages(&s.vm, &ViewModel::message);
        s.f.server.injectFault("POST", "/rest/v1/supply_requests",
                               Fault{.status = 403, .body = R"({"message":"row-level security"})", .times = 1});
        s.vm.toggleItem("nappies");
        s.vm.submit();
        KESTRIN_TRY_COMPARE(messages.size(), 1);
        QVERIFY(messages.first().first().toString().startsWith("Error: "));
        QCOMPARE(sent.size(), 0);
        // After a refusal the busy state ends, where after a successful send it stays on. Together
        // with the kept selection this lets the teacher send again without choosing anew.
        QVERIFY(!s.vm.submitting());
        QCOMPARE(s.vm.selection(), QList<SupplyItem>{SupplyItem::Nappies});
        QVERIFY(s.vm.canSend());
    }
};

// The tests drive view models and no window, so a core application is enough: it supplies the
// event loop that the waits and replies need.
QTEST_GUILESS_MAIN(TestSupplyRequests)
#include "tst_supply_requests.moc"
