// The calendar's decisions as tables (the month's range, the events of a
// month with the yearly ones, what each day holds, its markers, the chosen
// class, the day panel, the birthday texts, the event form's dates, checks
// and saved row, where a picker opens), and its view models over the
// stand-in: an administrator pages months, opens a day with a birthday and
// an event, adds an event over a month end, edits and deletes it; a teacher
// keeps nothing and sees the own class; a failed log read shows no
// attendance.
#include "../auth/auth_fixture.h"
#include "item_reach.h"
#include "qml_test_environment.h"

#include "features/auth/auth_providers.h"
#include "features/calendar/calendar_decisions.h"
#include "features/calendar/calendar_providers.h"
#include "features/calendar/calendar_view_model.h"
#include "features/calendar/event_form_view_model.h"
#include "test_waits.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::calendar;
using namespace ::testing;
using json = nlohmann::ordered_json;
using kestrin::standin::Fault;

namespace {

const QString kSchool = QString::fromLatin1(StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(StandinServer::kDemoClassId);
const QString kLions = QString::fromLatin1(StandinServer::kDemoSecondClassId);
const QString kOwnerEmail = QStringLiteral("owner@demo.kestrin.test");

// Reads an ISO date such as "2025-03-02". Text that is no date gives an invalid QDate instead of
// an error, so a mistyped literal shows up as a failed comparison further on.
QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }

// Fills in what the calendar rules look at and leaves the description, the scope and the target
// classes at their defaults. The colour stays unset unless given, so an event then takes the
// colour of its type. A test that needs another field sets it on the returned copy.
CalendarEvent makeEvent(const QString &id, const char *start, const char *end, bool yearly = false,
                    CalendarEventType type = CalendarEventType::SchoolEvent, std::optional<QString> colour = {}) {
    CalendarEvent e;
    e.id = id;
    e.schoolId = QStringLiteral("s");
    e.title = QStringLiteral("Event ") + id;
    e.startDate = d(start);
    e.endDate = d(end);
    e.isYearly = yearly;
    e.eventType = type;
    e.color = std::move(colour);
    return e;
}

// Keeps the order of the list, so comparing the result checks the sorting of events as well as
// which ones are there.
QStringList idsOf(const QList<CalendarEvent> &events) {
    QStringList ids;
    for (const CalendarEvent &e : events)
        ids << e.id;
    return ids;
}

// The day keys of a table, sorted.
template<class T>
QStringList keysOf(const QHash<QString, QList<T>> &table) {
    // A QHash hands out its keys in no fixed order. They are sorted here because the day keys are
    // zero-padded year-month-day texts, for which text order is also date order.
    QStringList keys = table.keys();
    keys.sort();
    return keys;
}

// HexArgb writes the alpha first, so an opaque #112233 comes out as "#FF112233". Expected colours
// must therefore have eight digits, in capitals.
QStringList names(const QList<QColor> &colours) {
    QStringList out;
    for (const QColor &c : colours)
        out << c.name(QColor::HexArgb).toUpper();
    return out;
}

SchoolClass schoolClass(const QString &id) {
    SchoolClass c;
    c.id = id;
    c.name = id;
    return c;
}

// Looks up the role number by its name. A name the model does not know gives 0, which is
// Qt::DisplayRole, so a misspelt role reads the display text rather than failing here.
int roleOf(const QAbstractItemModel *m, const char *name) { return m->roleNames().key(name); }

// One text per row, from the top row down; the tests rely on this for what comes first and last in
// the panel.
QStringList column(const QAbstractItemModel *m, const char *role) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data(roleOf(m, role)).toString();
    return out;
}

// A stand-in with the demo school and a container signed in as one of its staff.
struct Signed {
    // Tests declare their view models after their Signed, so these are destroyed first and the
    // container they are attached to is still there while they go.
    AuthFixture f;
    explicit Signed(const QString &email) {
        // The sign-in is awaited before the log of requests is cleared, so its own calls do not
        // count in a test. Loads that the sign-in sets off may still arrive afterwards, which is
        // why tests compare counts with a number taken just before the step they check.
        await(f.container->notifier(authNotifierProvider).signInWithEmail(email, f.server.demoPassword()));
        f.server.clearRequests();
    }
    // Loads still under way (a provider rebuilt for the signed-in user) end
    // before the client they use goes.
    ~Signed() {
        // Starting from -1 keeps the first round from counting as quiet. The loop ends after four
        // rounds in a row without a new request: with 7 requests throughout, round one sets seen
        // to 7 and rounds two to five count up to 4, about 300 ms in all. One more request sets
        // the count back to 0. The member f is destroyed after this body, so the server and the
        // container are alive during the wait.
        qsizetype seen = -1;
        for (int quiet = 0; quiet < 4;) {
            QTest::qWait(60);
            const qsizetype now = f.server.requests().size();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
    }
    // Keeps the requests to exactly this table's path and with this method. Counts taken without a
    // second argument are therefore reads, and a POST or PATCH to the same table does not disturb
    // them.
    QList<kestrin::standin::RecordedRequest> calls(const QString &table, const QByteArray &method = "GET") const {
        QList<kestrin::standin::RecordedRequest> out;
        for (const auto &r : f.requests(QStringLiteral("/rest/v1/") + table))
            if (r.path == QStringLiteral("/rest/v1/") + table && r.method == method)
                out << r;
        return out;
    }
    QList<json> rows(const QString &sql, const QVariantList &args = {}) { return f.server.store().query(sql, args); }
};

// The query of a request, decoded.
QString paramsText(const kestrin::standin::RecordedRequest &r) { return QUrl::fromPercentEncoding(r.query.toUtf8()); }

// The last argument turns parse exceptions off: a body that is not JSON gives a discarded value at
// this point instead of throwing.
json bodyOf(const kestrin::standin::RecordedRequest &r) { return json::parse(r.body.toStdString(), nullptr, false); }

// True once the classes are there and the footer has left its loading state. It says nothing about
// birthdays; a test that depends on them waits for panelSourcesLoaded.
bool settled(CalendarViewModel &vm) { return !vm.classesLoading() && vm.panelFooter() != int(PanelFooter::Loading); }

// Every source of the day panel's rows has come for the class and the month
// shown: the month's events (with the yearly ones), the class's birthdays and
// the staff's birthdays. The panel footer waits for the events and the logs
// only, so a test that compares the rows' order waits for this.
bool panelSourcesLoaded(ProviderContainer &c, CalendarViewModel &vm) {
    // The month follows the focused date, so this also works after paging. The empty class is
    // ruled out before the reads, since the birthdays are keyed by class and && stops at the first
    // false part. MonthEventsKey takes the month first and the year last; both are numbers, so
    // swapping them would still compile and would ask for another key.
    const QDate month = vm.focusedDate();
    return settled(vm) && !vm.selectedClassId().isEmpty() &&
           c.read(monthEventsProvider(MonthEventsKey{month.month(), kSchool, month.year()})).isData() &&
           c.read(classBirthdaysProvider(vm.selectedClassId())).isData() &&
           c.read(staffBirthdaysProvider(kSchool)).isData();
}

} // namespace

class TestCalendar : public QObject {
    Q_OBJECT

private slots:
    // --- Decisions ---------------------------------------------------------------------------

