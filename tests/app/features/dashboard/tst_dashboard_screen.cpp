// The home dashboard against the stand-in with the demo school, signed in as
// the headmaster or the class teacher, in both looks and both languages: it
// shows the school's real figures without a QML warning, a pull reloads a
// count changed through REST while the ring stays, another user brings a new
// ring that grows again, and every card, banner and action leads where it
// should.
#include "screen_harness.h"
#include "../../core/backend/task_wait.h"

#include "core/backend/supabase_client.h"
#include "core/router/router.h"
#include "features/auth/auth_providers.h"
#include "features/dashboard/attendance_ring.h"
#include "features/dashboard/dashboard_view_model.h"
#include "test_waits.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;
using ::testing::await;

namespace {

// Opens the app for one user, theme and language, then checks the view model, the visible items
// and the router against counts from the server's store. `Dashboard` holds the harness, and its
// open() has to succeed before the other helpers mean anything. Those helpers search for the
// screen, view model and ring on each call, because another user's sign-in brings new ones. A test
// that keeps a pointer instead does so to prove that an item stayed the same, or uses it only
// while that user is signed in.
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kHeadmaster = demoEmail(DemoUser::Headmaster);
const QString kTeacher = demoEmail(DemoUser::Teacher);

// Reads the first column of the first row as an integer, and gives 0 when there is no row. Since
// an empty result and a real zero look alike, tests that need data also check for more than 0.
int count(const QString &sql, const QVariantList &args) {
    const auto rows = ScreenHarness::server().store().query(sql, args);
    return rows.isEmpty() ? 0 : int(rows.first().begin()->get<qint64>());
}

// The app signed in as `email`, at "/home", with the given theme and
// language, once every figure of the dashboard has arrived.
struct Dashboard {
    std::unique_ptr<ScreenHarness> h;

    // Only the headmaster's address is told apart; any other one signs in as the teacher. The tall
    // default window gives the page room for the items that the tests click or expect to be
    // visible.
    bool open(const QString &email, const QString &theme = QStringLiteral("light"),
              const QString &locale = QStringLiteral("en"), QSize size = QSize(1280, 1400)) {
        h = std::make_unique<ScreenHarness>(
            ScreenOptions{.language = locale, .dark = theme == QLatin1String("dark"), .size = size});
        const DemoUser user = email == kHeadmaster ? DemoUser::Headmaster : DemoUser::Teacher;
        // Each step runs only if the one before it succeeded, and the last keeps polling until the
        // figures are in or the patience runs out.
        return h->signInQuickly(user) && h->waitFor(QStringLiteral("dashboardScreen")) &&
               QTest::qWaitFor([this] { return vm() && vm()->hasUser() && settled(); }, kPatienceMs);
    }

    QQuickItem *screen() const { return h->find(QStringLiteral("dashboardScreen")); }
    // Null while there is no dashboard on show, for instance between two users, so callers that
    // poll must test it first.
    DashboardViewModel *vm() const {
        QQuickItem *s = screen();
        return s ? s->findChild<DashboardViewModel *>() : nullptr;
    }
    QQuickItem *item(const QString &name) const { return h->find(name); }
    // The cast gives null both for a missing item and for one of another type, so one null check
    // covers the two.
    AttendanceRing *ring() const { return qobject_cast<AttendanceRing *>(item(QStringLiteral("attendanceRing"))); }
    // Every figure has arrived.
    bool settled() const {
        DashboardViewModel *m = vm();
        // The third card's kind is checked as well as the number of cards, because with billing
        // shown it has to be the overdue card. Values inside the cards may still be on their way,
        // which is why tests wait for those separately.
        return m && m->attendanceState()->status() == AsyncState::Status::Data &&
               m->noticesState()->status() == AsyncState::Status::Data && m->cards().size() == 3 &&
               (!m->showBilling() || m->cards().at(2).kind == dashboard::StatKind::Overdue);
    }
    QStringList warnings() const { return h->unexpectedWarnings(); }
};

} // namespace

