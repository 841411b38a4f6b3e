// Times as instants, end to end over the stand-in: every kind of time the app
// sends is a known local wall time written through the real repository,
// online and queued offline; the backend must keep the right instant (it
// takes a text without an offset as UTC, so a lost offset shows here) and
// the app must show the wall time the user entered. Each case runs in
// Johannesburg and in Berlin on both days the clocks change there, where
// one day has two offsets.
#include "../../core/sync/sync_fixture.h"

#include "core/db/entity_cache_service.h"
#include "core/sync/queued_times.h"
#include "data/models/row_reader.h"
#include "data/repositories/announcements_repository.h"
#include "data/repositories/billing_repository.h"
#include "data/repositories/calendar_events_repository.h"
#include "data/repositories/daily_log_repository.h"
#include "data/repositories/dashboard_repository.h"
#include "data/repositories/incidents_repository.h"
#include "features/admin/incidents_register_decisions.h"
#include "features/admin/staff_management.h"
#include "features/admin/staff_repository.h"
#include "features/billing/billing_decisions.h"
#include "features/daily_log/child_log_sessions.h"
#include "features/incidents/incident_forms.h"
#include "support/date_format.h"
#include "time_zone_scope.h"

#include <QTest>
#include <algorithm>
#include <QUrl>

#include <ctime>

using namespace kestrin;
using namespace kestrin::testing;
using standin::StandinServer;

