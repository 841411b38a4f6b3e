// Home shows the school as it is now: a write made elsewhere in the app (a
// register marked "All present", a conversation read) reaches the home
// figures without a pull, Home shown again reads what others changed, and
// after midnight by the app's clock the new day's header comes with the new
// day's figures.
#include "screen_harness.h"
#include "school_days.h"
#include "../../core/backend/task_wait.h"

#include "core/backend/supabase_client.h"
#include "core/router/router.h"
#include "features/dashboard/dashboard_decisions.h"
#include "features/dashboard/dashboard_view_model.h"
#include "support/clock.h"
#include "test_waits.h"

#include <QFloat16>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;
using ::testing::await;

namespace {

// Runs the real app through the harness and compares the view model's figures with counts taken
// from the server's own store, so the expected numbers follow the demo data. A test opens Home,
// changes one thing (through another screen, straight in the store, or by moving the clock) and
// waits for the view model to catch up. The server is shared by the tests, so what one of them
// writes is undone after it.
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);

// Takes the first column of the first row whatever its name, so the SQL must select an integer
// first: a row {"count(*)": 7} gives 7. No row at all also gives 0.
int count(const QString &sql, const QVariantList &args) {
    const auto rows = ScreenHarness::server().store().query(sql, args);
    return rows.isEmpty() ? 0 : int(rows.first().begin()->get<qint64>());
}

// Counts the whole school, so it matches only the figures of a user who is not tied to a class.
// The day is bound as ISO text such as 2025-03-07, the form in which the tests also write
// log_date.
int presentOn(const QDate &day) {
    return count("SELECT count(*) FROM daily_logs WHERE school_id = ? AND log_date = ? AND is_present = 1",
                 {kSchool, day.toString(Qt::ISODate)});
}

// Counts messages, not conversations: two unread ones in a single thread give 2. What the user
// sent is left out, however long the other side leaves it unread.
int unreadFor(const QString &userId) {
    return count("SELECT count(*) FROM messages m JOIN message_threads t ON t.id = m.thread_id "
                 "WHERE t.school_id = ? AND m.read_at IS NULL AND m.sender_id <> ?",
                 {kSchool, userId});
}

// A school day at or before today (a weekend gives the Friday before).
struct Home {
    std::unique_ptr<ScreenHarness> h;
    // Found among the screen's children and not owned here; it turns null if the page is
    // destroyed, which a test can check after navigating.
    QPointer<DashboardViewModel> vm;

    bool open(DemoUser user, std::shared_ptr<Clock> clock = {}) {
        h = std::make_unique<ScreenHarness>(ScreenOptions{.size = QSize(1280, 1400), .clock = std::move(clock)});
        // The order matters: the screen is waited for only once sign-in has succeeded, and a
        // failure of either ends the opening before anything is looked up.
        if (!h->signInQuickly(user) || !h->waitFor(QStringLiteral("dashboardScreen")))
            return false;
        QQuickItem *screen = h->find(QStringLiteral("dashboardScreen"));
        vm = screen ? screen->findChild<DashboardViewModel *>() : nullptr;
        return vm && QTest::qWaitFor([this] { return settled(); }, kPatienceMs);
    }
    // Three cards alone are not enough: where billing is shown, the third must already be the
    // overdue one. The cards' values are not looked at, so a figure may still arrive after this
    // turns true.
    bool settled() const {
        return vm && vm->hasUser() && vm->attendanceState()->status() == AsyncState::Status::Data &&
               vm->noticesState()->status() == AsyncState::Status::Data && vm->cards().size() == 3 &&
               (!vm->showBilling() || vm->cards().at(2).kind == dashboard::StatKind::Overdue);
    }
    QString unreadCard() const { return vm->cards().at(0).value; }
};

} // namespace