class TestDashboardScreen : public QObject {
    Q_OBJECT

private slots:
    // The demo school's figures, as the headmaster and as the class teacher.
    void figures_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        // Two themes, two languages and two users make eight rows, each with an app of its own.
        for (const char *theme : {"light", "dark"})
            for (const char *locale : {"en", "af"}) {
                QTest::addRow("headmaster %s %s", theme, locale) << kHeadmaster << theme << locale;
                QTest::addRow("teacher %s %s", theme, locale) << kTeacher << theme << locale;
            }
    }
    void figures() {
        QFETCH(QString, email);
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        const bool headmaster = email == kHeadmaster;
        Dashboard h;
        QVERIFY(h.open(email, theme, locale));
        DashboardViewModel *vm = h.vm();

        // Who and where.
        const QString fullName = ScreenHarness::server().store()
                                     .query("SELECT full_name FROM user_profiles WHERE email = ?", {email})
                                     .first()["full_name"]
                                     .get<std::string>()
                                     .c_str();
        // The first name is the part before the first space: "First Middle Last" gives "First".
        QCOMPARE(vm->firstName(), fullName.section(u' ', 0, 0));
        QVERIFY(!vm->schoolName().isEmpty());
        QVERIFY(h.item(QStringLiteral("schoolChip"))->isVisible());
        QVERIFY(!vm->dateText().isEmpty());

        // Today's attendance of the school, or of the teacher's class.
        const QString classFilter = headmaster ? QString() : QStringLiteral(" AND class_id = '%1'").arg(kButterflies);
        // The filter is empty for the headmaster, which leaves the whole school, and narrows the
        // same SQL to one class for the teacher.
        const int total = count("SELECT count(*) FROM children WHERE school_id = ? AND is_active = 1" + classFilter,
                                {kSchool});
        // Without 'localtime' SQLite would give the UTC date, which differs from the local day for
        // some hours around midnight.
        const int present = count("SELECT count(*) FROM daily_logs WHERE school_id = ? AND log_date = date('now', "
                                     "'localtime') AND is_present = 1" + classFilter,
                                  {kSchool});
        // Counts every row of the day, present or absent, so children without a row are the ones
        // not logged.
        const int logged = count("SELECT count(*) FROM daily_logs WHERE school_id = ? AND log_date = date('now', "
                                    "'localtime')" + classFilter,
                                 {kSchool});
        // If both were zero, the comparisons below would hold for a dashboard that had read
        // nothing.
        QVERIFY(total > 0 && present > 0);
        QCOMPARE(vm->attendanceTotal(), total);
        QCOMPARE(vm->presentCount(), present);
        // With 20 children, 15 logged and 12 of them present, 3 are absent and 5 not logged; the
        // three parts add up to the total again.
        QCOMPARE(vm->absentCount(), logged - present);
        QCOMPARE(vm->notLoggedCount(), total - logged);
        QCOMPARE(vm->presentPercent(), dashboard::percentOf(present, total));
        QVERIFY(h.ring() && h.ring()->isVisible());

        // The cards: messages (the module is on), today's incidents, and
        // overdue for the headmaster or the class's children for the teacher.
        const QList<dashboard::StatCard> &cards = vm->cards();
        QCOMPARE(cards.at(0).kind, dashboard::StatKind::Messages);
        const int unread = count("SELECT count(*) FROM messages m JOIN message_threads t ON t.id = m.thread_id "
                                    "WHERE t.school_id = ? AND m.read_at IS NULL AND m.sender_id <> ?",
                                 {kSchool, h.h->client().auth().currentSession()->user.id()});
        // Fetches the cards anew while waiting, as the unread value can arrive after open() has
        // returned.
        KESTRIN_TRY_COMPARE(vm->cards().at(0).value, QString::number(unread));
        QCOMPARE(cards.at(1).kind, dashboard::StatKind::Incidents);
        if (headmaster) {
            QCOMPARE(cards.at(2).kind, dashboard::StatKind::Overdue);
            // Checks the leading R only, not the amount.
            QVERIFY(cards.at(2).value.startsWith(u'R'));
            QVERIFY(vm->overdueVisible());
            QVERIFY(h.item(QStringLiteral("overdueAlert"))->isVisible());
            QCOMPARE(vm->actions().size(), 4);
        } else {
            QCOMPARE(cards.at(2).kind, dashboard::StatKind::Children);
            // For the teacher `total` is already limited to the class, so this is the class's
            // number of children.
            KESTRIN_TRY_COMPARE(vm->cards().at(2).value, QString::number(total));
            QVERIFY(!h.item(QStringLiteral("overdueAlert"))->isVisible());
            QCOMPARE(vm->actions().size(), 2);
        }
        // Item names count from 1 and the list from 0: statCard_3 is cards().at(2).
        QVERIFY(h.item(QStringLiteral("statCard_3"))->isVisible());

        // The newest notices, at most three.
        QVERIFY(vm->notices()->rowCount() > 0 && vm->notices()->rowCount() <= 3);

        // The texts are looked for in English only; in the other language the row still checks
        // figures, visibility and warnings.
        if (locale == QLatin1String("en")) {
            QVERIFY(h.h->showsText(h.screen(), QStringLiteral("Today's Attendance")));
            QVERIFY(h.h->showsText(h.screen(), QStringLiteral("Quick Actions")));
            QVERIFY(h.h->showsText(h.screen(), QStringLiteral("Recent Notices")));
        }
        // A fixed pause before the picture, since the ring can still be growing when the figures
        // are in.
        QTest::qWait(1300);
        h.h->saveScreenshot(QStringLiteral("dashboard_test_%1_%2_%3").arg(headmaster ? "admin" : "teacher", theme, locale));
        // Asked last, so that warnings from the whole run of the row count, including those raised
        // during the pause.
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A pull reloads the figures: a child marked present through REST shows,
    // on the same ring, at once and without growing again. Another user
    // brings the placeholder and a new ring that grows again.
    void pullReloadsAndANewUserReplaysTheRing() {
        Dashboard h;
        QVERIFY(h.open(kHeadmaster));
        DashboardViewModel *vm = h.vm();
        // Guards against a ring destroyed by the reload: the pointer would turn null and the
        // comparison with the current ring would fail.
        QPointer<AttendanceRing> ring = h.ring();
        QVERIFY(ring);
        // The first growth has to be over, or the later check that nothing is animating could fail
        // because of it and not because of the pull.
        QVERIFY(QTest::qWaitFor([&ring] { return !ring->animating(); }, kPatienceMs));
        const int present = vm->presentCount();

        // A child of the Lions marked present through REST.
        const QString child = ScreenHarness::server().store()
                                  .query("SELECT id FROM children WHERE class_id = ? AND is_active = 1 LIMIT 1",
                                         {QString::fromLatin1(standin::StandinServer::kDemoSecondClassId)})
                                  .first()["id"]
                                  .get<std::string>()
                                  .c_str();
        // The child is in the second class, which the headmaster's figure includes because it
        // covers the school.
        nlohmann::ordered_json row{{"child_id", child.toStdString()},
                                   {"school_id", kSchool.toStdString()},
                                   {"class_id", standin::StandinServer::kDemoSecondClassId},
                                   {"log_date", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                                   {"is_present", true}};
        // Written with the app's own client but past its screens and providers, so nothing in the
        // app is told of the change.
        PostgrestBuilder query = h.h->client().from(QStringLiteral("daily_logs"));
        query.insert(row);
        auto insert = query.execute();
        await(std::move(insert));
        QCOMPARE(vm->presentCount(), present); // nothing pushed

        // Forgets the requests made on opening, so that the ones found below belong to the pull.
        h.h->clearRequests();
        QQuickItem *pull = nullptr;
        // Searched by the start of the class name, because types defined in QML get a generated
        // ending after their own name.
        for (QQuickItem *i : h.screen()->findChildren<QQuickItem *>())
            if (QByteArray(i->metaObject()->className()).startsWith("KestrinPullToRefresh"))
                pull = i;
        QVERIFY(pull);
        // Called by name through the meta-object, which also fails the test if the control has no
        // such method.
        QVERIFY(QMetaObject::invokeMethod(pull, "refresh"));
        KESTRIN_TRY_COMPARE(vm->presentCount(), present + 1);
        // The same ring as before, at rest and already at the new share: the change was drawn
        // directly, not by growing from nothing.
        QCOMPARE(h.ring(), ring.data());
        QVERIFY(!ring->animating());
        QCOMPARE(ring->sweeps().present, vm->presentShare());
        // A pull covers more than the counters: the notices and the school are read again too.
        QVERIFY(!h.h->requestsTo(QStringLiteral("announcements")).isEmpty());
        QVERIFY(!h.h->requestsTo(QStringLiteral("schools")).isEmpty());

        // The teacher signs in on this machine.
        QVERIFY(h.h->signOut());
        // Signs in within the running app rather than through open(), which would build a new
        // harness and so never show one user following another.
        await(h.h->container().notifier(authNotifierProvider).signInWithEmail(kTeacher, ScreenHarness::server().demoPassword()));
        // The old pointer may have turned null by now, so the new ring is first tested for being
        // there; otherwise null would be compared with null.
        KESTRIN_TRY_VERIFY(h.ring() && h.ring() != ring.data() && h.ring()->isVisible());
        // Has to come straight after the ring appears, before any other wait, as it holds only
        // while the ring is still growing.
        QVERIFY(h.ring()->progress() < 1.0);
        KESTRIN_TRY_VERIFY(h.vm());
        // The total falls from the school's to that of the teacher's class, which shows that the
        // figures belong to the new user and were not left from the headmaster.
        KESTRIN_TRY_COMPARE(
            h.vm()->attendanceTotal(),
            count("SELECT count(*) FROM children WHERE class_id = ? AND is_active = 1", {kButterflies}));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Every control that leads somewhere: going to a branch replaces the page,
    // pushing puts the target over the dashboard.
    void navigation_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("location");
        // Whether the target lies over the dashboard, which leaves two pages on the stack, or
        // takes its place, which leaves one.
        QTest::addColumn<bool>("pushed");
        QTest::newRow("messages card") << kHeadmaster << "statCard_1" << "/messages" << false;
        QTest::newRow("incidents card") << kHeadmaster << "statCard_2" << "/admin/incidents" << true;
        QTest::newRow("overdue card") << kHeadmaster << "statCard_3" << "/billing" << true;
        QTest::newRow("overdue banner") << kHeadmaster << "overdueAlert" << "/billing" << true;
        QTest::newRow("daily logs") << kHeadmaster << "action_dailyLogs" << "/classes" << false;
        QTest::newRow("families") << kHeadmaster << "action_families" << "/families" << false;
        QTest::newRow("enrol child") << kHeadmaster << "action_enrol" << "/add-child" << true;
        QTest::newRow("incidents, admin") << kHeadmaster << "action_incidents" << "/admin/incidents" << true;
        QTest::newRow("see all notices") << kHeadmaster << "seeAllNotices" << "/announcements" << false;
        // The teacher's rows are apart because the third card and the actions differ by role,
        // while the incidents card leads both users to the same page.
        QTest::newRow("incidents card, teacher") << kTeacher << "statCard_2" << "/admin/incidents" << true;
        QTest::newRow("incidents, teacher") << kTeacher << "action_incidents" << "/admin/incidents" << true;
        QTest::newRow("notices, teacher") << kTeacher << "action_notices" << "/announcements" << false;
        // Here the location is right before the click as well, so the stack count is what shows
        // that nothing was pushed.
        QTest::newRow("children card leads nowhere") << kTeacher << "statCard_3" << "/home" << false;
    }
    void navigation() {
        QFETCH(QString, email);
        QFETCH(QString, control);
        QFETCH(QString, location);
        QFETCH(bool, pushed);
        Dashboard h;
        QVERIFY(h.open(email));
        QQuickItem *item = h.item(control);
        // Tells a control missing for this role from one that is there but leads to the wrong
        // place, and names it in the failure.
        QVERIFY2(item && item->isVisible(), qPrintable(control));
        QVERIFY(h.h->click(item));
        KESTRIN_TRY_COMPARE(h.h->location(), location);
        // Checked after the location has changed, since the location alone cannot tell a push from
        // a replacement.
        QCOMPARE(h.h->router()->stack()->count(), pushed ? 2 : 1);
    }
};

// The test class is declared in this .cpp, so its moc output has to be included here, after the
// class, for the slots to be found and run.
QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"