namespace {

const QString kSchool = QString::fromLatin1(StandinServer::kDemoSchoolId);
const QString kClass = QString::fromLatin1(StandinServer::kDemoClassId);
const QString kTeacher = QString::fromLatin1(StandinServer::kDemoTeacherId);
const QString kOwner = QString::fromLatin1(StandinServer::kDemoOwnerId);
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kZaraTuitionLine = QStringLiteral("5c4f2a10-0000-4000-8000-000000000403");
const QString kOwnerEmail = QStringLiteral("owner@demo.kestrin.test");


// The zone in force decides which instant this is, so a TimeZoneScope has to stand before the
// call. The hours used with it (00:30, 12:00, 23:30 and the like) keep clear of 02:00 to 03:00,
// the hour that is missing or comes twice in Berlin on the days of the change.
QDateTime wall(const QDate &day, int hour, int minute) { return QDateTime(day, QTime(hour, minute), Qt::LocalTime); }

// How the hosted backend keeps and answers a moment: in UTC, with "+00:00".
QString stored(const QDateTime &moment) {
    // For 00:30 in Berlin on 2026-03-29, still at +01:00, this gives "2026-03-28T23:30:00+00:00".
    // Milliseconds are dropped, so it only suits moments on a whole second.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+00:00");
}

// A null or a number gives an empty QString, so a column without text fails its comparison instead
// of throwing from get.
QString text(const Json &v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

// Converts first, so a moment held in UTC also reads as the wall time of the zone in force.
QString clock(const QDateTime &moment) { return moment.toLocalTime().toString(QStringLiteral("HH:mm")); }

// The zones and days every table runs in.
void addZones(bool withOffline) {
    // The order and types of the columns must match the values streamed into each row below and
    // the QFETCH lines of the tests that use the table.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("offline");
    const struct {
        const char *name;
        const char *zone;
        QDate day;
    } zones[] = {
        {"Johannesburg", "Africa/Johannesburg", QDate(2025, 12, 10)},
        {"Berlin, clocks go forward", "Europe/Berlin", QDate(2026, 3, 29)},
        {"Berlin, clocks go back", "Europe/Berlin", QDate(2026, 10, 25)},
    };
    // Three rows without the offline case, six with it. The zone is wrapped in a QByteArray
    // because QTest checks each streamed value against the type of its column.
    for (const auto &z : zones) {
        QTest::addRow("%s, online", z.name) << QByteArray(z.zone) << z.day << false;
        if (withOffline)
            QTest::addRow("%s, queued offline", z.name) << QByteArray(z.zone) << z.day << true;
    }
}

// Works on the fixture's own database, outbox and client, so it replays exactly what the
// repositories under test have queued there.
std::shared_ptr<SyncWorker> worker(SyncFixture &f) {
    return std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
}

// Replays what waits in the outbox once the backend answers again.
void syncQueued(SyncFixture &f) {
    // The backend has to be reachable before the drain starts, or the queued writes would have
    // nowhere to go. A failed check returns from this helper only: the calling test runs on with
    // the failure already recorded.
    f.server.setUnreachable(false);
    await(worker(f)->drain());
    QVERIFY2(f.operations().empty(), "every queued write reached the backend");
}

} // namespace

// Each slot with a _data twin runs once per row of that table. The tests open their TimeZoneScope
// before they build any moment or fixture, so everything made afterwards, and the fixture's
// teardown too, happens in the zone of the row.
class TestSentTimes : public QObject {
    Q_OBJECT

private slots:
    // The one text every sent time takes: local wall time and the offset of
    // that moment.
    void sentTextCarriesTheOffsetOfItsMoment_data() {
        // The expected texts are written out by hand rather than computed, so a wrong offset
        // cannot hide on both sides of a comparison.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("local"); // built in the zone
        QTest::addColumn<QString>("sent");
        // The 45 milliseconds check that the fraction is padded to three digits: ".045", not
        // ".45".
        QTest::newRow("Johannesburg") << QByteArray("Africa/Johannesburg")
                                      << QDateTime(QDate(2026, 12, 15), QTime(8, 30, 0, 45)) << "2026-12-15T08:30:00.045+02:00";
        // On this date Berlin goes from 02:00 straight to 03:00. The same day therefore starts at
        // +01:00 and ends at +02:00, and an offset taken once per day would get one of the two
        // rows wrong.
        QTest::newRow("Berlin, before the clocks go forward")
            << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 3, 29), QTime(0, 30)) << "2026-03-29T00:30:00.000+01:00";
        QTest::newRow("Berlin, after the clocks went forward")
            << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 3, 29), QTime(23, 30)) << "2026-03-29T23:30:00.000+02:00";
        // The reverse of the spring rows: +02:00 until 03:00 goes back to 02:00, +01:00 from then
        // on.
        QTest::newRow("Berlin, before the clocks go back")
            << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 10, 25), QTime(0, 30)) << "2026-10-25T00:30:00.000+02:00";
        QTest::newRow("Berlin, after the clocks went back")
            << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 10, 25), QTime(23, 30)) << "2026-10-25T23:30:00.000+01:00";
        // A negative offset, to catch a lost or fixed sign.
        QTest::newRow("west of Greenwich") << QByteArray("America/Sao_Paulo")
                                           << QDateTime(QDate(2026, 7, 1), QTime(21, 5)) << "2026-07-01T21:05:00.000-03:00";
        // The minutes of the offset are not zero here, so whole hours alone are not enough.
        QTest::newRow("half-hour zone") << QByteArray("Asia/Kolkata") << QDateTime(QDate(2026, 7, 1), QTime(9, 0))
                                        << "2026-07-01T09:00:00.000+05:30";
    }
    // The sent text is fixed in width: date, T, time and milliseconds take 23 characters, so
    // left(23) cuts off the offset and nothing else.
    void sentTextCarriesTheOffsetOfItsMoment() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, local);
        QFETCH(QString, sent);
        const test::TimeZoneScope in(zone);
        // The table was filled before this zone was in force, so only the date and time of day are
        // taken from it and the moment is built anew.
        const QDateTime moment(local.date(), local.time(), Qt::LocalTime);
        QCOMPARE(row::localTimestamp(moment), sent);
        // The same instant given in UTC is written the same way.
        QCOMPARE(row::localTimestamp(moment.toUTC()), sent);
        // Read back, it is the instant it names.
        QCOMPARE(row::parseDateTime(sent).toMSecsSinceEpoch(), moment.toMSecsSinceEpoch());
        // A wall time queued without an offset gets the same text.
        QCOMPARE(row::withLocalOffset(sent.left(23)), sent);
        // A text that already has its offset comes back unchanged, so passing it through twice
        // does no harm.
        QCOMPARE(row::withLocalOffset(sent), sent);
        // An invalid moment gives an empty text rather than some made-up time.
        QCOMPARE(row::localTimestamp(QDateTime()), QString());
    }

    // A text is rewritten only if it reads as a date with a time and has no offset. Anything else
    // must come back character for character.
    void onlyOffsetlessTimesAreGivenAnOffset_data() {
        QTest::addColumn<QString>("queued");
        QTest::addColumn<QString>("replayed");
        QTest::newRow("wall time") << "2026-12-15T08:30:00.000" << "2026-12-15T08:30:00.000+02:00";
        // Missing seconds and milliseconds are filled in with zeros, and in the next row the blank
        // becomes a T, so rewritten times share one form.
        QTest::newRow("without seconds") << "2026-12-15T08:30" << "2026-12-15T08:30:00.000+02:00";
        QTest::newRow("with a blank") << "2026-12-15 08:30:00" << "2026-12-15T08:30:00.000+02:00";
        // The instant is already certain, so it is not turned into local time: the Z stays a Z.
        QTest::newRow("already in UTC") << "2026-12-15T06:30:00Z" << "2026-12-15T06:30:00Z";
        QTest::newRow("with an offset") << "2026-12-15T06:30:00.000+00:00" << "2026-12-15T06:30:00.000+00:00";
        // A bare day has no time of day and must not become midnight with an offset, or a date
        // column would turn into an instant.
        QTest::newRow("a day") << "2026-12-15" << "2026-12-15";
        QTest::newRow("words") << "soon" << "soon";
        // Hour 25 does not parse, so the text is passed on as it stands instead of being replaced
        // by an empty or shifted time.
        QTest::newRow("no such hour") << "2026-12-15T25:00:00" << "2026-12-15T25:00:00";
    }
    void onlyOffsetlessTimesAreGivenAnOffset() {
        QFETCH(QString, queued);
        QFETCH(QString, replayed);
        const test::TimeZoneScope in("Africa/Johannesburg");
        QCOMPARE(row::withLocalOffset(queued), replayed);
        // In a payload only the time columns are touched.
        Json payload{{"entry_time", queued.toStdString()}, {"notes", queued.toStdString()}, {"amount_ml", 120}};
        // Changes the payload in place. The same text sits under entry_time and under notes: only
        // the first may change, even when the note happens to look like a wall time, and a number
        // must get through untouched.
        giveQueuedTimesAnOffset(payload);
        QCOMPARE(text(payload["entry_time"]), replayed);
        QCOMPARE(text(payload["notes"]), queued);
        QCOMPARE(payload["amount_ml"].get<int>(), 120);
    }

    // Arrival, nap, nappy change and milk feed of one child's day.
    void careLogTimes_data() { addZones(true); }
    // Writes four entries through one repository, checks the instants in the backend's rows, then
    // reads the day back and checks what the app would show. Offline, the same writes wait in the
    // outbox and are replayed before the first look at the backend.
    void careLogTimes() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(bool, offline);
        const test::TimeZoneScope in(zone);
        SyncFixture f;
        // 00:30 and 23:40 lie on either side of the clock change in Berlin, so one log holds times
        // with two different offsets. The nap also runs past midnight into the next date.
        const QDateTime arrival = wall(day, 0, 30);
        const QDateTime napStart = wall(day, 23, 40);
        const QDateTime napEnd = wall(day.addDays(1), 0, 40);
        const QDateTime nappy = wall(day, 23, 30);
        const QDateTime feed = wall(day, 12, 0);
        // markPresent is given no time, so the arrival comes from this clock. The other three
        // entries are given theirs as arguments.
        DailyLogRepository repo(f.client.get(), f.db, f.outbox(), &DailyLogRepository::newUuid,
                                [arrival] { return arrival; });
        if (offline)
            f.server.setUnreachable(true);
        // The log comes first because the entries below hang on its id, which must be usable even
        // while the write is only queued.
        const DailyLog log = await(repo.markPresent(kZara, kClass, day, ArrivalMood::happy, kSchool));
        // Mind the order of the arguments: the end of the nap stands before its start.
        const SleepEntry nap = await(repo.startSleepAtTime(kZara, log.id, std::nullopt, napEnd, napStart));
        const NappyEntry change = await(repo.addNappyEntry(kZara, log.id, nappy, NappyType::wet));
        const MilkEntry milk = await(repo.addMilkEntry(120, kZara, log.id, feed, MilkSource::formula));
        if (offline) {
            // One queued operation for each write: the arrival, the nap, the nappy change and the
            // feed.
            QCOMPARE(f.operations().size(), size_t(4));
            syncQueued(f);
        }

        // The backend keeps the instants.
        const auto logs = f.backendRows("daily_logs", "child_id = ? AND log_date = ?", {kZara, day.toString(Qt::ISODate)});
        // Also guards logs[0] below, since a failed QCOMPARE leaves the test.
        QCOMPARE(logs.size(), 1);
        QCOMPARE(text(logs[0]["arrival_time"]), stored(arrival));
        const auto naps = f.backendRows("sleep_entries", "id = ?", {nap.id});
        QCOMPARE(naps.size(), 1);
        QCOMPARE(text(naps[0]["sleep_start"]), stored(napStart));
        QCOMPARE(text(naps[0]["sleep_end"]), stored(napEnd));
        // With no such row, value(0) gives a null Json whose entry reads as empty text, so the
        // comparison fails instead of reading past the end of the list.
        QCOMPARE(text(f.backendRows("nappy_entries", "id = ?", {change.id}).value(0)["entry_time"]), stored(nappy));
        QCOMPARE(text(f.backendRows("milk_entries", "id = ?", {milk.id}).value(0)["entry_time"]), stored(feed));

        // Read back, the day shows the wall times entered.
        const QList<DailyLog> day_ = await(repo.getLogsForClass(kClass, day));
        // The list covers the whole class, so the log is picked out by child.
        const auto it = std::find_if(day_.begin(), day_.end(), [](const DailyLog &l) { return l.childId == kZara; });
        QVERIFY(it != day_.end());
        // The instant is compared first, then the clock text: a right instant can still be shown
        // in the wrong zone.
        QCOMPARE(it->arrivalTime->toMSecsSinceEpoch(), arrival.toMSecsSinceEpoch());
        QCOMPARE(clock(*it->arrivalTime), QStringLiteral("00:30"));
        // The nap that ends on the next date still belongs to the log of the day it began.
        QCOMPARE(it->sleepEntries.size(), 1);
        const carelog::SleepSession session = carelog::sleepSessionOf(it->sleepEntries[0], QStringLiteral("k"));
        QCOMPARE(carelog::formatClock(session.start), QStringLiteral("23:40"));
        QCOMPARE(carelog::formatClock(session.end), QStringLiteral("00:40"));
        QCOMPARE(it->sleepEntries[0].sleepStart.secsTo(*it->sleepEntries[0].sleepEnd), 3600); // an hour's nap
        QCOMPARE(it->nappyEntries.size(), 1);
        QCOMPARE(carelog::formatClock(carelog::nappySessionOf(it->nappyEntries[0], "k").time), QStringLiteral("23:30"));
        QCOMPARE(it->milkEntries.size(), 1);
        QCOMPARE(carelog::formatClock(carelog::milkSessionOf(it->milkEntries[0], "k").time), QStringLiteral("12:00"));
    }

    // A nap whose end is earlier on the clock than its start ends on the next day.
    void napPastMidnightEndsTheNextDay_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("startHour");
        QTest::addColumn<int>("startMinute");
        QTest::addColumn<int>("endHour");
        QTest::addColumn<int>("endMinute");
        // Minutes that really pass, not the difference between the two clock readings.
        QTest::addColumn<int>("minutes");
        const QDate sa(2026, 12, 15);
        QTest::newRow("through midnight") << QByteArray("Africa/Johannesburg") << sa << 23 << 40 << 0 << 40 << 60;
        QTest::newRow("an afternoon nap") << QByteArray("Africa/Johannesburg") << sa << 12 << 15 << 13 << 30 << 75;
        // Equal times mean a nap of no length, not one of 24 hours: only an end strictly earlier
        // than the start moves to the next day.
        QTest::newRow("ends as it starts") << QByteArray("Africa/Johannesburg") << sa << 13 << 0 << 13 << 0 << 0;
        // 12:00 is earlier than 13:05, so the end falls on the next day: 22 hours 55 minutes, or
        // 1375 minutes.
        QTest::newRow("picked the wrong way round") << QByteArray("Africa/Johannesburg") << sa << 13 << 5 << 12 << 0 << 1375;
        // The nap ends at 00:30 on the 29th, before the change at 02:00, so it lasts a plain hour.
        QTest::newRow("into the night the clocks go forward")
            << QByteArray("Europe/Berlin") << QDate(2026, 3, 28) << 23 << 30 << 0 << 30 << 60;
        // 01:30 at +02:00 is 23:30 UTC and 03:30 at +01:00 is 02:30 UTC: three hours pass though
        // the clock moves on by two.
        QTest::newRow("over the hour that comes twice")
            << QByteArray("Europe/Berlin") << QDate(2026, 10, 25) << 1 << 30 << 3 << 30 << 180;
    }
    void napPastMidnightEndsTheNextDay() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(int, startHour);
        QFETCH(int, startMinute);
        QFETCH(int, endHour);
        QFETCH(int, endMinute);
        QFETCH(int, minutes);
        const test::TimeZoneScope in(zone);
        const carelog::ClockTime start{startHour, startMinute}, end{endHour, endMinute};
        const QDateTime from = carelog::entryTimeOn(day, start);
        // The start is passed along with the end because the two together decide which date the
        // end falls on.
        const QDateTime to = carelog::sleepEndOn(day, start, end);
        QCOMPARE(from.secsTo(to), qint64(minutes) * 60);
        // Moving the end to another date or over a clock change must not alter the time the user
        // picked.
        QCOMPARE(carelog::clockOf(to), end);
    }

    // Incidents at 00:30 and 23:30 of the day, and just outside it: the
    // register and the dashboard count the two of the day, each shows the
    // time entered.
    void incidentsNearMidnight_data() { addZones(true); }
    void incidentsNearMidnight() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(bool, offline);
        const test::TimeZoneScope in(zone);
        SyncFixture f;
        // A fixed noon stands in for now in the repository, the dashboard and the register, so
        // "today" does not depend on when the test runs.
        const QDateTime noon = wall(day, 12, 0);
        auto cache = std::make_shared<EntityCacheService>(f.db);
        IncidentsRepository repo(*f.client, f.db, f.outbox(), cache, {}, [noon] { return noon; });
        // Only the middle two lie on the day. ids is filled in the same order, so ids[i] belongs
        // to times[i] in the checks below.
        const QList<QDateTime> times{wall(day.addDays(-1), 23, 30), wall(day, 0, 30), wall(day, 23, 30),
                                     wall(day.addDays(1), 0, 30)};
        if (offline)
            f.server.setUnreachable(true);
        QStringList ids;
        for (const QDateTime &at : times) {
            NewIncident n;
            n.childId = kAmahle;
            n.schoolId = kSchool;
            n.classId = kClass;
            n.severity = QStringLiteral("minor");
            n.occurredAt = at;
            n.description = QStringLiteral("Bumped a knee");
            n.actionTaken = QStringLiteral("Ice");
            n.reportedBy = kTeacher;
            ids << await(repo.createIncident(n)).id;
        }
        if (offline)
            syncQueued(f);
        for (int i = 0; i < times.size(); ++i)
            QCOMPARE(text(f.backendRows("incidents", "id = ?", {ids[i]}).value(0)["occurred_at"]), stored(times[i]));

        // The dashboard's figure of the day.
        DashboardRepository dashboard(*f.client, [noon] { return noon; });
        // The day is bounded by local midnights: in Berlin on 2026-03-29 it runs from 23:00 UTC
        // the evening before to 21:59:59 UTC, an hour short. The first and last incidents lie half
        // an hour or so outside it.
        QCOMPARE(await(dashboard.getTodayIncidentCount(kSchool, kClass)), 2);
        // Takes the latest request, so it must stay right behind the count. The query is decoded
        // first because the bounds are compared as plain text, plus signs and colons included.
        const QString bounds = QUrl::fromPercentEncoding(f.server.requests().last().query.toUtf8());
        QVERIFY2(bounds.contains(QStringLiteral("occurred_at=gte.") + row::localTimestamp(day.startOfDay())) &&
                     bounds.contains(QStringLiteral("occurred_at=lte.") + row::localTimestamp(wall(day, 23, 59).addSecs(59))),
                 qPrintable(bounds));

        // The register: today's two under today, the evening before under yesterday.
        QList<Json> rows = await(repo.getSchoolIncidentRows(kSchool));
        // Keeps only the four incidents made here, so others the school may have cannot disturb
        // the exact list below.
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Json &r) { return !ids.contains(text(r["id"])); }),
                   rows.end());
        QCOMPARE(rows.size(), 4);
        const incidentsregister::Register reg = incidentsregister::buildRegister(rows, std::nullopt, QString(), true, noon);
        // Flattens the register into texts, "H:" for a heading and "T:" for a tile's time, so one
        // comparison covers grouping, order and clock times.
        QStringList lines;
        for (const auto &item : reg.items)
            lines << (item.kind == incidentsregister::ItemKind::Tile
                          ? QStringLiteral("T:") + incidentsregister::incidentTile(reg.rows[item.row]).time
                          : QStringLiteral("H:") + item.text);
        // Today leads with its count, although the next day is later; the other days follow,
        // newest first, and so do the tiles within today. For 2025-12-10 the second heading reads
        // "THURSDAY, 11 DECEMBER".
        QCOMPARE(lines, (QStringList{QStringLiteral("H:TODAY (2)"), QStringLiteral("T:23:30"), QStringLiteral("T:00:30"),
                                     QStringLiteral("H:") + formatUs(day.addDays(1), QStringLiteral("EEEE, d MMMM")).toUpper(),
                                     QStringLiteral("T:00:30"), QStringLiteral("H:YESTERDAY"), QStringLiteral("T:23:30")}));

        // The child's history shows the day and time entered.
        const QList<Json> history = await(repo.getChildIncidentRows(kAmahle));
        // Rows are matched by id, so the order of the history does not matter. One side formats
        // the text the backend answered, the other the moment entered, and both must read the
        // same.
        for (int i = 0; i < times.size(); ++i) {
            const auto it = std::find_if(history.begin(), history.end(), [&](const Json &r) { return text(r["id"]) == ids[i]; });
            QVERIFY(it != history.end());
            QCOMPARE(historyTimeText(text((*it)["occurred_at"])), occurredAtText(times[i]));
        }
    }

    // A payment recorded just before midnight is kept as that instant and
    // shows the time it was recorded.
    void paymentTimes_data() { addZones(false); }
    void paymentTimes() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const test::TimeZoneScope in(zone);
        SyncFixture f;
        f.signInAs(kOwnerEmail);
        const QDateTime paidAt = wall(day, 23, 30);
        // The input carries no time: paidAt comes from this clock.
        billing::BillingRepository repo(*f.client, std::make_shared<EntityCacheService>(f.db), [paidAt] { return paidAt; });
        billing::PaymentInput input;
        input.amount = 100;
        input.assignmentId = kZaraTuitionLine;
        input.finalAmount = 3500;
        input.method = billing::PaymentMethod::Cash;
        const billing::Payment recorded = await(repo.recordPayment(input)).payment;
        QCOMPARE(text(f.backendRows("payments", "id = ?", {recorded.id}).value(0)["paid_at"]), stored(paidAt));
        const QList<billing::Payment> history = await(repo.getPaymentsForAssignment(kZaraTuitionLine));
        const auto it = std::find_if(history.begin(), history.end(), [&](const billing::Payment &p) { return p.id == recorded.id; });
        QVERIFY(it != history.end());
        QCOMPARE(it->paidAt.toMSecsSinceEpoch(), paidAt.toMSecsSinceEpoch());
        QVERIFY2(billing::paymentLine(*it).endsWith(formatUs(paidAt, QStringLiteral("d MMM yyyy, HH:mm"))),
                 qPrintable(billing::paymentLine(*it)));
        // The check above formats paidAt with the same helper, so the literal makes sure the line
        // really says 23:30.
        QVERIFY(billing::paymentLine(*it).endsWith(QStringLiteral(", 23:30")));
    }

    // An announcement's sending time and a calendar event's days.
    void announcementAndEventTimes_data() { addZones(false); }
    void announcementAndEventTimes() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const test::TimeZoneScope in(zone);
        SyncFixture f;
        f.signInAs(kOwnerEmail);
        // In all three rows 00:30 is still the day before in UTC: 2025-12-10 in Johannesburg is
        // kept as "2025-12-09T22:30:00+00:00". A slip between local time and UTC would show in the
        // date as well.
        const QDateTime sentAt = wall(day, 0, 30);
        auto cache = std::make_shared<EntityCacheService>(f.db);
        AnnouncementsRepository announcements(*f.client, cache, [sentAt] { return sentAt; });
        NewAnnouncement n;
        n.schoolId = kSchool;
        n.title = QStringLiteral("Early start");
        n.body = QStringLiteral("Gates open at 06:30.");
        n.createdBy = kOwner;
        const Announcement made = await(announcements.createAnnouncement(n));
        QCOMPARE(text(f.backendRows("announcements", "id = ?", {made.id}).value(0)["sent_at"]), stored(sentAt));
        QCOMPARE(made.sentAt->toLocalTime(), sentAt);

        // Days stay local calendar dates.
        CalendarEventsRepository calendar(*f.client, cache);
        CalendarEvent event;
        event.schoolId = kSchool;
        event.title = QStringLiteral("Sports day");
        event.startDate = day;
        event.endDate = day.addDays(1);
        const CalendarEvent kept = await(calendar.createEvent(event));
        const Json row = f.backendRows("calendar_events", "id = ?", {kept.id}).value(0);
        // The columns hold bare dates. Taken through UTC, local midnight in these zones would land
        // on the day before.
        QCOMPARE(text(row["start_date"]), day.toString(Qt::ISODate));
        QCOMPARE(text(row["end_date"]), day.addDays(1).toString(Qt::ISODate));
        QCOMPARE(kept.startDate, day);
    }

    // The open staff invitations are those whose expiry lies after now,
    // compared as instants; the badge counts from the same instant.
    void inviteExpiry_data() { addZones(false); }
    void inviteExpiry() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const test::TimeZoneScope in(zone);
        SyncFixture f;
        f.signInAs(kOwnerEmail);
        const QDateTime now = wall(day, 23, 30);
        for (const auto &[code, expires] : {std::pair{"PASTDUE1", now.addSecs(-60)}, std::pair{"STILLOK1", now.addSecs(60)}})
            f.server.store().insertRow(QStringLiteral("staff_invite_codes"),
                                       Json{{"school_id", kSchool.toStdString()}, {"code", code},
                                            {"expires_at", row::localTimestamp(expires).toStdString()}});
        StaffRepository staff(*f.client, std::make_shared<EntityCacheService>(f.db), [now] { return now; });
        const QList<Json> open = await(staff.readOpenInvites(kSchool)).value;
        QStringList codes;
        for (const Json &r : open)
            codes << text(r["code"]);
        // Looks for the two codes rather than an exact list, as the school may have other open
        // invitations.
        QVERIFY2(codes.contains(QStringLiteral("STILLOK1")), qPrintable(codes.join(',')));
        QVERIFY2(!codes.contains(QStringLiteral("PASTDUE1")), qPrintable(codes.join(',')));
        // The check on STILLOK1 above has already left the test if the code is missing, so the
        // result can be used without comparing it with end.
        const auto still = std::find_if(open.begin(), open.end(), [](const Json &r) { return text(r["code"]) == "STILLOK1"; });
        // Now is 23:30 and the code runs out at 23:31, still the same local day.
        QCOMPARE(staff::expiryLine(text((*still)["expires_at"]), now)->text,
                 QCoreApplication::translate("StaffManagement", "Expires today"));
    }

    // Writes queued by an earlier version carry local wall times without an
    // offset: they are sent with the offset the machine has for them.
    void earlierQueuedTimesReplayAsLocal_data() { addZones(false); }
    void earlierQueuedTimesReplayAsLocal() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const test::TimeZoneScope in(zone);
        SyncFixture f;
        // The two places are filled with hour and minute, giving for example
        // "2026-03-29T00:30:00.000", a wall time without an offset.
        const QString wallText = day.toString(Qt::ISODate) + QStringLiteral("T%1:%2:00.000");
        Json mark = markPayload(kZara, day);
        mark["arrival_time"] = wallText.arg("00", "30").toStdString();
        // Goes straight into the outbox, past the repositories, which would have written the
        // offset themselves.
        await(f.outbox()->enqueue("daily_log", "upsert", uuid(), mark));
        // The nap needs a log the backend already knows. It belongs to the other child, so it does
        // not depend on the queued arrival.
        const QString logId = backendLog(f, kAmahle, day);
        const QString napId = uuid();
        Json nap = napPayload(napId, kAmahle, logId);
        nap["sleep_start"] = wallText.arg("23", "40").toStdString();
        nap["sleep_end"] = wallText.arg("23", "55").toStdString();
        await(f.outbox()->enqueue("sleep_entry", "insert", napId, nap));
        const QString incidentId = uuid();
        Json incident{{"id", incidentId.toStdString()},       {"child_id", kAmahle.toStdString()},
                      {"school_id", kSchool.toStdString()},    {"class_id", kClass.toStdString()},
                      {"severity", "minor"},                   {"occurred_at", wallText.arg("23", "30").toStdString()},
                      {"description", "Bumped a knee"},        {"action_taken", "Ice"},
                      {"first_aid_given", false},              {"reported_by", kTeacher.toStdString()}};
        await(f.outbox()->enqueue("incident", "insert", incidentId, incident));
        syncQueued(f);
        const auto logs = f.backendRows("daily_logs", "child_id = ? AND log_date = ?", {kZara, day.toString(Qt::ISODate)});
        // On 2026-10-25 in Berlin this 00:30 is read at +02:00 and kept as 22:30 UTC the day
        // before, while 23:40 below is read at +01:00 and kept as 22:40 UTC. The offset has to be
        // worked out for each time, not once for the machine.
        QCOMPARE(text(logs.value(0)["arrival_time"]), stored(wall(day, 0, 30)));
        const Json napRow = f.backendRows("sleep_entries", "id = ?", {napId}).value(0);
        QCOMPARE(text(napRow["sleep_start"]), stored(wall(day, 23, 40)));
        QCOMPARE(text(napRow["sleep_end"]), stored(wall(day, 23, 55)));
        QCOMPARE(text(f.backendRows("incidents", "id = ?", {incidentId}).value(0)["occurred_at"]), stored(wall(day, 23, 30)));
        // What the outbox sent carried the offsets.
        for (const auto &r : f.server.requests())
            if (r.method == "POST" && r.path == QLatin1String("/rest/v1/incidents"))
                QVERIFY2(r.body.contains(row::localTimestamp(wall(day, 23, 30)).toUtf8()), r.body.constData());
    }

    // The stand-in keeps the hosted backend's ways: an offset-less text is
    // UTC, an offset is turned into UTC, and answers carry "+00:00".
    void backendKeepsInstants_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("kept");
        QTest::newRow("with an offset") << "2026-12-15T08:30:00.000+02:00" << "2026-12-15T06:30:00+00:00";
        // The same wall time as the row above comes out two hours later, which is how the other
        // tests notice a lost offset.
        QTest::newRow("without one: UTC") << "2026-12-15T08:30:00.000" << "2026-12-15T08:30:00+00:00";
        QTest::newRow("west of Greenwich, next day in UTC") << "2026-12-15T21:05:00-03:00" << "2026-12-16T00:05:00+00:00";
        // Zeros at the end of the fraction go, and a fraction of nothing but zeros disappears, as
        // in the first row.
        QTest::newRow("a fraction") << "2026-12-15T08:30:00.250+02:00" << "2026-12-15T06:30:00.25+00:00";
        QTest::newRow("Z") << "2026-12-15T06:30:00Z" << "2026-12-15T06:30:00+00:00";
    }
    void backendKeepsInstants() {
        QFETCH(QString, sent);
        QFETCH(QString, kept);
        const test::TimeZoneScope in("Africa/Johannesburg");
        SyncFixture f;
        const Json row = f.server.store().insertRow(
            QStringLiteral("nappy_entries"),
            Json{{"child_id", kAmahle.toStdString()}, {"daily_log_id", "5c4f2a10-0000-4000-8000-0000000000e1"},
                 {"entry_time", sent.toStdString()}, {"nappy_type", "wet"}});
        // The row handed back by the insert and the row read later must give the same text.
        QCOMPARE(text(row["entry_time"]), kept);
        QCOMPARE(text(f.backendRows("nappy_entries", "id = ?", {text(row["id"])}).value(0)["entry_time"]), kept);
    }
};

// Supplies a main with a QCoreApplication and no GUI. The class with Q_OBJECT lives in this .cpp,
// so its moc file has to be included after it.
QTEST_GUILESS_MAIN(TestSentTimes)
#include "tst_sent_times.moc"