    void monthRangeOf_data() {
        // The rows cover months of 31, 28, 29 and 30 days and the last month of a year. 2028
        // divides by four and has a 29 February, 2025 does not.
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("January") << 2025 << 1 << "2025-01-01" << "2025-01-31";
        QTest::newRow("February") << 2025 << 2 << "2025-02-01" << "2025-02-28";
        QTest::newRow("February of a leap year") << 2028 << 2 << "2028-02-01" << "2028-02-29";
        QTest::newRow("April") << 2026 << 4 << "2026-04-01" << "2026-04-30";
        QTest::newRow("December") << 2026 << 12 << "2026-12-01" << "2026-12-31";
    }
    void monthRangeOf() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // Both ends belong to the range, as in 2026-04-01 to 2026-04-30. The brackets around
        // MonthRange are needed because the macro would otherwise split its argument at the comma
        // inside the braces.
        QCOMPARE(monthRange(year, month), (MonthRange{from, to}));
        // The key pads month and day to two digits: February 2025 must give "2025-02-07". Sorting
        // keys as text and looking up markers by key both depend on this.
        QCOMPARE(dateKey(QDate(year, month, 7)), QStringLiteral("%1-%2-07").arg(year).arg(month, 2, 10, QLatin1Char('0')));
    }

    // The month's events first, then the yearly ones stored in that month
    // (any year) that the month's list does not hold, in their order.
    void monthEventsWithYearly_data() {
        QTest::addColumn<QStringList>("month");
        QTest::addColumn<int>("monthNumber");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no yearly of the month") << QStringList{"a", "b"} << 5 << QStringList{"a", "b"};
        QTest::newRow("yearly of the month added") << QStringList{"a"} << 3 << QStringList{"a", "y2023", "y2024"};
        // The two lists are matched by id. y2024 is already in the month's list and keeps its
        // place there, so y2023 is the one added at the end.
        QTest::newRow("yearly already in the month's list once")
            << QStringList{"y2024", "a"} << 3 << QStringList{"y2024", "a", "y2023"};
        QTest::newRow("empty month") << QStringList{} << 4 << QStringList{"yApril"};
    }
    void monthEventsWithYearly() {
        QFETCH(QStringList, month);
        QFETCH(int, monthNumber);
        QFETCH(QStringList, expected);
        QList<CalendarEvent> monthEvents;
        // All these events are dated March 2025, even in the rows for April and May. The May row
        // still expects "a" and "b", so the merge takes the month's list as it comes and applies
        // the month number to the yearly ones.
        for (const QString &id : month)
            monthEvents << makeEvent(id, "2025-03-02", "2025-03-02", id.startsWith('y'));
        // y2023 falls on the 10th and y2024 on the 1st, yet y2023 is expected first: the added
        // events keep the order of the yearly list and are not sorted by day.
        const QList<CalendarEvent> yearly{makeEvent("y2023", "2023-03-10", "2023-03-10", true),
                                          makeEvent("y2024", "2024-03-01", "2024-03-02", true),
                                          makeEvent("yApril", "2021-04-27", "2021-04-27", true)};
        QCOMPARE(idsOf(mergeMonthEvents(monthEvents, yearly, monthNumber)), expected);
    }

    // Which days of the month on show list an event or a birthday.
    void daysOfTheMonth_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("yearly");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("days");
        // A span is cut to the month on show. 30 March to 2 April gives the 30th and 31st while
        // March is shown and, in the next row, the 1st and 2nd while April is.
        QTest::newRow("across a month end, March on show")
            << "2025-03-30" << "2025-04-02" << false << 2025 << 3 << QStringList{"2025-03-30", "2025-03-31"};
        QTest::newRow("across a month end, April on show")
            << "2025-03-30" << "2025-04-02" << false << 2025 << 4 << QStringList{"2025-04-01", "2025-04-02"};
        QTest::newRow("one day") << "2025-03-05" << "2025-03-05" << false << 2025 << 3 << QStringList{"2025-03-05"};
        QTest::newRow("another year, not yearly") << "2024-06-10" << "2024-06-12" << false << 2027 << 6 << QStringList{};
        // For a yearly event the stored year does not count: 10 to 12 June 2024 is listed on the
        // same three days of 2029. The row before has the same dates without the yearly flag and
        // lists nothing in 2027.
        QTest::newRow("yearly, moved into the year on show")
            << "2024-06-10" << "2024-06-12" << true << 2029 << 6
            << QStringList{"2029-06-10", "2029-06-11", "2029-06-12"};
        // 2025 has no 29 February, so the day passes to 1 March and belongs to March's table.
        // Birthdays follow the same rule below.
        QTest::newRow("yearly 29 February in a year without it")
            << "2024-02-29" << "2024-02-29" << true << 2025 << 3 << QStringList{"2025-03-01"};
        // With both dates put into 2026, the end, 2 January, would come before the start, 30
        // December. No day lies between them in that order, and the table is expected to be empty.
        QTest::newRow("yearly over the new year marks nothing")
            << "2024-12-30" << "2025-01-02" << true << 2026 << 12 << QStringList{};
        // The expected column holds just the first and the last day here; the test body counts the
        // days between.
        QTest::newRow("spanning the whole month and more")
            << "2025-01-20" << "2025-03-03" << false << 2025 << 2 << QStringList{"2025-02-01", "2025-02-28"};
    }
    void daysOfTheMonth() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, yearly);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QStringList, days);
        // The byte arrays made by toLatin1 live until the end of this statement, which is long
        // enough because makeEvent turns the texts into dates during the call. Keeping the
        // pointers for later would not work.
        const CalendarEvent e = makeEvent("e", start.toLatin1().constData(), end.toLatin1().constData(), yearly);
        const DayTables t = buildDayTables(year, month, {}, {e}, {}, {});
        QStringList keys = keysOf(t.events);
        // February 2025 must have 28 keys. Keys in a hash are distinct, so 28 of them running from
        // the 1st to the 28th leave no gap, and the two ends are enough for the comparison. Other
        // rows have two days as well, hence the check of the row's name.
        if (days.size() == 2 && QTest::currentDataTag() == QLatin1String("spanning the whole month and more")) {
            QCOMPARE(keys.size(), 28);
            keys = {keys.first(), keys.last()};
        }
        QCOMPARE(keys, days);
    }

    void birthdaysOfTheMonth_data() {
        QTest::addColumn<QString>("born");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("days");
        QTest::newRow("this month") << "2021-03-14" << 2025 << 3 << QStringList{"2025-03-14"};
        QTest::newRow("another month") << "2021-04-14" << 2025 << 3 << QStringList{};
        // Someone born on 29 February 2020 is listed on 1 March in 2025, so February 2025 must be
        // empty for them in the next row. In 2028 the 29th exists and the birthday stays there.
        QTest::newRow("29 February, year without it") << "2020-02-29" << 2025 << 3 << QStringList{"2025-03-01"};
        QTest::newRow("29 February, not in February then") << "2020-02-29" << 2025 << 2 << QStringList{};
        QTest::newRow("29 February, leap year") << "2020-02-29" << 2028 << 2 << QStringList{"2028-02-29"};
    }
    void birthdaysOfTheMonth() {
        QFETCH(QString, born);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QStringList, days);
        // The same birth date goes in once as a child's and once as a staff member's, so both
        // tables are held to one rule.
        const DayTables t = buildDayTables(year, month, {}, {}, {ChildBirthday{"Amy", QDate::fromString(born, Qt::ISODate)}},
                                           {StaffBirthday{"Ann Lee", "teacher", QDate::fromString(born, Qt::ISODate)}});
        QCOMPARE(keysOf(t.childBirthdays), days);
        QCOMPARE(keysOf(t.staffBirthdays), days);
    }

    // Birthdays grouped once by month give each month the birthdays the whole
    // list gives it, in list order, over 29 February and the year's turn.
    void birthdaysGroupedByMonth_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("names");
        // Leap comes in front because it is first in the list, not because of its date. The two
        // births on 1 March likewise stay in list order, 2021 before 2019.
        QTest::newRow("1 March of a year without 29 February, in list order")
            << 2025 << 3 << QStringList{"Leap", "March first", "Older March first", "Mid March"};
        // In 2028 Leap belongs to February again, ahead of someone born on the 28th: the order
        // within a month is the list's, not the day's. The month of a 29 February birth thus
        // depends on the year asked for and cannot be fixed when the groups are made.
        QTest::newRow("February of a leap year") << 2028 << 2 << QStringList{"Leap", "Last of February"};
        QTest::newRow("February of a year without it") << 2025 << 2 << QStringList{"Last of February"};
        QTest::newRow("March of a leap year") << 2028 << 3 << QStringList{"March first", "Older March first", "Mid March"};
        QTest::newRow("December") << 2025 << 12 << QStringList{"New year's eve"};
        QTest::newRow("January") << 2026 << 1 << QStringList{"New year's day"};
        QTest::newRow("a month without any") << 2025 << 7 << QStringList{};
    }
    void birthdaysGroupedByMonth() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QStringList, names);
        // The entries are deliberately out of date order, so that a sorted result would fail. The
        // one without a valid date must turn up in none of the months in the table.
        const QList<ChildBirthday> all{
            {"Leap", d("2020-02-29")},          {"March first", d("2021-03-01")}, {"New year's eve", d("2021-12-31")},
            {"No date", QDate()},               {"Older March first", d("2019-03-01")},
            {"New year's day", d("2022-01-01")}, {"Last of February", d("2020-02-28")}, {"Mid March", d("2018-03-15")}};
        const BirthdaysByMonth<ChildBirthday> grouped(all);
        QStringList got;
        for (const ChildBirthday &b : grouped.inMonth(year, month))
            got << b.firstName;
        QCOMPARE(got, names);
        // Each month's day table is the one the whole list makes.
        for (int y : {2024, 2025, 2028})
            for (int m = 1; m <= 12; ++m)
                QVERIFY2(buildDayTables(y, m, {}, {}, grouped.inMonth(y, m), {}).childBirthdays ==
                             buildDayTables(y, m, {}, {}, all, {}).childBirthdays,
                         qPrintable(QStringLiteral("%1-%2").arg(y).arg(m)));
    }

    // Log green first, each event's colour once, the birthday amber; three at most.
    void markersOfADay_data() {
        QTest::addColumn<bool>("log");
        QTest::addColumn<QStringList>("events"); // "id:type" or "id:#RRGGBB"
        QTest::addColumn<bool>("birthday");
        QTest::addColumn<QStringList>("expected");
        const QString green = "#FF9DC49C", amber = "#FFFFB300", blue = "#FF2196F3", pink = "#FFE91E63";
        QTest::newRow("nothing") << false << QStringList{} << false << QStringList{};
        QTest::newRow("a log") << true << QStringList{} << false << QStringList{green};
        QTest::newRow("log, event, birthday") << true << QStringList{"a:school"} << true
                                              << QStringList{green, blue, amber};
        // The limit cuts from the end. With a log, three events and a birthday there are five
        // candidates: green, pink and blue fill the three places, while the third event and the
        // amber are left out.
        QTest::newRow("log, three events and a birthday: log and the first two")
            << true << QStringList{"a:celebration", "b:school", "c:#112233"} << true << QStringList{green, pink, blue};
        // Doubles are told by the event's id, not by its colour. Two different school events give
        // blue twice, whereas the same id listed twice, as in the last row, gives it once and
        // leaves room for the amber.
        QTest::newRow("two events of one type give two dots")
            << false << QStringList{"a:school", "b:school"} << false << QStringList{blue, blue};
        QTest::newRow("an event's own colour") << false << QStringList{"a:#F4A259"} << false << QStringList{"#FFF4A259"};
        QTest::newRow("one event listed twice: one dot") << false << QStringList{"a:school", "a:school"} << true
                                                         << QStringList{blue, amber};
    }
    void markersOfADay() {
        QFETCH(bool, log);
        QFETCH(QStringList, events);
        QFETCH(bool, birthday);
        QFETCH(QStringList, expected);
        // The tables are filled by hand instead of through buildDayTables, so a day can hold the
        // same event twice. Logs are keyed by the date itself, events and birthdays by its dateKey
        // text; the two kinds of key are not interchangeable.
        DayTables t;
        const QDate day(2025, 3, 5);
        // An empty log is enough, since the green marker depends on a log being there and not on
        // what it says.
        if (log)
            t.logs[day] << DailyLog{};
        for (const QString &spec : events) {
            const QStringList parts = spec.split(':');
            // The text before the colon is the id and the text after it a colour or a type.
            // makeEvent leaves the colour unset, so a spec such as "a:school" gets the colour of
            // its type, while "a:#F4A259" shows its own.
            CalendarEvent e = makeEvent(parts[0], "2025-03-05", "2025-03-05");
            if (parts[1].startsWith('#'))
                e.color = parts[1];
            else
                e.eventType = parts[1] == "celebration" ? CalendarEventType::Celebration : CalendarEventType::SchoolEvent;
            t.events[dateKey(day)] << e;
        }
        // A staff birthday alone must bring the amber marker; no child birthday is set in these
        // rows.
        if (birthday)
            t.staffBirthdays[dateKey(day)] << StaffBirthday{};
        QCOMPARE(names(dayMarkers(t, day)), expected);
    }

    void rightsAndClassChoice_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("ownClass");
        QTest::addColumn<int>("classCount");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("chips");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("super_admin") << "super_admin" << "" << 2 << true << true << "c1";
        QTest::newRow("admin") << "admin" << "" << 2 << true << true << "c1";
        // A headmaster may choose among the classes but not manage events, so the two rights are
        // separate answers and have to be checked separately in the screen.
        QTest::newRow("headmaster: chips, no managing") << "headmaster" << "" << 2 << false << true << "c1";
        // A class of one's own counts for teachers and relief teachers. For a role that may
        // choose, c2 is passed over and the first class, c1, is taken.
        QTest::newRow("headmaster with a class still takes the first") << "headmaster" << "c2" << 2 << false << true
                                                                        << "c1";
        QTest::newRow("teacher: own class") << "teacher" << "c2" << 2 << false << false << "c2";
        QTest::newRow("relief teacher: own class") << "temp_teacher" << "c2" << 2 << false << false << "c2";
        QTest::newRow("teacher without a class: the first") << "teacher" << "" << 2 << false << false << "c1";
        // The chips need both the right to choose and more than one class. With a single class an
        // administrator gets none, though that class is still selected.
        QTest::newRow("one class: no chips") << "admin" << "" << 1 << true << false << "c1";
        QTest::newRow("no classes: nothing chosen") << "admin" << "" << 0 << true << false << "";
        QTest::newRow("no user") << "" << "" << 2 << false << false << "c1";
    }
    void rightsAndClassChoice() {
        QFETCH(QString, role);
        QFETCH(QString, ownClass);
        QFETCH(int, classCount);
        QFETCH(bool, manage);
        QFETCH(bool, chips);
        QFETCH(QString, chosen);
        // An empty text in the table stands for nobody signed in, passed as an empty optional and
        // not as some unknown role. Such a visitor may neither manage nor choose, but the first
        // class is still selected.
        const std::optional<KestrinRole> r = role.isEmpty() ? std::nullopt : std::optional(kestrinRoleFromString(role));
        QList<SchoolClass> classes;
        for (int i = 1; i <= classCount; ++i)
            classes << schoolClass(QStringLiteral("c%1").arg(i));
        QCOMPARE(mayManageEvents(r), manage);
        QCOMPARE(showClassChips(mayChooseClass(r), classes.size()), chips);
        const auto own = ownClass.isEmpty() ? std::nullopt : std::optional<QString>(ownClass);
        // No choice at all comes back as an empty optional; it is turned into empty text so the
        // table can write it as "".
        QCOMPARE(autoSelectedClass(r, own, classes).value_or(QString()), chosen);
    }

    void dayPanelSections_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("logs");
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("childBirthdays");
        QTest::addColumn<int>("footer");
        // Loading is looked at before the counts: three logs already known do not bring up the
        // attendance while something is still on its way.
        QTest::newRow("loading wins") << true << 3 << 1 << 1 << int(PanelFooter::Loading);
        QTest::newRow("nothing: empty day") << false << 0 << 0 << 0 << int(PanelFooter::EmptyDay);
        QTest::newRow("logs: attendance") << false << 3 << 0 << 0 << int(PanelFooter::Attendance);
        QTest::newRow("logs and an event: attendance") << false << 2 << 1 << 0 << int(PanelFooter::Attendance);
        // An event or a child's birthday alone means the day is not empty, but without logs there
        // is no attendance to show either, so the footer stays blank.
        QTest::newRow("an event only: nothing more") << false << 0 << 1 << 0 << int(PanelFooter::Nothing);
        QTest::newRow("a child birthday only: nothing more") << false << 0 << 0 << 1 << int(PanelFooter::Nothing);
    }
    void dayPanelSections() {
        QFETCH(bool, loading);
        QFETCH(int, logs);
        QFETCH(int, events);
        QFETCH(int, childBirthdays);
        QFETCH(int, footer);
        // Staff birthdays are not among the arguments, so this function cannot take them into
        // account. The enum values are compared as plain numbers, as the view model also exposes
        // them.
        QCOMPARE(int(panelFooter(loading, logs, events, childBirthdays)), footer);
    }

    void emptyDay_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("startLog");
        // The rows are laid out around this day, and emptyDay passes the same date as today.
        // Changing one without the other would turn past days into future ones.
        const QDate today(2025, 3, 12); // a Wednesday
        // The weekend is decided before past or future: Saturday the 8th lies before today and
        // Sunday the 16th after it, and both get the same text and no offer to start a log.
        QTest::newRow("Saturday in the past") << QDate(2025, 3, 8) << "c" << "Weekend 🎉" << false;
        QTest::newRow("Sunday in the future") << QDate(2025, 3, 16) << "c" << "Weekend 🎉" << false;
        QTest::newRow("future weekday") << QDate(2025, 3, 13) << "c" << "No log yet for this date." << false;
        // Today is treated like a past weekday, not like a future one: a log can be started at
        // once. The last row shows that the offer also needs a class to start it for.
        QTest::newRow("today") << today << "c" << "No log recorded for this day." << true;
        QTest::newRow("past weekday") << QDate(2025, 3, 3) << "c" << "No log recorded for this day." << true;
        QTest::newRow("past weekday without a class") << QDate(2025, 3, 3) << "" << "No log recorded for this day."
                                                      << false;
    }
    void emptyDay() {
        QFETCH(QDate, day);
        QFETCH(QString, classId);
        QFETCH(QString, text);
        QFETCH(bool, startLog);
        const EmptyDayKind kind = emptyDayKind(day, QDate(2025, 3, 12));
        QCOMPARE(emptyDayText(kind), text);
        QCOMPARE(offersStartLog(kind, classId), startLog);
    }

    void panelTexts() {
        const QDate day(2025, 3, 7);
        QCOMPARE(panelHeaderText(day), QStringLiteral("Friday, 7 March 2025"));
        QCOMPARE(openLogText(day), QStringLiteral("Open 7 Mar Daily Log"));
        QCOMPARE(startLogText(day), QStringLiteral("Start 7 Mar Log"));
        QCOMPARE(presentText(2), QStringLiteral("2 present"));
        QCOMPARE(absentText(1), QStringLiteral("1 absent"));
        QCOMPARE(formDateText(day), QStringLiteral("7 Mar 2025"));
        QCOMPARE(deleteEventQuestion("Sports day"), QStringLiteral("Remove \"Sports day\" from the calendar?"));
        CalendarEvent holiday = makeEvent("h", "2025-03-07", "2025-03-07", false, CalendarEventType::Holiday);
        QCOMPARE(eventSubtitle(holiday), QStringLiteral("Holiday / School Closed"));
        // This makes the description present but empty, unlike the unset one of the check before.
        // Both must fall back to the name of the event type.
        holiday.description = QString();
        QCOMPARE(eventSubtitle(holiday), QStringLiteral("Holiday / School Closed"));
        holiday.description = QStringLiteral("Closed for the day");
        QCOMPARE(eventSubtitle(holiday), QStringLiteral("Closed for the day"));
    }

    void birthdayTexts_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("staffText");
        QTest::newRow("admin") << "admin" << "Ann Lee – Administrator (turns 35)";
        QTest::newRow("headmaster") << "headmaster" << "Ann Lee – Headmaster (turns 35)";
        QTest::newRow("teacher") << "teacher" << "Ann Lee – Teacher (turns 35)";
        QTest::newRow("relief teacher") << "temp_teacher" << "Ann Lee – Relief Teacher (turns 35)";
        // Roles without a title of their own, and texts that name no role, are shown as Staff.
        QTest::newRow("super_admin") << "super_admin" << "Ann Lee – Staff (turns 35)";
        QTest::newRow("no role") << "staff" << "Ann Lee – Staff (turns 35)";
    }
    void birthdayTexts() {
        QFETCH(QString, role);
        QFETCH(QString, staffText);
        // The age is the year shown minus the year of birth, 2025 - 2021 = 4 here and 2025 - 1990
        // = 35 for the staff. It is the age reached on that birthday, whether or not the day has
        // passed.
        QCOMPARE(childBirthdayText(ChildBirthday{"Amy", QDate(2021, 5, 1)}, 2025), QStringLiteral("Amy’s Birthday – turns 4"));
        QCOMPARE(staffBirthdayText(StaffBirthday{"Ann Lee", role, QDate(1990, 5, 1)}, 2025), staffText);
    }

    // The panel lists child birthdays, staff birthdays, then events (one row per event).
    void panelRowOrder() {
        // The event is handed in twice and must give one row. The two staff members share a name
        // and a birth date but differ in role, and both are kept: equal names do not make one
        // person.
        const CalendarEvent e = makeEvent("e1", "2025-03-07", "2025-03-07", true);
        const QList<DayPanelRow> rows =
            dayPanelRows({ChildBirthday{"Amy", QDate(2021, 3, 7)}}, {StaffBirthday{"Ann", "teacher", QDate(1990, 3, 7)},
                                                                      StaffBirthday{"Ann", "admin", QDate(1990, 3, 7)}},
                         {e, e}, 2025);
        QStringList kinds;
        for (const DayPanelRow &r : rows)
            kinds << r.kind;
        QCOMPARE(kinds, (QStringList{"childBirthday", "staffBirthday", "staffBirthday", "event"}));
        QCOMPARE(rows.last().subtitle, QStringLiteral("School Event"));
        QVERIFY(rows.last().yearly);
    }

    // --- The event form's rules ------------------------------------------------------------------

    void startPicking_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<QDate>("newEnd");
        // The end moves just far enough to not lie before the start: picking the 9th for 3 to 5
        // March gives 9 to 9 March, and the old length of three days is not kept. An earlier
        // start, as in the next row, makes the event longer instead.
        QTest::newRow("after the end moves the end") << d("2025-03-03") << d("2025-03-05") << d("2025-03-09")
                                                     << d("2025-03-09");
        QTest::newRow("before the end keeps it") << d("2025-03-03") << d("2025-03-05") << d("2025-03-01")
                                                 << d("2025-03-05");
        QTest::newRow("on the end keeps it") << d("2025-03-03") << d("2025-03-05") << d("2025-03-05")
                                             << d("2025-03-05");
    }
    void startPicking() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QDate, picked);
        QFETCH(QDate, newEnd);
        QCOMPARE(startPicked({start, end}, picked), (EventDates{picked, newEnd}));
    }

    void span_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("text");
        // Both ends count, so the same date twice is one day and gets an empty text. 30 December
        // to 2 January is four days: the 30th, the 31st, the 1st and the 2nd.
        QTest::newRow("one day: no line") << d("2025-03-03") << d("2025-03-03") << 1 << "";
        QTest::newRow("3 to 5 March") << d("2025-03-03") << d("2025-03-05") << 3 << "3 days";
        QTest::newRow("over a month end") << d("2025-03-31") << d("2025-04-01") << 2 << "2 days";
        QTest::newRow("over a DST-free year end") << d("2025-12-30") << d("2026-01-02") << 4 << "4 days";
    }
    void span() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, days);
        QFETCH(QString, text);
        QCOMPARE(spanDays(start, end), days);
        QCOMPARE(spanText(start, end), text);
    }

    void saveChecks_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<int>("check");
        QTest::newRow("fine") << "Sports day" << int(CalendarEventScope::SchoolWide) << QStringList{} << int(SaveCheck::Ok);
        QTest::newRow("empty title") << "" << int(CalendarEventScope::SchoolWide) << QStringList{}
                                     << int(SaveCheck::EmptyTitle);
        // This row breaks both rules, with a blank title and no class for a class event. The title
        // is reported, so it is checked first, after spaces are taken off.
        QTest::newRow("title of spaces") << "   " << int(CalendarEventScope::ClassSpecific) << QStringList{}
                                         << int(SaveCheck::EmptyTitle);
        QTest::newRow("specific without a class") << "Outing" << int(CalendarEventScope::ClassSpecific)
                                                  << QStringList{} << int(SaveCheck::NoClass);
        QTest::newRow("specific with a class") << "Outing" << int(CalendarEventScope::ClassSpecific)
                                               << QStringList{"c1"} << int(SaveCheck::Ok);
    }
    void saveChecks() {
        QFETCH(QString, title);
        QFETCH(int, scope);
        QFETCH(QStringList, classes);
        QFETCH(int, check);
        EventForm form;
        form.title = title;
        form.scope = CalendarEventScope(scope);
        form.classIds = classes;
        QCOMPARE(int(checkEventForm(form)), check);
    }

    // The row a form saves: trimmed texts, a blank description as null, the
    // ticked classes whatever the scope, never a colour.
    void savedRow() {
        // The stored event has a colour and an unsorted list of classes on purpose: the colour
        // must be gone from the saved row, and the classes must keep the order c2, c1.
        CalendarEvent stored = makeEvent("e9", "2019-09-24", "2019-09-24", true, CalendarEventType::Celebration,
                                     QStringLiteral("#112233"));
        stored.targetClassIds = {"c2", "c1"};
        EventForm form = formOf(stored);
        form.schoolId = "school";
        form.title = "  Heritage Day ";
        form.description = "   ";
        // Going school-wide hides the class choice but does not empty it; the ticked classes are
        // still part of the row below.
        form.scope = CalendarEventScope::SchoolWide;
        const CalendarEvent saved = eventToSave(form);
        QCOMPARE(saved.id, QStringLiteral("e9"));
        // The id is compared on its own above because the insert map does not carry it. The json
        // type here is ordered_json, whose objects compare with their key order too, so the keys
        // have to be written in the order toInsertMap puts them.
        QCOMPARE(saved.toInsertMap(), json::parse(R"({"school_id":"school","title":"Heritage Day","description":null,
            "start_date":"2019-09-24","end_date":"2019-09-24","event_type":"celebration","scope":"school_wide",
            "target_class_ids":["c2","c1"],"color":null,"is_yearly":true})"));
        form.description = " Dress up ";
        QCOMPARE(eventToSave(form).description, std::optional<QString>("Dress up"));
        // Toggling takes out a class that is there and appends one that is not, leaving the others
        // in their order.
        QCOMPARE(toggledClass({"c2", "c1"}, "c2"), QStringList{"c1"});
        QCOMPARE(toggledClass({"c1"}, "c3"), (QStringList{"c1", "c3"}));
    }

    // A picker opens on its day moved into its range, never outside it.
    void pickerOpening_data() {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("opens");
        QTest::newRow("inside") << d("2026-05-05") << kFormFirst << kFormLast << d("2026-05-05");
        QTest::newRow("a yearly event of 2019") << d("2019-09-24") << kFormFirst << kFormLast << kFormFirst;
        QTest::newRow("after the last day") << d("2036-01-01") << kFormFirst << kFormLast << kFormLast;
        // The end picker's range begins at the chosen start, which here lies beyond the last day,
        // so the range is upside down. The first day has to win: settling for the last day would
        // open the picker before the event's start.
        QTest::newRow("end picker of a start after the last day")
            << d("2036-01-03") << d("2036-01-01") << kFormLast << d("2036-01-01");
        QTest::newRow("month view before 2024") << d("2023-11-30") << kMonthViewFirst << kMonthViewLast
                                                << kMonthViewFirst;
        QTest::newRow("month view after 2030") << d("2031-05-05") << kMonthViewFirst << kMonthViewLast
                                               << kMonthViewLast;
    }
    void pickerOpening() {
        QFETCH(QDate, initial);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QDate, opens);
        QCOMPARE(pickerInitialDate(initial, first, last), opens);
    }

    // --- The view models over the stand-in --------------------------------------------------------

    // An administrator: both classes as chips, the first chosen, the add
    // right; paging to the next month and back reads the next month, and
    // this month again while its kept rows show.
    void administratorPagesMonths() {
        Signed s(kOwnerEmail);
        CalendarViewModel vm;
        // The testers are attached while the lists are still empty, so they also watch the first
        // fill and the later reloads for rows inserted or removed without the proper signals. In
        // this mode a breach fails the test.
        QAbstractItemModelTester chipsTester(vm.classChips(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester rowsTester(vm.panelRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        vm.attachTo(*s.f.container);
        KESTRIN_TRY_VERIFY(settled(vm));
        QVERIFY(vm.mayManageEvents());
        QVERIFY(vm.showClassChips());
        QCOMPARE(vm.classChips()->rowCount(), 2);
        QCOMPARE(vm.selectedClassId(), column(vm.classChips(), "classId").first());

        const QDate today = QDate::currentDate();
        // Counting from the first of the month keeps the step exact at its end, as 31 January plus
        // one month would be cut to a day in February. From December it goes on to January of the
        // next year.
        const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
        // The book week runs over the month end: marked on this month's last two days.
        const QDate lastDay = nextMonth.addDays(-1);
        KESTRIN_TRY_VERIFY(vm.markers().contains(dateKey(lastDay)));
        QVERIFY(vm.markers().contains(dateKey(lastDay.addDays(-1))));
        // Taken after the first month has come, so that the reads from here on can be told apart
        // from those of the opening.
        const int eventReads = s.calls("calendar_events").size();

        // The focused and the selected day move at once, without waiting for data: paging to a
        // month other than today's selects its first day. Returning to the current month below
        // selects today instead.
        vm.showMonth(nextMonth.year(), nextMonth.month());
        QCOMPARE(vm.focusedDate(), nextMonth);
        QCOMPARE(vm.selectedDate(), nextMonth);
        KESTRIN_TRY_VERIFY(settled(vm));
        KESTRIN_TRY_VERIFY(vm.markers().contains(dateKey(nextMonth)));
        QVERIFY(vm.markers().contains(dateKey(nextMonth.addDays(1))));
        const auto reads = s.calls("calendar_events");
        QVERIFY(reads.size() > eventReads);
        const MonthRange range = monthRange(nextMonth.year(), nextMonth.month());
        bool readNextMonth = false;
        // The filter asks for overlap, not for containment: the start is no later than the month's
        // end and the end no earlier than its beginning. For April 2025 this also finds an event
        // from 30 March to 2 April. Other reads of the table may be among the new ones, so one
        // match is enough.
        for (const auto &r : reads.mid(eventReads))
            readNextMonth |= paramsText(r).contains(
                QStringLiteral("start_date=lte.%1&end_date=gte.%2").arg(range.to, range.from));
        QVERIFY(readNextMonth);

        // Back on this month: the kept rows show at once, and the month is
        // read again (another user may have changed it meanwhile).
        const int eventsBefore = s.calls("calendar_events").size();
        const int logsBefore = s.calls("daily_logs").size();
        vm.showMonth(today.year(), today.month());
        QCOMPARE(vm.selectedDate(), today);
        // Checked without waiting, directly after the call: the marker has to come from the rows
        // kept from before, not from the new read.
        QVERIFY(vm.markers().contains(dateKey(lastDay)));
        KESTRIN_TRY_VERIFY(settled(vm));
        KESTRIN_TRY_VERIFY(s.calls("calendar_events").size() > eventsBefore);
        KESTRIN_TRY_VERIFY(s.calls("daily_logs").size() > logsBefore);
        QVERIFY(vm.markers().contains(dateKey(lastDay)));

        // Another class re-keys the logs; the events stay.
        vm.selectClass(kLions);
        KESTRIN_TRY_VERIFY(settled(vm));
        QCOMPARE(vm.selectedClassId(), kLions);
        QVERIFY(s.calls("daily_logs").last().query.contains(QStringLiteral("class_id=eq.") + kLions));
    }

    // The class's birthdays read again when the screen shows again: the same
    // list keeps the day as it was, a birth date changed at the backend moves
    // the child to the new day.
    void birthdaysReadAgain() {
        Signed s(kOwnerEmail);
        const QDate today = QDate::currentDate();
        // The first and the second exist in every month and lie in the same one, so the test needs
        // no paging whatever day it runs on.
        const QDate first(today.year(), today.month(), 1);
        const QDate second = first.addDays(1);
        const QList<json> kids = s.rows("SELECT id FROM children WHERE class_id = ? AND is_active = 1 LIMIT 1",
                                        {kButterflies});
        QCOMPARE(kids.size(), 1);
        const QString child = QString::fromStdString(kids.first()["id"].get<std::string>());
        // A name of its own keeps other children whose birthday falls on the same day from being
        // taken for this one.
        const QString name = QStringLiteral("Zanele Birthday");
        // The store is changed before the view model is attached, so its first load already brings
        // this birth date. Neither of the two days used can be 29 February, so going back three
        // years keeps month and day.
        s.f.server.store().exec("UPDATE children SET first_name = ?, date_of_birth = ? WHERE id = ?",
                                {name, first.addYears(-3).toString(Qt::ISODate), child});

        CalendarViewModel vm;
        vm.attachTo(*s.f.container);
        KESTRIN_TRY_VERIFY(!vm.selectedClassId().isEmpty());
        vm.selectClass(kButterflies);
        KESTRIN_TRY_VERIFY(panelSourcesLoaded(*s.f.container, vm));
        // The title is a whole sentence with the age in it, so the name is searched for within it.
        // Exactly one hit is asked for: a child listed twice after a reload would fail as well.
        const auto listsChild = [&] {
            return column(vm.panelRows(), "title").filter(name).size() == 1;
        };
        vm.selectDay(first.startOfDay());
        KESTRIN_TRY_VERIFY(listsChild());
        QVERIFY(vm.markers().contains(dateKey(first)));

        // The rows are expected to look the same afterwards, so a higher count of requests is the
        // sign that the list was really read again.
        const int reads = s.calls("children").size();
        vm.shown();
        vm.shown(); // shown again: everything read again
        KESTRIN_TRY_VERIFY(s.calls("children").size() > reads && panelSourcesLoaded(*s.f.container, vm));
        QVERIFY(listsChild());

        // This goes past the app, as a change made by somebody else would. The view model learns
        // of it through the reload that follows.
        s.f.server.store().exec("UPDATE children SET date_of_birth = ? WHERE id = ?",
                                {second.addYears(-3).toString(Qt::ISODate), child});
        vm.reload();
        // The first day is still selected, so the child leaving it shows that the new list has
        // arrived. The second day can then be checked without another wait.
        KESTRIN_TRY_VERIFY(!listsChild());
        vm.selectDay(second.startOfDay());
        QVERIFY(listsChild());
        QVERIFY(vm.markers().contains(dateKey(second)));
    }

    // A day with a child birthday and an event lists both; adding an event
    // over the month end, editing its title and deleting it go to the
    // backend and reload the month on show.
    void administratorKeepsEvents() {
        Signed s(kOwnerEmail);
        const QDate today = QDate::currentDate();
        const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
        const QDate lastDay = nextMonth.addDays(-1);
        s.f.server.store().exec("UPDATE children SET date_of_birth = ? WHERE id = '5c4f2a10-0000-4000-8000-0000000000d1'",
                                {QStringLiteral("2023-%1").arg(lastDay.toString("MM-dd"))});
        CalendarViewModel vm;
        vm.attachTo(*s.f.container);
        KESTRIN_TRY_VERIFY(settled(vm));
        vm.selectClass(kButterflies);
        KESTRIN_TRY_VERIFY(settled(vm));

        // The day is in the month already shown, so its events need no new month to be read.
        vm.selectDay(lastDay.startOfDay());
        // The rows' order is compared below: the birthdays as well as the
        // events must have come. The demo's other birthdays and events may
        // fall on that day too.
        KESTRIN_TRY_VERIFY(panelSourcesLoaded(*s.f.container, vm));
        KESTRIN_TRY_VERIFY(column(vm.panelRows(), "title").contains(QStringLiteral("Book week")));
        QCOMPARE(column(vm.panelRows(), "kind").first(), QStringLiteral("childBirthday"));
        QCOMPARE(column(vm.panelRows(), "title").first(),
                 QStringLiteral("Amahle’s Birthday – turns %1").arg(lastDay.year() - 2023));
        QCOMPARE(column(vm.panelRows(), "kind").last(), QStringLiteral("event"));
        QCOMPARE(vm.panelHeader(), panelHeaderText(lastDay));

        // A new two-day event from the month's last day.
        EventFormViewModel form;
        // The form is set up before it is attached. Without an event id it is a new event, with
        // both dates on the day selected in the calendar, which the checks below confirm through
        // its start text and the missing span.
        vm.setUpForm(&form);
        form.attachTo(*s.f.container);
        QVERIFY(!form.isEdit());
        QCOMPARE(form.heading(), QStringLiteral("New Event"));
        QCOMPARE(form.startText(), formDateText(lastDay));
        QVERIFY(!form.spansDays());
        form.setTitle(QStringLiteral("  Camp  "));
        form.pickEnd(nextMonth.startOfDay());
        QCOMPARE(form.spanText(), QStringLiteral("2 days"));
        // The end picker begins at the event's start, so an end before the start cannot be picked.
        QCOMPARE(form.endFirst(), lastDay.startOfDay());
        QSignalSpy saved(&form, &EventFormViewModel::saved);
        form.save();
        // The flag must be up as soon as save returns, before any answer, because it is what makes
        // the second call below do nothing.
        QVERIFY(form.saving());
        form.save(); // a second click while it runs
        KESTRIN_TRY_COMPARE(saved.size(), 1);
        // Saved, the sheet closes and stays busy on its way out: a click
        // landing on it then adds no second event.
        QVERIFY(form.saving());
        form.save();
        // That nothing more is sent can be shown only by waiting a while; an immediate check would
        // pass before a second request had the time to go out.
        QTest::qWait(300);
        QCOMPARE(saved.size(), 1);
        // One insert for three calls of save. The title arrives without its spaces and the event
        // runs from the month's last day to the first of the next.
        const auto inserts = s.calls("calendar_events", "POST");
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(bodyOf(inserts[0])["title"], json("Camp"));
        QCOMPARE(bodyOf(inserts[0])["start_date"], json(dateKey(lastDay).toStdString()));
        QCOMPARE(bodyOf(inserts[0])["end_date"], json(dateKey(nextMonth).toStdString()));
        QCOMPARE(bodyOf(inserts[0])["color"], json(nullptr));
        // The form does not report an id for the new event, so it is looked up in the store by
        // title. The wait after it shows that the panel picked up the new row by itself, without a
        // reload from the test.
        const auto stored = s.rows("SELECT id FROM calendar_events WHERE title = 'Camp'");
        QCOMPARE(stored.size(), 1);
        const QString campId = QString::fromStdString(stored[0]["id"].get<std::string>());
        KESTRIN_TRY_VERIFY(column(vm.panelRows(), "eventId").contains(campId));

        // Its title edited from the panel.
        EventFormViewModel edit;
        // Given an id, the form takes over that event from the calendar. The end text proves it:
        // the day selected is the last of the month, but the stored end in the next one is shown.
        vm.setUpForm(&edit, campId);
        edit.attachTo(*s.f.container);
        QVERIFY(edit.isEdit());
        QCOMPARE(edit.buttonText(), QStringLiteral("Save Changes"));
        QCOMPARE(edit.title(), QStringLiteral("Camp"));
        QCOMPARE(edit.endText(), formDateText(nextMonth));
        edit.setTitle(QStringLiteral("Camp out"));
        QSignalSpy editSaved(&edit, &EventFormViewModel::saved);
        edit.save();
        KESTRIN_TRY_COMPARE(editSaved.size(), 1);
        const auto updates = s.calls("calendar_events", "PATCH");
        // Changing the title must be one PATCH limited to this event's id; the filter is in the
        // query, so without it the update would not be bound to a single row.
        QCOMPARE(updates.size(), 1);
        QVERIFY(updates[0].query.contains(QStringLiteral("id=eq.") + campId));
        KESTRIN_TRY_VERIFY(column(vm.panelRows(), "title").contains(QStringLiteral("Camp out")));

        // Deleted.
        vm.deleteEvent(campId);
        KESTRIN_TRY_VERIFY(!column(vm.panelRows(), "eventId").contains(campId));
        // The panel no longer listing the event does not prove that it was deleted, so the store
        // is asked as well.
        QVERIFY(s.rows("SELECT id FROM calendar_events WHERE id = ?", {campId}).isEmpty());
    }

    // Specific classes without a ticked class say so and send nothing; a
    // refused write keeps the form with an error and nothing is reloaded.
    void formRefusals() {
        Signed s(kOwnerEmail);
        CalendarViewModel vm;
        vm.attachTo(*s.f.container);
        KESTRIN_TRY_VERIFY(settled(vm));
        EventFormViewModel form;
        vm.setUpForm(&form);
        form.attachTo(*s.f.container);
        QSignalSpy notices(&form, &EventFormViewModel::notice);
        QSignalSpy saved(&form, &EventFormViewModel::saved);
        // An empty title is passed over in silence, unlike the missing class below, which brings a
        // notice.
        form.save(); // no title: nothing at all
        QCOMPARE(notices.size(), 0);
        form.setTitle("Outing");
        form.chooseScope("class_specific");
        QVERIFY(form.showClasses());
        QCOMPARE(form.classes()->rowCount(), 2);
        form.save();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("Select at least one class"));
        QVERIFY(s.calls("calendar_events", "POST").isEmpty());

        // With a class ticked and the scope back on the whole school, the form has nothing left to
        // object to, so the next save really reaches the backend.
        form.toggleClass(kLions);
        form.chooseScope("school_wide");
        // The fault serves one POST and is then used up, which lets the same form succeed when it
        // is saved again at the end.
        s.f.server.injectFault("POST", "/rest/v1/calendar_events", Fault{.status = 500, .body = R"({"message":"boom"})", .times = 1});
        // Counts reads, so the refused POST itself does not show in it. The number has to stay the
        // same, as a failed save must not reload the month.
        const int reads = s.calls("calendar_events").size();
        form.save();
        KESTRIN_TRY_COMPARE(notices.size(), 2);
        QVERIFY(notices[1][0].toString().startsWith(QStringLiteral("Error: ")));
        QCOMPARE(saved.size(), 0);
        // The busy flag has to fall again after a failure, or the later save would be ignored like
        // a second click. After a success it stays up.
        QVERIFY(!form.saving());
        QCOMPARE(form.title(), QStringLiteral("Outing"));
        QTest::qWait(50);
        QCOMPARE(s.calls("calendar_events").size(), reads);

        // The scope went back to all classes: the ticked class still travels.
        form.save();
        KESTRIN_TRY_COMPARE(saved.size(), 1);
        // The refused attempt was a POST to the same path, so the last one is taken to look at the
        // save that worked.
        const json body = bodyOf(s.calls("calendar_events", "POST").last());
        QCOMPARE(body["scope"], json("school_wide"));
        QCOMPARE(body["target_class_ids"], json::array({kLions.toStdString()}));
    }

    // A teacher: no chips, the own class, no managing; today's register of
    // the class (one present, one absent) with the way into its daily log.
    void teacherSeesTheOwnClass() {
        Signed s(kTeacher);
        CalendarViewModel vm;
        vm.attachTo(*s.f.container);
        KESTRIN_TRY_VERIFY(settled(vm));
        QVERIFY(!vm.mayManageEvents());
        QVERIFY(!vm.showClassChips());
        QCOMPARE(vm.selectedClassId(), kButterflies);
        const QDate today = QDate::currentDate();
        KESTRIN_TRY_COMPARE(vm.panelFooter(), int(PanelFooter::Attendance));
        QCOMPARE(vm.presentText(), QStringLiteral("1 present"));
        QCOMPARE(vm.absentText(), QStringLiteral("1 absent"));
        // The log's colour comes first in a day's list, whatever else falls on today, so the first
        // entry is enough to tell whether there is a log.
        QVERIFY(vm.markers().value(dateKey(today)).toList().first().value<QColor>() == QColor::fromRgba(kLogColour));
        // The view model does not open the log itself: it sends out the route with the class in it
        // and the start of the selected day, and leaves the navigation to its listener.
        QSignalSpy opened(&vm, &CalendarViewModel::dailyLogRequested);
        vm.openDailyLog();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toString(), QStringLiteral("/daily-log/") + kButterflies);
        QCOMPARE(opened[0][1].toDateTime(), today.startOfDay());
        const auto logReads = s.calls("daily_logs");
        // A single read means that the own class was settled before any logs were asked for.
        // Starting with another class and then switching would show as two.
        QCOMPARE(logReads.size(), 1);
        const MonthRange range = monthRange(today.year(), today.month());
        // The whole decoded query is compared, so the order of its parameters matters too. Both
        // bounds use the same column and include the month's first and last day.
        QCOMPARE(paramsText(logReads[0]), QStringLiteral("select=*&class_id=eq.%1&log_date=gte.%2&log_date=lte.%3")
                                              .arg(kButterflies, range.from, range.to));
    }

    // A failed read of the month's logs is no logs: no log marker and no
    // attendance, and nothing is reported.
    void failedLogReadShowsNoAttendance() {
        Signed s(kTeacher);
        // Set before the view model is attached, so that its first read of the logs meets the
        // fault.
        s.f.server.injectFault("GET", "/rest/v1/daily_logs", Fault{.status = 503, .body = "{}"});
        CalendarViewModel vm;
        QSignalSpy messages(&vm, &ViewModel::message);
        vm.attachTo(*s.f.container);
        KESTRIN_TRY_VERIFY(settled(vm));
        // Without this wait the checks below could pass simply because the logs had not been asked
        // for yet.
        KESTRIN_TRY_VERIFY(!s.calls("daily_logs").isEmpty());
        KESTRIN_TRY_VERIFY(vm.panelFooter() != int(PanelFooter::Loading));
        QVERIFY(vm.panelFooter() != int(PanelFooter::Attendance));
        // Goes through all marked days of the month. Looking at the first colour is enough, as the
        // log's green would stand in front of any other.
        for (const QVariant &colours : vm.markers())
            QVERIFY(colours.toList().first().value<QColor>() != QColor::fromRgba(kLogColour));
        QCOMPARE(messages.size(), 0);
    }

    // A selection made from outside (the screen's, after paging) is drawn
    // on its cell, and every day sits under its weekday.
    void monthViewDrawsTheSelection() {
        kestrin::test::QmlTestEnvironment env;
        // The scene has to be a file to be loaded by URL, and the folder is deleted along with
        // this object, so it must stay in scope for the whole test.
        QTemporaryDir dir;
        const QString path = dir.filePath("Harness.qml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // JavaScript counts months from 0, so new Date(2026, 11, 2) is 2 December 2026, while
        // select below takes 12 for the same month. The locale is fixed because it decides the
        // first day of the week; with en_US that is Sunday on every machine, and the comparison of
        // columns relies on it.
        file.write("import QtQuick\nimport QtQuick.Layouts\nimport Kestrin.Shared\n"
                   "Item { id: root; width: 900; height: 760\n property alias calendar: calendar\n"
                   " KestrinMonthCalendar { id: calendar; width: 420; height: 420\n"
                   "  locale: Qt.locale(\"en_US\")\n"
                   "  firstDate: new Date(2024, 0, 1); lastDate: new Date(2030, 0, 1); focusedDate: new Date(2026, 11, 2) } }\n");
        // Closing writes out what is still buffered; loading the scene before that could read an
        // incomplete file.
        file.close();
        QObject *root = env.create(QUrl::fromLocalFile(path));
        QVERIFY2(root, qPrintable(env.warnings().join('\n')));
        env.settle(30);
        auto *calendar = root->property("calendar").value<QObject *>();
        auto *state = calendar->property("calendarState").value<QObject *>();
        bool ok = false;
        // The state object is known only as a QObject, so its method is called by name with the
        // exact argument types. The result is kept in ok, since select reports whether it took the
        // day.
        QMetaObject::invokeMethod(state, "select", Q_RETURN_ARG(bool, ok), Q_ARG(int, 2026), Q_ARG(int, 12), Q_ARG(int, 20));
        QVERIFY(ok);
        env.settle(30);
        QQuickItem *cell = kestrin::test::findItem(env.window().contentItem(), "calendarDay-2026-12-20");
        QVERIFY(cell);
        QVERIFY(cell->property("info").value<QJSValue>().property("selected").toBool());
        // December 2026 starts on a Tuesday: its first sits above the
        // Tuesday after, right of its first Sunday (the days of November
        // keep their place).
        auto cellOf = [&](const char *key) { return kestrin::test::findItem(env.window().contentItem(), key); };
        // The cells are checked for existence first because their positions are read through the
        // pointers right after.
        QVERIFY(cellOf("calendarDay-2026-12-01") && cellOf("calendarDay-2026-12-08") && cellOf("calendarDay-2026-12-06"));
        // The same x means the same weekday column. The 1st and the 8th are Tuesdays and share
        // one; the 6th is a Sunday and stands further left.
        QCOMPARE(cellOf("calendarDay-2026-12-01")->x(), cellOf("calendarDay-2026-12-08")->x());
        QVERIFY(cellOf("calendarDay-2026-12-01")->x() > cellOf("calendarDay-2026-12-06")->x());
        QCOMPARE(cellOf("calendarDay-2026-11-30")->opacity(), 0.0);
    }

    // The month view opens on a month it can show, whatever today is.
    void monthViewClampsToday() {
        CalendarViewModel vm;
        // Replacing the clock is enough to move both dates; the view model is not attached to a
        // container here.
        vm.setToday([] { return QDate(2031, 5, 5); });
        QCOMPARE(vm.focusedDate(), kMonthViewLast);
        // The month on show is held within the range it can display, but the selected day remains
        // the real today, even outside that range.
        QCOMPARE(vm.selectedDate(), QDate(2031, 5, 5));
        vm.setToday([] { return QDate(2023, 5, 5); });
        QCOMPARE(vm.focusedDate(), kMonthViewFirst);
    }
};

// This main sets up a GUI application, which the Qt Quick window in monthViewDrawsTheSelection
// needs; a guiless one would not do for this class.
QTEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
