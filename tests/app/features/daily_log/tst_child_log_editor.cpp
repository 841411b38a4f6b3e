// The child log editor: its rows (defaults, times, amounts, removal that
// keeps the other rows' values), what it shows (sections, medical alert,
// opening targets) as tables, and its saves over the stand-in signed in as
// the Butterflies' teacher: the writes of each kind of save in order, the
// notes rules on the wire, a failed insert that keeps the editor open, and a
// day recorded offline that arrives once when the network is back.
#include "../../core/sync/sync_fixture.h"
#include "log_capture.h"

#include "core/backend/read_patience.h"
#include "core/sync/reconnect_refresh.h"
#include "core/sync/sync_worker.h"
#include "data/repositories/daily_log_repository.h"
#include "features/auth/auth_providers.h"
#include "features/daily_log/child_log_editor_view_model.h"
#include "features/daily_log/class_daily_log_providers.h"
#include "features/daily_log/daily_log_view_model.h"
#include "providers/shared_preferences.h"
#include "support/clock.h"
#include "test_waits.h"
#include "time_zone_scope.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace kestrin;
using namespace kestrin::carelog;
using namespace kestrin::dailylog;
using namespace kestrin::testing;
using standin::Fault;

namespace {
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1"); // present today, one nap, one nappy
const QString kAmahleLog = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000e1");
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");   // absent today
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");   // no log today

// The fixture's container with the device preferences and, when given, a clock.
void withPreferences(SyncFixture &f, std::shared_ptr<Clock> clock = {}) {
    std::shared_ptr<SharedPreferences> prefs = FilePreferencesStore::open(f.dir.filePath("preferences.json"));
    std::shared_ptr<ReachabilityMonitor> monitor = f.monitor;
    std::vector<Override> overrides{
        appDatabaseProvider.overrideWithValue(f.db),
        supabaseClientProvider.overrideWithValue(f.client.get()),
        reachabilityMonitorProvider.overrideWithValue(monitor),
        sharedPreferencesProvider.overrideWithValue(prefs),
    };
    if (clock)
        overrides.push_back(clockProvider.overrideWithValue(clock));
    f.container = std::make_unique<ProviderContainer>(std::move(overrides));
}

int roleOf(const QAbstractItemModel *m, const char *name) { return m->roleNames().key(name); }
QVariant cell(const QAbstractItemModel *m, int row, const char *role) { return m->index(row, 0).data(roleOf(m, role)); }

// The writes of the care log on the wire, as "POST daily_logs".
QStringList careLogWrites(const SyncFixture &f) {
    QStringList out;
    for (const QString &call : f.restCalls()) {
        if (call.startsWith("GET"))
            continue;
        if (call.contains("daily_logs") || call.contains("_entries"))
            out << call;
    }
    return out;
}

// The children of the day as the daily-log screen holds them.
struct Screen {
    DailyLogViewModel vm;
    explicit Screen(SyncFixture &f) {
        vm.setClassId(kButterflies);
        vm.attachTo(*f.container);
    }
    bool ready() { return vm.logsReady() && vm.total() == 12; }
};

Json lastBodyTo(const SyncFixture &f, const QString &table) {
    Json body;
    for (const auto &r : f.server.requests())
        if (r.method == "POST" && r.path == "/rest/v1/" + table)
            body = Json::parse(r.body.toStdString());
    return body;
}

int backendCount(SyncFixture &f, const QString &table, const QString &where, const QVariantList &args) {
    return int(f.backendRows(table, where, args).size());
}

// A stored moment as the stand-in keeps it (UTC) of a local wall time.
QString storedMoment(const QDate &day, const QTime &time) {
    return QDateTime(day, time).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss+00:00"));
}
} // namespace

class TestChildLogEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("TZ", "Africa/Johannesburg"); }

    // --- Rows -------------------------------------------------------------------

    void newSessionDefaults_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("morning") << QTime(7, 5) << "07:05" << "08:05";
        QTest::newRow("late: the end wraps past midnight") << QTime(23, 40) << "23:40" << "00:40";
        QTest::newRow("midnight") << QTime(0, 0) << "00:00" << "01:00";
    }
    void newSessionDefaults() {
        QFETCH(QTime, now);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const SleepSession nap = newSleepSession(now, "k");
        QCOMPARE(formatClock(nap.start), start);
        QCOMPARE(formatClock(nap.end), end);
        QVERIFY(nap.notes.isEmpty());
        const NappySession nappy = newNappySession(now, "k");
        QCOMPARE(formatClock(nappy.time), start);
        QCOMPARE(nappy.type, NappyType::wet);
        const MilkSession milk = newMilkSession(now, "k");
        QCOMPARE(formatClock(milk.time), start);
        QCOMPARE(milk.amountMl, std::nullopt);
        QCOMPARE(milk.source, MilkSource::unspecified);
    }

    // A nap stored without an end opens ending an hour after its start.
    void napFromEntry_data() {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end"); // invalid: none stored
        QTest::addColumn<QString>("shownEnd");
        QTest::newRow("with its end") << QTime(12, 10) << QTime(13, 45) << "13:45";
        QTest::newRow("no end") << QTime(12, 10) << QTime() << "13:10";
        QTest::newRow("no end, late") << QTime(23, 30) << QTime() << "00:30";
    }
    void napFromEntry() {
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        QFETCH(QString, shownEnd);
        SleepEntry e;
        e.sleepStart = QDateTime(QDate(2026, 3, 2), start);
        if (end.isValid())
            e.sleepEnd = QDateTime(QDate(2026, 3, 2), end);
        QCOMPARE(formatClock(sleepSessionOf(e, "k").end), shownEnd);
        QCOMPARE(formatClock(sleepSessionOf(e, "k").start), start.toString("HH:mm"));
    }

    void milkAmountParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("amount"); // -999: none
        QTest::newRow("number") << "120" << qint64(120);
        QTest::newRow("blanks around") << "  120 " << qint64(120);
        QTest::newRow("minus") << "-5" << qint64(-5);
        QTest::newRow("empty") << "" << qint64(-999);
        QTest::newRow("blanks") << "   " << qint64(-999);
        QTest::newRow("decimal") << "1.5" << qint64(-999);
        QTest::newRow("letters after") << "12a" << qint64(-999);
        QTest::newRow("words") << "lots" << qint64(-999);
    }
    void milkAmountParse() {
        QFETCH(QString, text);
        QFETCH(qint64, amount);
        const std::optional<qint64> parsed = parseMilkAmount(text);
        if (amount == -999)
            QCOMPARE(parsed, std::nullopt);
        else
            QCOMPARE(parsed, std::optional<qint64>(amount));
    }

    void notesRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");     // "<none>"
        QTest::addColumn<QString>("milkNote"); // "<none>"
        QTest::newRow("empty") << "" << "<none>" << "<none>";
        QTest::newRow("blanks only") << "   " << "<none>" << "<none>";
        QTest::newRow("text") << "ate it all" << "ate it all" << "ate it all";
        QTest::newRow("blanks around") << "  sleepy  " << "sleepy" << "  sleepy  ";
    }
    void notesRules() {
        QFETCH(QString, text);
        QFETCH(QString, note);
        QFETCH(QString, milkNote);
        QCOMPARE(trimmedNote(text).value_or("<none>"), note);
        QCOMPARE(carelog::milkNote(text).value_or("<none>"), milkNote);
    }

    // A present save writes the present flag and what the teacher changed
    // since the editor opened; an untouched value, a note changed only in
    // its blanks, and a cleared value (which keeps the stored one) are left
    // to what the backend holds.
    void changedColumnsOfASave_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("nothing") << "" << QStringList{"is_present"};
        QTest::newRow("sunscreen on") << "sunscreen" << QStringList{"is_present", "sunscreen_applied"};
        QTest::newRow("another mood") << "mood" << QStringList{"is_present", "arrival_mood"};
        QTest::newRow("mood cleared") << "clear mood" << QStringList{"is_present"};
        QTest::newRow("lunch") << "lunch" << QStringList{"is_present", "lunch_status"};
        QTest::newRow("note in its blanks only") << "note blanks" << QStringList{"is_present"};
        QTest::newRow("a new note") << "note" << QStringList{"is_present", "teacher_note"};
        QTest::newRow("potty counter back to 0") << "pees 0" << QStringList{"is_present", "potty_pees"};
        QTest::newRow("rows only") << "nap" << QStringList{"is_present"};
    }
    void changedColumnsOfASave() {
        QFETCH(QString, change);
        QFETCH(QStringList, columns);
        EditorForm opened;
        opened.mood = ArrivalMood::happy;
        opened.teacherNote = "Painted a sunflower";
        opened.pottyPees = 2;
        EditorForm form = opened;
        if (change == "sunscreen") form.sunscreenApplied = true;
        if (change == "mood") form.mood = ArrivalMood::tired;
        if (change == "clear mood") form.mood.reset();
        if (change == "lunch") form.lunch = MealStatus::ateWell;
        if (change == "note blanks") form.teacherNote = "  Painted a sunflower ";
        if (change == "note") form.teacherNote = "Slept well";
        if (change == "pees 0") form.pottyPees = 0;
        if (change == "nap") form.sleep << newSleepSession(QTime(12, 0), "k1");
        QCOMPARE(changedColumns(opened, form), columns);
    }

    // Removing a row leaves every other row with its own values, and the
    // rows that stay keep their place in the model (no reset, no shift of values).
    void removingARowKeepsTheOthers_data() {
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("first") << 0 << QStringList{"90", ""} << QStringList{"second", "third"};
        QTest::newRow("middle") << 1 << QStringList{"120", ""} << QStringList{"first", "third"};
        QTest::newRow("last") << 2 << QStringList{"120", "90"} << QStringList{"first", "second"};
    }
    void removingARowKeepsTheOthers() {
        QFETCH(int, removed);
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, notes);
        SyncFixture f;
        withPreferences(f, std::make_shared<FixedClock>(QDateTime(QDate::currentDate(), QTime(9, 15))));
        ChildLogEditorViewModel vm;
        vm.attachTo(*f.container);
        EditorOpening o;
        o.child.id = kZara;
        o.classId = kButterflies;
        o.date = QDate::currentDate();
        vm.begin(o);
        QAbstractItemModelTester tester(vm.milkRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 0; i < 3; ++i)
            vm.addMilk();
        const QAbstractItemModel *rows = vm.milkRows();
        const QStringList keys{cell(rows, 0, "rowKey").toString(), cell(rows, 1, "rowKey").toString(),
                               cell(rows, 2, "rowKey").toString()};
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 3);
        vm.setMilkAmount(keys[0], "120");
        vm.setMilkAmount(keys[1], " 90 ");
        vm.setMilkNotes(keys[0], "first");
        vm.setMilkNotes(keys[1], "second");
        vm.setMilkNotes(keys[2], "third");
        vm.setMilkSource(keys[2], int(MilkSource::formula));
        QCOMPARE(cell(rows, 0, "hour").toInt(), 9);
        QCOMPARE(cell(rows, 0, "minute").toInt(), 15);

        QSignalSpy removedRows(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        vm.removeMilk(keys[removed]);
        QCOMPARE(removedRows.size(), 1);
        QCOMPARE(removedRows.first().at(1).toInt(), removed);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(rows->rowCount(), 2);
        QStringList kept = keys;
        kept.removeAt(removed);
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(cell(rows, r, "rowKey").toString(), kept[r]);
            QCOMPARE(cell(rows, r, "amountText").toString(), amounts[r]);
            QCOMPARE(cell(rows, r, "notes").toString(), notes[r]);
        }
        QCOMPARE(vm.form().milk.size(), 2);
        QCOMPARE(vm.form().milk.last().source, removed == 2 ? MilkSource::unspecified : MilkSource::formula);
    }

    // --- What shows ---------------------------------------------------------------

    void sections_data() {
        QTest::addColumn<QString>("config"); // "none" (loading or failed), or the switches on
        QTest::addColumn<QString>("shown");
        QTest::newRow("no configuration") << "none" << "mood meals";
        QTest::newRow("a class without a row") << "default" << "mood meals";
        QTest::newRow("all on") << "mood meals milk sleep nappy potty sunscreen activities"
                                << "mood meals milk sleep nappy potty sunscreen";
        QTest::newRow("only naps") << "sleep" << "sleep";
    }
    void sections() {
        QFETCH(QString, config);
        QFETCH(QString, shown);
        std::optional<ClassLogConfig> c;
        if (config == "default") {
            c = ClassLogConfig{};
        } else if (config != "none") {
            ClassLogConfig on;
            const QStringList s = config.split(' ');
            on.trackMood = s.contains("mood");
            on.trackMeals = s.contains("meals");
            on.trackMilk = s.contains("milk");
            on.trackSleep = s.contains("sleep");
            on.trackNappy = s.contains("nappy");
            on.trackPotty = s.contains("potty");
            on.trackSunscreen = s.contains("sunscreen");
            on.trackActivities = s.contains("activities");
            c = on;
        }
        const EditorSections e = editorSections(c);
        QStringList out;
        const std::pair<const char *, bool> all[] = {{"mood", e.mood},   {"meals", e.meals}, {"milk", e.milk},
                                                     {"sleep", e.sleep}, {"nappy", e.nappy}, {"potty", e.potty},
                                                     {"sunscreen", e.sunscreen}};
        for (const auto &[name, on] : all)
            if (on)
                out << name;
        QCOMPARE(out.join(' '), shown);
    }

    void medicalAlert_data() {
        QTest::addColumn<QStringList>("allergies"); // severities
        QTest::addColumn<int>("conditions");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("alert");
        QTest::newRow("nothing") << QStringList{} << 0 << "" << false;
        QTest::newRow("conditions only") << QStringList{} << 2 << "Medical Alert: 2 conditions" << false;
        QTest::newRow("mild allergies") << QStringList{"mild", "moderate"} << 0 << "Medical Alert: 2 allergies" << false;
        QTest::newRow("both, severe") << QStringList{"severe", "mild", "anaphylactic"} << 3
                                      << "Medical Alert: 3 allergies, 3 conditions" << true;
    }
    void medicalAlert() {
        QFETCH(QStringList, allergies);
        QFETCH(int, conditions);
        QFETCH(QString, title);
        QFETCH(bool, alert);
        Child child;
        for (const QString &s : allergies)
            child.allergies << ChildAllergy{"a" + s, "Peanuts", allergenSeverityFromString(s)};
        for (int i = 0; i < conditions; ++i)
            child.conditions << ChildCondition{QString::number(i), "Asthma", std::nullopt,
                                               i == 0 ? std::optional<QString>("inhaler") : std::nullopt};
        QCOMPARE(medicalAlertTitle(child), title);
        QCOMPARE(child.hasAllergyAlert(), alert);
        const QList<MedicalLine> lines = medicalLines(child);
        QCOMPARE(lines.size(), allergies.size() + conditions);
        if (!allergies.isEmpty())
            QCOMPARE(lines.first().badge, severityBadge(allergenSeverityFromString(allergies.first())));
        if (conditions > 0)
            QCOMPARE(lines[allergies.size()].text, QString("Asthma (inhaler)"));
    }

    void openingTargets_data() {
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("target"); // "" none
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::newRow("a child of the class") << QStringList{"a", "b", "c"} << "b" << "b" << 2 << "a" << "c";
        QTest::newRow("the first: no previous") << QStringList{"a", "b", "c"} << "a" << "a" << 1 << "" << "b";
        QTest::newRow("the last: no next") << QStringList{"a", "b", "c"} << "c" << "c" << 3 << "b" << "";
        QTest::newRow("not in the class: the first") << QStringList{"a", "b"} << "x" << "a" << 1 << "" << "b";
        QTest::newRow("one child") << QStringList{"a"} << "a" << "a" << 1 << "" << "";
        QTest::newRow("no children") << QStringList{} << "a" << "" << 0 << "" << "";
    }
    void openingTargets() {
        QFETCH(QStringList, children);
        QFETCH(QString, given);
        QFETCH(QString, target);
        QFETCH(int, position);
        QFETCH(QString, previous);
        QFETCH(QString, next);
        QList<Child> list;
        for (const QString &id : children) {
            Child c;
            c.id = id;
            list << c;
        }
        QCOMPARE(autoOpenTarget(list, given).value_or(QString()), target);
        if (target.isEmpty())
            return;
        DailyLog log;
        log.childId = target;
        const auto opening = editorOpening(list, {log}, target, "class", QDate(2026, 3, 2));
        QVERIFY(opening);
        QCOMPARE(opening->position, position);
        QCOMPARE(opening->total, int(children.size()));
        QCOMPARE(opening->previousChildId, previous);
        QCOMPARE(opening->nextChildId, next);
        QVERIFY(opening->log);
    }

    // The screen opened with a child id opens that child's editor once, today
    // only; an unknown id opens the first child's.
    void opensByItselfOnceToday_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("opened");
        QTest::newRow("a child of the class") << kZara << kZara;
        QTest::newRow("no such child") << "not-a-child" << "";
    }
    void opensByItselfOnceToday() {
        QFETCH(QString, given);
        QFETCH(QString, opened);
        SyncFixture f;
        withPreferences(f);
        DailyLogViewModel vm;
        vm.setClassId(kButterflies);
        vm.setChildId(given);
        QSignalSpy editors(&vm, &DailyLogViewModel::editorRequested);
        vm.attachTo(*f.container);
        KESTRIN_TRY_VERIFY(vm.logsReady());
        KESTRIN_TRY_COMPARE(editors.size(), 1);
        const QString first = editors.first().first().toString();
        if (given == kZara)
            QCOMPARE(first, opened);
        else // the first of the list in name order
            QCOMPARE(vm.editorOpening(first)->position, 1);
        // Another day and back: it does not open again.
        vm.previousDay();
        KESTRIN_TRY_VERIFY(vm.logsReady());
        vm.nextDay();
        KESTRIN_TRY_VERIFY(vm.logsReady());
        QTest::qWait(50);
        QCOMPARE(editors.size(), 1);
    }

    void opensWhenSteppedToToday() {
        SyncFixture f;
        withPreferences(f);
        DailyLogViewModel vm;
        vm.setClassId(kButterflies);
        vm.setDay(QDateTime::currentDateTime().addDays(-1));
        vm.setChildId(kZara);
        QSignalSpy editors(&vm, &DailyLogViewModel::editorRequested);
        vm.attachTo(*f.container);
        KESTRIN_TRY_VERIFY(vm.logsReady());
        QTest::qWait(50);
        QCOMPARE(editors.size(), 0);
        vm.nextDay();
        KESTRIN_TRY_COMPARE(editors.size(), 1);
        QCOMPARE(editors.first().first().toString(), kZara);
    }

    // Prev or Next while today's list reloads: the neighbour's editor waits
    // for the list and opens with the log it then holds, never as a child
    // without a log.
    void steppingWaitsForTheReloadedList() {
        SyncFixture f;
        withPreferences(f);
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        QSignalSpy editors(&screen.vm, &DailyLogViewModel::editorRequested);
        // On a loaded machine the sign-in's own reads may have outlasted their
        // patience; the backend then counts as silent and the reload below
        // would answer from the cache at once. This test is about a backend
        // that answers, late.
        ReadPatience::instance().reset();
        standin::Fault slow;
        slow.delayMs = 800;
        slow.times = 1;
        f.server.injectFault("GET", "/rest/v1/daily_logs", slow);
        fireAndForget(f.container->notifier(classDailyLogNotifierProvider).load(kButterflies, QDate::currentDate()));
        KESTRIN_TRY_VERIFY(!screen.vm.logsReady());
        screen.vm.openChild(kAmahle);
        QTest::qWait(200);
        QCOMPARE(editors.size(), 0);
        KESTRIN_TRY_COMPARE(editors.size(), 1);
        QCOMPARE(editors.first().first().toString(), kAmahle);
        const auto opening = screen.vm.editorOpening(kAmahle);
        QVERIFY(opening && opening->log);
        QCOMPARE(opening->log->id, kAmahleLog);
        // Once there, the list opens at once.
        screen.vm.openChild(kZara);
        QCOMPARE(editors.size(), 2);
    }

    // "Next" while the reconnect's reload of today's list runs: the next
    // child's editor opens on the child's stored log (happy, arrived 05:40),
    // never on an empty one, and saving it unchanged keeps both.
    void nextDuringTheReconnectReload() {
        SyncFixture f;
        withPreferences(f);
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        const QString next = screen.vm.editorOpening(kAmahle)->nextChildId;
        QVERIFY(!next.isEmpty());
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString arrival = QDateTime(QDate::currentDate(), QTime(5, 40)).toOffsetFromUtc(0).toString(Qt::ISODate);
        // Written on another device after this one kept the list.
        f.server.store().exec(QStringLiteral("INSERT INTO daily_logs (id, child_id, school_id, class_id, log_date, "
                                             "is_present, arrival_time, arrival_mood) VALUES (?, ?, ?, ?, ?, 1, ?, 'happy')"),
                              {uuid(), next, kSchool, kButterflies, today, arrival});

        ChildLogEditorViewModel editor;
        editor.attachTo(*f.container);
        editor.open(&screen.vm, kAmahle);
        // The sheet's part: a step opens the neighbour through the screen,
        // whose editor request opens the kept editor.
        QObject::connect(&editor, &ChildLogEditorViewModel::stepRequested, &screen.vm,
                         [&](const QString &id) { screen.vm.openChild(id); });
        QObject::connect(&screen.vm, &DailyLogViewModel::editorRequested, &editor,
                         [&](const QString &id) { editor.open(&screen.vm, id); });
        QSignalSpy openings(&editor, &ChildLogEditorViewModel::openingChanged);

        // Back online: the list reloads, slowly; the cache answers first.
        ReadPatience::instance().reset(std::chrono::milliseconds(150));
        Fault slow;
        slow.delayMs = 3000;
        slow.times = 1;
        f.server.injectFault("GET", "/rest/v1/daily_logs", slow);
        invalidateOnReconnect(*f.container);
        QVERIFY(!screen.vm.logsReady());
        editor.save(1);
        KESTRIN_TRY_VERIFY(openings.size() > 0 && editor.childId() == next);
        KESTRIN_TRY_COMPARE(editor.mood(), int(ArrivalMood::happy));
        QVERIFY(editor.log().has_value());
        QVERIFY(editor.log()->arrivalTime.has_value());
        QCOMPARE(editor.log()->arrivalTime->toLocalTime().time(), QTime(5, 40));

        QSignalSpy closes(&editor, &ChildLogEditorViewModel::closeRequested);
        editor.save(0);
        KESTRIN_TRY_COMPARE(closes.size(), 1);
        const QList<Json> rows = f.backendRows("daily_logs", "child_id = ? AND log_date = ?", {next, today});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()["arrival_mood"].get<std::string>(), std::string("happy"));
        QCOMPARE(QDateTime::fromString(QString::fromStdString(rows.first()["arrival_time"].get<std::string>()),
                                       Qt::ISODate).toLocalTime().time(),
                 QTime(5, 40));
        ReadPatience::instance().reset();
    }

    // The stale-list save with a colleague's entries: a colleague writes
    // Amahle's lunch and note at the backend after this machine kept the
    // list; the backend is slow, so the list shows the kept copy (and says
    // so); ticking sunscreen there and saving keeps the colleague's lunch and
    // note and adds the sunscreen. When the backend's rows arrive the list
    // is theirs and no longer says it is the cached copy.
    void staleListSaveKeepsAColleaguesEntries() {
        SyncFixture f;
        withPreferences(f);
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        QVERIFY(!screen.vm.logsFromCache());
        const QString colleagueNote = QStringLiteral("Ate everything, asked for more");
        f.server.store().exec(QStringLiteral("UPDATE daily_logs SET lunch_status = 'ate_well', teacher_note = ? WHERE id = ?"),
                              {colleagueNote, kAmahleLog});
        // As the shell does: reads the cache answered for are read again once the backend answers them.
        QObject context;
        QObject::connect(&ReadPatience::instance(), &ReadPatience::lateAnswers, &context,
                         [&] { invalidateOnReconnect(*f.container); });
        ReadPatience::instance().reset(std::chrono::milliseconds(300), 200);
        Fault slow;
        slow.delayMs = 4000; // within the client's time limit
        slow.times = 1;
        f.server.injectFault("GET", "/rest/v1/daily_logs", slow);
        fireAndForget(f.container->notifier(classDailyLogNotifierProvider).load(kButterflies, QDate::currentDate()));
        KESTRIN_TRY_VERIFY(screen.ready());
        QVERIFY(screen.vm.logsFromCache());
        QVERIFY(!screen.vm.editorOpening(kAmahle)->log->lunch); // the kept copy

        ChildLogEditorViewModel vm;
        vm.attachTo(*f.container);
        vm.open(&screen.vm, kAmahle);
        QVERIFY(!vm.sunscreenApplied());
        vm.setSunscreenApplied(true);
        QSignalSpy closes(&vm, &ChildLogEditorViewModel::closeRequested);
        vm.save(0);
        KESTRIN_TRY_COMPARE(closes.size(), 1);
        const auto stored = [&] { return f.backendRows("daily_logs", "id = ?", {kAmahleLog}).first(); };
        QVERIFY2(stored()["lunch_status"] == "ate_well", stored().dump().c_str());
        QVERIFY2(stored()["teacher_note"] == colleagueNote.toStdString(), stored().dump().c_str());
        const std::string sunscreen = stored()["sunscreen_applied"].dump();
        QVERIFY2(sunscreen == "1" || sunscreen == "true", sunscreen.c_str());
        QVERIFY2(stored()["arrival_mood"] == "happy", stored().dump().c_str());
        // The list's second write of the log is done too, and changed nothing else.
        KESTRIN_TRY_COMPARE(careLogWrites(f).count("POST daily_logs"), 2);
        QVERIFY2(stored()["lunch_status"] == "ate_well", stored().dump().c_str());
        QVERIFY2(stored()["teacher_note"] == colleagueNote.toStdString(), stored().dump().c_str());

        // The backend answers at last: the list is its rows.
        KESTRIN_TRY_VERIFY(screen.vm.logsReady() && !screen.vm.logsFromCache());
        const DailyLog held = *screen.vm.editorOpening(kAmahle)->log;
        QCOMPARE(held.lunch, std::optional<MealStatus>(MealStatus::ateWell));
        QVERIFY(held.sunscreenApplied);
        ReadPatience::instance().reset();
    }

    // A child without a log opens present with nothing recorded; an absent
    // log opens absent.
    void opensFromTheLog() {
        SyncFixture f;
        withPreferences(f);
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        ChildLogEditorViewModel vm;
        vm.attachTo(*f.container);
        vm.open(&screen.vm, kZara);
        QVERIFY(vm.present());
        QCOMPARE(vm.mood(), -1);
        QCOMPARE(vm.breakfast(), -1);
        QCOMPARE(vm.pottyPees(), 0);
        QVERIFY(!vm.sunscreenApplied());
        QCOMPARE(vm.sleepRows()->rowCount(), 0);
        // The Butterflies record milk, naps and nappies besides moods and meals.
        KESTRIN_TRY_VERIFY(vm.showMilk());
        QVERIFY(vm.showSleep() && vm.showNappy() && vm.showMood() && vm.showMeals());
        QVERIFY(!vm.showPotty() && !vm.showSunscreen());
        KESTRIN_TRY_VERIFY(vm.showSupply());

        vm.open(&screen.vm, kLiam);
        QVERIFY(!vm.present());
        QVERIFY(vm.allergyAlert());
        QCOMPARE(vm.medicalTitle(), QString("Medical Alert: 1 allergies")); // the singular comes from the catalogue

        vm.open(&screen.vm, kAmahle);
        QVERIFY(vm.present());
        QCOMPARE(vm.sleepRows()->rowCount(), 1);
        QCOMPARE(vm.nappyRows()->rowCount(), 1);
        QVERIFY(vm.hasPrevious() || vm.hasNext());

        // Mood and meal tiles toggle; a counter never goes below 0.
        vm.pickMood(1);
        QCOMPARE(vm.mood(), 1);
        vm.pickMood(1);
        QCOMPARE(vm.mood(), -1);
        vm.pickMeal(2, 0);
        vm.pickMeal(2, 2);
        QCOMPARE(vm.lunch(), 2);
        vm.changeCounter(0, -1);
        QCOMPARE(vm.pottyPees(), 0);
        for (int i = 0; i < 12; ++i)
            vm.changeCounter(0, 1);
        QCOMPARE(vm.pottyPees(), 12);
    }

    // An editor left open past midnight, by the app's clock, in a zone without
    // and in zones with summer time (the new day one of 23 or 25 hours): the
    // daily log behind it moves to the new day, the editor keeps the day it
    // opened on and says so, adds no rows stamped with the new day's time,
    // and saves what it holds on its own day. The old day's logs get no time
    // of the new day: a child without a log gets no arrival at all, a
    // child's 07:40 arrival stays; nothing is written to the new day.
    void editorLeftOpenPastMidnight_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("notice");
        QTest::newRow("Johannesburg") << QByteArray("Africa/Johannesburg") << QDate(2026, 3, 28)
                                      << "Not today: this is the log of Saturday, 28 March. It is saved on that day.";
        QTest::newRow("Berlin, into a day of 23 hours") << QByteArray("Europe/Berlin") << QDate(2026, 3, 28)
                                                       << "Not today: this is the log of Saturday, 28 March. It is saved on that day.";
        QTest::newRow("Berlin, into a day of 25 hours") << QByteArray("Europe/Berlin") << QDate(2026, 10, 24)
                                                       << "Not today: this is the log of Saturday, 24 October. It is saved on that day.";
    }
    void editorLeftOpenPastMidnight() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QString, notice);
        const test::TimeZoneScope tz(zone);
        const QDate next = day.addDays(1);
        const QString dayText = day.toString(Qt::ISODate);
        SyncFixture f;
        auto clock = std::make_shared<FixedClock>(QDateTime(day, QTime(23, 50)));
        withPreferences(f, clock);
        f.server.store().exec(
            QStringLiteral("INSERT INTO daily_logs (id, child_id, school_id, class_id, log_date, is_present, "
                           "arrival_time, arrival_mood) VALUES (?, ?, ?, ?, ?, 1, ?, 'happy')"),
            {uuid(), kAmahle, kSchool, kButterflies, dayText, storedMoment(day, QTime(7, 40))});
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        QVERIFY(screen.vm.isToday());
        QVERIFY(screen.vm.editorOpening(kAmahle)->log);
        QVERIFY(!screen.vm.editorOpening(kZara)->log);

        // Before midnight: Zara's editor with a mood, a lunch and a nap of 23:50.
        ChildLogEditorViewModel zara;
        zara.attachTo(*f.container);
        zara.open(&screen.vm, kZara);
        QVERIFY(zara.dayIsToday());
        QCOMPARE(zara.dayNotice(), QString());
        zara.pickMood(0);
        zara.pickMeal(2, 0);
        zara.addSleep();
        QCOMPARE(zara.sleepRows()->rowCount(), 1);
        ChildLogEditorViewModel amahle;
        amahle.attachTo(*f.container);
        amahle.open(&screen.vm, kAmahle);
        amahle.setTeacherNote(QStringLiteral("Slept well"));
        QSignalSpy dayChanges(&zara, &ChildLogEditorViewModel::dayChanged);

        // Midnight passes with both open.
        screen.vm.setDayCheckInterval(20);
        clock->set(QDateTime(next, QTime(0, 0, 30)));
        KESTRIN_TRY_COMPARE(screen.vm.selectedDate().date(), next);
        KESTRIN_TRY_VERIFY(!dayChanges.isEmpty());
        QVERIFY(!zara.dayIsToday());
        QCOMPARE(zara.day(), day);
        QCOMPARE(zara.dayNotice(), notice);
        zara.addNappy();
        zara.addMilk();
        zara.addSleep();
        QCOMPARE(zara.nappyRows()->rowCount(), 0);
        QCOMPARE(zara.milkRows()->rowCount(), 0);
        QCOMPARE(zara.sleepRows()->rowCount(), 1);

        f.server.clearRequests();
        QVERIFY(await(zara.saveNow()));
        QVERIFY(await(amahle.saveNow()));
        const QList<Json> zaraLogs = f.backendRows("daily_logs", "child_id = ?", {kZara});
        QCOMPARE(zaraLogs.size(), 1);
        const Json &zaraLog = zaraLogs.first();
        QCOMPARE(QString::fromStdString(zaraLog["log_date"].get<std::string>()), dayText);
        QVERIFY2(zaraLog["arrival_time"].is_null(), zaraLog.dump().c_str());
        QCOMPARE(zaraLog["arrival_mood"].get<std::string>(), std::string("happy"));
        QCOMPARE(zaraLog["lunch_status"].get<std::string>(), std::string("ate_well"));
        const QList<Json> naps = f.backendRows("sleep_entries", "daily_log_id = ?", {QString::fromStdString(zaraLog["id"].get<std::string>())});
        QCOMPARE(naps.size(), 1);
        QCOMPARE(QDateTime::fromString(QString::fromStdString(naps.first()["sleep_start"].get<std::string>()), Qt::ISODate),
                 QDateTime(day, QTime(23, 50)));

        const QList<Json> amahleLogs = f.backendRows("daily_logs", "child_id = ? AND log_date = ?", {kAmahle, dayText});
        QCOMPARE(amahleLogs.size(), 1);
        QCOMPARE(QDateTime::fromString(QString::fromStdString(amahleLogs.first()["arrival_time"].get<std::string>()),
                                       Qt::ISODate),
                 QDateTime(day, QTime(7, 40)));
        QCOMPARE(amahleLogs.first()["teacher_note"].get<std::string>(), std::string("Slept well"));
        QCOMPARE(backendCount(f, "daily_logs", "log_date = ?", {next.toString(Qt::ISODate)}), 0);
        // The screen, on the new day, holds none of the old day's logs.
        QVERIFY(!screen.vm.editorOpening(kZara)->log);
    }

    // --- Saving ---------------------------------------------------------------------

    // The writes of each kind of save, in order, online.
    void saveWrites_data() {
        QTest::addColumn<QString>("child");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("new, present, a nap and a nappy")
            << kZara << true
            << QStringList{"POST daily_logs", "POST daily_logs", "POST sleep_entries", "POST nappy_entries",
                           "POST daily_logs"};
        QTest::newRow("new, absent") << kZara << false << QStringList{"POST daily_logs", "POST daily_logs"};
        QTest::newRow("present to absent") << kAmahle << false << QStringList{"POST daily_logs", "POST daily_logs"};
        QTest::newRow("absent to present, a nap and a nappy")
            << kLiam << true
            << QStringList{"POST daily_logs", "POST sleep_entries", "POST nappy_entries", "POST daily_logs"};
        QTest::newRow("present with entries: each kind replaced")
            << kAmahle << true
            << QStringList{"POST daily_logs",    "DELETE sleep_entries", "POST sleep_entries", "DELETE nappy_entries",
                           "POST nappy_entries", "POST daily_logs"};
    }
    void saveWrites() {
        QFETCH(QString, child);
        QFETCH(bool, present);
        QFETCH(QStringList, writes);
        SyncFixture f;
        withPreferences(f);
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        const std::optional<DailyLog> before = screen.vm.editorOpening(child)->log;
        ChildLogEditorViewModel vm;
        vm.attachTo(*f.container);
        vm.open(&screen.vm, child);
        vm.setPresent(present);
        vm.pickMood(0);
        vm.pickMeal(0, 1);
        vm.setTeacherNote("  A good day  ");
        if (vm.sleepRows()->rowCount() == 0) {
            vm.addSleep();
            vm.addNappy();
        }
        const Json arrivalBefore =
            before ? f.backendRows("daily_logs", "id = ?", {before->id}).first()["arrival_time"] : Json();
        f.server.clearRequests();
        QVERIFY(await(vm.saveNow()));
        KESTRIN_TRY_COMPARE(careLogWrites(f), writes);
        QVERIFY(!vm.saving());

        const QList<Json> logs = f.backendRows("daily_logs", "child_id = ? AND log_date = ?",
                                               {child, QDate::currentDate().toString(Qt::ISODate)});
        QCOMPARE(logs.size(), 1);
        const Json &row = logs.first();
        const QString logId = QString::fromStdString(row["id"].get<std::string>());
        QCOMPARE(row["is_present"].get<bool>(), present);
        if (present) {
            QCOMPARE(row["arrival_mood"].get<std::string>(), std::string("happy"));
            QCOMPARE(row["teacher_note"].get<std::string>(), std::string("A good day"));
            QCOMPARE(backendCount(f, "sleep_entries", "daily_log_id = ?", {logId}), 1);
            QCOMPARE(backendCount(f, "nappy_entries", "daily_log_id = ?", {logId}), 1);
        } else {
            QVERIFY(row["absence_reason"].is_null());
            // The entries stay as they are stored.
            const int naps = before ? int(before->sleepEntries.size()) : 0;
            QCOMPARE(backendCount(f, "sleep_entries", "daily_log_id = ?", {logId}), naps);
        }
        if (child == kLiam) // no new arrival time for a log that was absent
            QVERIFY(row["arrival_time"] == arrivalBefore);
        if (!before && present) // a new present log arrives now
            QVERIFY(!row["arrival_time"].is_null());
        // The list holds the saved log with the entries it has now.
        const DailyLog held = *screen.vm.editorOpening(child)->log;
        QCOMPARE(held.isPresent, present);
        if (present) {
            QCOMPARE(held.sleepEntries.size(), 1);
            QCOMPARE(held.nappyEntries.size(), 1);
        }
    }

    // On the wire: nap and nappy notes trimmed, milk notes as typed; blank notes are null.
    void notesOnTheWire_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("napNote");  // "<null>"
        QTest::addColumn<QString>("milkNote"); // "<null>"
        QTest::newRow("blanks only") << "   " << "<null>" << "<null>";
        QTest::newRow("blanks around") << "  dozed  " << "dozed" << "  dozed  ";
    }
    void notesOnTheWire() {
        QFETCH(QString, typed);
        QFETCH(QString, napNote);
        QFETCH(QString, milkNote);
        SyncFixture f;
        withPreferences(f);
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        ChildLogEditorViewModel vm;
        vm.attachTo(*f.container);
        vm.open(&screen.vm, kZara);
        vm.addSleep();
        vm.addMilk();
        const QString nap = vm.form().sleep.first().key;
        const QString feed = vm.form().milk.first().key;
        vm.setSleepNotes(nap, typed);
        vm.setSleepStart(nap, 13, 5);
        vm.setSleepEnd(nap, 12, 0); // before the start on the clock: it ends the next day
        vm.setMilkNotes(feed, typed);
        vm.setMilkAmount(feed, "120");
        vm.setMilkSource(feed, int(MilkSource::breast));
        QVERIFY(await(vm.saveNow()));
        const auto text = [](const Json &v) { return v.is_null() ? QString("<null>") : QString::fromStdString(v.get<std::string>()); };
        const Json napBody = lastBodyTo(f, "sleep_entries");
        QCOMPARE(text(napBody["notes"]), napNote);
        const QString day = QDate::currentDate().toString(Qt::ISODate);
        const QString nextDay = QDate::currentDate().addDays(1).toString(Qt::ISODate);
        QCOMPARE(text(napBody["sleep_start"]), day + "T13:05:00.000+02:00");
        QCOMPARE(text(napBody["sleep_end"]), nextDay + "T12:00:00.000+02:00");
        const Json milkBody = lastBodyTo(f, "milk_entries");
        QCOMPARE(text(milkBody["notes"]), milkNote);
        QCOMPARE(milkBody["amount_ml"].get<qint64>(), qint64(120));
        QCOMPARE(text(milkBody["milk_source"]), QString("breast"));
    }

    // A failed insert does not pass for success: the editor stays, says so,
    // and its next save replaces exactly what the first one wrote.
    void failedInsertKeepsTheEditorOpen() {
        SyncFixture f;
        withPreferences(f);
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        ChildLogEditorViewModel vm;
        vm.attachTo(*f.container);
        vm.open(&screen.vm, kAmahle);
        vm.addNappy();
        QSignalSpy messages(&vm, &ViewModel::message);
        QSignalSpy closes(&vm, &ChildLogEditorViewModel::closeRequested);
        f.server.injectFault("POST", "/rest/v1/nappy_entries", Fault{.status = 201, .body = R"({"id":"n"})", .times = 1});
        LogCapture log;
        vm.save(0);
        KESTRIN_TRY_VERIFY(!vm.saving());
        KESTRIN_TRY_COMPARE(messages.size(), 1);
        QVERIFY(messages.first().first().toString().startsWith("Error saving: "));
        QCOMPARE(closes.size(), 0);
        QCOMPARE(log.startingWith("[ChildLogEditor] nappy save failed: ").size(), 1);
        // The other rows were written.
        QCOMPARE(backendCount(f, "sleep_entries", "daily_log_id = ?", {kAmahleLog}), 1);
        QCOMPARE(backendCount(f, "nappy_entries", "daily_log_id = ?", {kAmahleLog}), 1);
        QCOMPARE(vm.form().nappy.size(), 2); // the form is as it was

        vm.save(0);
        KESTRIN_TRY_COMPARE(closes.size(), 1);
        QCOMPARE(backendCount(f, "sleep_entries", "daily_log_id = ?", {kAmahleLog}), 1);
        QCOMPARE(backendCount(f, "nappy_entries", "daily_log_id = ?", {kAmahleLog}), 2);
    }

    // A user without a school role saves nothing and hears nothing.
    void noRoleSavesNothing() {
        SyncFixture f;
        withPreferences(f);
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        ChildLogEditorViewModel vm;
        vm.attachTo(*f.container);
        vm.open(&screen.vm, kZara);
        f.signInAs("waiting@demo.kestrin.test");
        f.container->invalidate(currentUserProvider);
        QSignalSpy messages(&vm, &ViewModel::message);
        QVERIFY(!await(vm.saveNow()));
        QVERIFY(careLogWrites(f).isEmpty());
        QCOMPARE(messages.size(), 0);
        QVERIFY(!vm.saving());
    }

    // The teacher's morning offline: present with a mood, a nap, two nappies
    // and a bottle, "Next", back to the child (the rows are there), saved
    // again; back online every entry arrives once, on the child's one log.
    void dayRecordedOfflineArrivesOnce() {
        SyncFixture f;
        withPreferences(f);
        Screen screen(f);
        KESTRIN_TRY_VERIFY(screen.ready());
        // The first child of the list without a log of today.
        QString child;
        const QAbstractItemModel *tiles = screen.vm.tiles();
        for (int r = 0; r + 1 < tiles->rowCount() && child.isEmpty(); ++r)
            if (!cell(tiles, r, "hasLog").toBool())
                child = cell(tiles, r, "childId").toString();
        QVERIFY(!child.isEmpty());
        f.server.setUnreachable(true);

        ChildLogEditorViewModel vm;
        vm.attachTo(*f.container);
        vm.open(&screen.vm, child);
        QVERIFY(vm.hasNext());
        vm.setPresent(true);
        vm.pickMood(0);
        vm.addSleep();
        vm.addNappy();
        vm.addNappy();
        vm.setNappyType(vm.form().nappy.last().key, int(NappyType::dirty));
        vm.addMilk();
        vm.setMilkAmount(vm.form().milk.first().key, "150");
        QSignalSpy steps(&vm, &ChildLogEditorViewModel::stepRequested);
        vm.save(1);
        KESTRIN_TRY_COMPARE(steps.size(), 1);
        QCOMPARE(steps.first().first().toString(), screen.vm.editorOpening(child)->nextChildId);
        QVERIFY(!f.operations().empty());

        // Back to Zara: the list holds what was saved.
        ChildLogEditorViewModel again;
        again.attachTo(*f.container);
        again.open(&screen.vm, child);
        QCOMPARE(again.mood(), 0);
        QCOMPARE(again.sleepRows()->rowCount(), 1);
        QCOMPARE(again.nappyRows()->rowCount(), 2);
        QCOMPARE(again.milkRows()->rowCount(), 1);
        QCOMPARE(cell(again.milkRows(), 0, "amountText").toString(), QString("150"));
        QCOMPARE(cell(again.nappyRows(), 1, "nappyType").toInt(), int(NappyType::dirty));
        QSignalSpy closes(&again, &ChildLogEditorViewModel::closeRequested);
        again.save(0);
        KESTRIN_TRY_COMPARE(closes.size(), 1);
        const DailyLog held = *screen.vm.editorOpening(child)->log;
        QCOMPARE(held.sleepEntries.size(), 1);
        QCOMPARE(held.nappyEntries.size(), 2);
        QCOMPARE(held.milkEntries.size(), 1);

        // Online again: the outbox drains and the backend has each entry once.
        f.server.setUnreachable(false);
        await(f.container->read(syncWorkerProvider)->drain(), 30000);
        KESTRIN_TRY_VERIFY(f.operations().empty());
        const QList<Json> logs = f.backendRows("daily_logs", "child_id = ? AND log_date = ?",
                                               {child, QDate::currentDate().toString(Qt::ISODate)});
        QCOMPARE(logs.size(), 1);
        const QString logId = QString::fromStdString(logs.first()["id"].get<std::string>());
        QCOMPARE(logs.first()["arrival_mood"].get<std::string>(), std::string("happy"));
        QCOMPARE(backendCount(f, "sleep_entries", "child_id = ?", {child}), 1);
        QCOMPARE(backendCount(f, "nappy_entries", "child_id = ?", {child}), 2);
        QCOMPARE(backendCount(f, "milk_entries", "child_id = ?", {child}), 1);
        QCOMPARE(backendCount(f, "sleep_entries", "daily_log_id = ?", {logId}), 1);
        QCOMPARE(backendCount(f, "nappy_entries", "daily_log_id = ?", {logId}), 2);
        QCOMPARE(backendCount(f, "milk_entries", "daily_log_id = ? AND amount_ml = 150", {logId}), 1);
    }
};

QTEST_GUILESS_MAIN(TestChildLogEditor)
#include "tst_child_log_editor.moc"