class TestDashboardFreshness : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, also a failed one, when the function's Home has
    // already gone.
    void cleanup() { ScreenHarness::resetServer(); }

    // "All present" on a class's register reaches the home figures (still
    // kept under the register) before the user goes back.
    void allPresentReachesHome() {
        const QDate day = schoolDayAtOrBefore(QDate::currentDate());
        // The app's today and `day` must be the same date: run on a Sunday, both the register and
        // Home work on the Friday.
        auto clock = std::make_shared<FixedClock>(QDateTime(day, QTime(10, 0)));
        Home home;
        QVERIFY(home.open(DemoUser::Headmaster, clock));
        QCOMPARE(home.vm->presentCount(), presentOn(day));
        const int butterflies = count("SELECT count(*) FROM children WHERE class_id = ? AND is_active = 1", {kButterflies});
        const int presentBefore = count(
            "SELECT count(*) FROM daily_logs WHERE class_id = ? AND log_date = ? AND is_present = 1",
            {kButterflies, day.toString(Qt::ISODate)});
        // With the whole class present already, the press would change nothing and the checks
        // below would pass without any refresh.
        QVERIFY(presentBefore < butterflies);

        // Pushed over Home rather than replacing it, so the view model under test stays alive
        // beneath the register.
        QVERIFY(home.h->push(QStringLiteral("/daily-log/") + kButterflies));
        QVERIFY(home.h->click(QStringLiteral("allPresent")));
        // The store is waited for first. Compared sooner, Home and the store could both still hold
        // the old count and agree.
        KESTRIN_TRY_COMPARE(count("SELECT count(*) FROM daily_logs WHERE class_id = ? AND log_date = ? AND "
                                  "is_present = 1",
                                  {kButterflies, day.toString(Qt::ISODate)}),
                            butterflies);
        QVERIFY(home.vm);
        KESTRIN_TRY_COMPARE(home.vm->presentCount(), presentOn(day));
        QVERIFY(home.vm->presentCount() > 0);
        QCOMPARE(home.h->location(), QStringLiteral("/daily-log/") + kButterflies);
        QVERIFY2(home.h->unexpectedWarnings().isEmpty(), qPrintable(home.h->unexpectedWarnings().join('\n')));
    }

    // Reading a conversation lowers the unread figure on Home.
    void readingAThreadLowersUnread() {
        Home home;
        QVERIFY(home.open(DemoUser::Headmaster));
        const QString me = demoUserId(DemoUser::Headmaster);
        const int before = unreadFor(me);
        QVERIFY(before > 0);
        // The unread value can come later than settled(), so it is waited for before it serves as
        // the starting point.
        KESTRIN_TRY_COMPARE(home.unreadCard(), QString::number(before));
        const auto threads = ScreenHarness::server().store().query(
            "SELECT t.id FROM message_threads t JOIN messages m ON m.thread_id = t.id "
            "WHERE t.school_id = ? AND m.read_at IS NULL AND m.sender_id <> ? LIMIT 1",
            {kSchool, me});
        QVERIFY(!threads.isEmpty());
        const QString thread = QString::fromStdString(threads.first()["id"].get<std::string>());

        QVERIFY(home.h->push(QStringLiteral("/messages/thread/") + thread));
        // Only a drop is asked for, not a drop of one, since the opened thread may hold several
        // unread messages. The card is then compared with what is really left.
        KESTRIN_TRY_VERIFY(unreadFor(me) < before);
        KESTRIN_TRY_COMPARE(home.unreadCard(), QString::number(unreadFor(me)));
        QVERIFY2(home.h->unexpectedWarnings().isEmpty(), qPrintable(home.h->unexpectedWarnings().join('\n')));
    }

    // Home shown again reads what another user changed meanwhile.
    void shownAgainReadsAgain() {
        Home home;
        QVERIFY(home.open(DemoUser::Headmaster));
        const QDate today = QDate::currentDate();
        KESTRIN_TRY_COMPARE(home.vm->presentCount(), presentOn(today));
        const int present = home.vm->presentCount();
        // A child with no row for today, present or absent, so that the insert below raises the
        // present count by exactly one.
        const auto children = ScreenHarness::server().store().query(
            "SELECT c.id, c.class_id FROM children c WHERE c.school_id = ? AND c.is_active = 1 AND NOT EXISTS "
            "(SELECT 1 FROM daily_logs l WHERE l.child_id = c.id AND l.log_date = ?) LIMIT 1",
            {kSchool, today.toString(Qt::ISODate)});
        QVERIFY(!children.isEmpty());
        // Another user's write, straight at the backend.
        ScreenHarness::server().store().query(
            "INSERT INTO daily_logs (child_id, school_id, class_id, log_date, is_present) VALUES (?, ?, ?, ?, 1)",
            {QString::fromStdString(children.first()["id"].get<std::string>()), kSchool,
             QString::fromStdString(children.first()["class_id"].get<std::string>()), today.toString(Qt::ISODate)});
        // Makes sure the write itself counted, so a failure further down points to Home and not to
        // the insert.
        QCOMPARE(presentOn(today), present + 1);

        // Leaving for another branch and returning is what makes Home shown again; the same view
        // model is read afterwards, so it has to outlive the visit to the calendar.
        QVERIFY(home.h->go(QStringLiteral("/calendar")));
        QVERIFY(home.h->go(QStringLiteral("/home")));
        KESTRIN_TRY_COMPARE(home.vm->presentCount(), present + 1);
        QVERIFY2(home.h->unexpectedWarnings().isEmpty(), qPrintable(home.h->unexpectedWarnings().join('\n')));
    }

    // At midnight by the app's clock the header turns to the new day and the
    // figures are the new day's (nothing logged yet), without a pull.
    void midnightBringsTheNewDaysFigures() {
        const QDate today = QDate::currentDate();
        // Ten seconds before midnight. The clock stands still until the test sets it, so the first
        // checks cannot slip into the next day.
        auto clock = std::make_shared<FixedClock>(QDateTime(today, QTime(23, 59, 50)));
        Home home;
        QVERIFY(home.open(DemoUser::Headmaster, clock));
        // Needed for the later 0 to mean something: a count that began at 0 would look the same
        // without a new read.
        QVERIFY(home.vm->presentCount() > 0);
        QCOMPARE(home.vm->presentCount(), presentOn(today));
        QCOMPARE(home.vm->dateText(), dashboard::headerDate(today, QStringLiteral("en")));
        const int total = home.vm->attendanceTotal();

        // A jump of twenty seconds across midnight, with no pull and no navigation.
        clock->set(QDateTime(today.addDays(1), QTime(0, 0, 10)));
        KESTRIN_TRY_COMPARE(home.vm->dateText(), dashboard::headerDate(today.addDays(1), QStringLiteral("en")));
        KESTRIN_TRY_COMPARE(home.vm->presentCount(), 0);
        QCOMPARE(home.vm->absentCount(), 0);
        // With nobody present or absent on the new day, each child falls to not logged, so the
        // figure equals the total kept from the day before.
        QCOMPARE(home.vm->notLoggedCount(), total);
        // Compares the first two words only, so whatever follows them in the greeting plays no
        // part.
        QCOMPARE(home.vm->greeting().section(u' ', 0, 1), QStringLiteral("Good night"));
        QVERIFY2(home.h->unexpectedWarnings().isEmpty(), qPrintable(home.h->unexpectedWarnings().join('\n')));
    }
};

QTEST_MAIN(TestDashboardFreshness)
#include "tst_dashboard_freshness.moc"
