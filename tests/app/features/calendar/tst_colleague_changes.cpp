// A colleague's changes reach the calendar and the announcements without a
// restart: a school-wide event the owner made shows in a teacher's and a
// headmaster's calendar when it is opened again, after paging away and back
// and with its refresh button; a colleague's announcement shows when the
// list is opened (also when the home page had loaded the list before) and
// when it is opened again.
#include "screen_harness.h"

#include "features/announcements/announcements_view_model.h"
#include "features/calendar/calendar_decisions.h"
#include "features/calendar/calendar_view_model.h"
#include "test_waits.h"

#include <QFloat16>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kOwner = QString::fromLatin1(standin::StandinServer::kDemoOwnerId);

// The owner's event on `day`, made straight at the backend.
void ownerMakesEvent(const QString &title, const QDate &day) {
    // Six values fill the six placeholders; the day is bound three times, so the event starts and
    // ends on the same date. Writing to the store directly bypasses the app, so no view model
    // learns of the row from this call.
    ScreenHarness::server().store().query(
        "INSERT INTO calendar_events (school_id, title, start_date, end_date, event_date, event_type, scope, "
        "created_by) VALUES (?, ?, ?, ?, ?, 'school_event', 'school_wide', ?)",
        {kSchool, title, day.toString(Qt::ISODate), day.toString(Qt::ISODate), day.toString(Qt::ISODate), kOwner});
}

// Looks only at the events filed under the key of `day`. A day without an entry yields an empty
// list and so false, as does a null view model, which lets a polling caller keep asking.
bool calendarLists(CalendarViewModel *vm, const QDate &day, const QString &title) {
    if (!vm)
        return false;
    for (const CalendarEvent &e : vm->tables().events.value(calendar::dateKey(day)))
        if (e.title == title)
            return true;
    return false;
}

// Finds the number of the "title" role by its name and compares that role's text row by row. The
// active model is fetched anew on each call, so repeated polling sees whichever list is active
// then.
bool announcementsList(AnnouncementsViewModel *vm, const QString &title) {
    if (!vm)
        return false;
    const auto *model = vm->active();
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->data(model->index(i, 0), model->roleNames().key("title")).toString() == title)
            return true;
    return false;
}

} // namespace

// Each test builds its own ScreenHarness, but the server behind it is static and shared. Both
// tests let the screen load first, then write a row at the backend, and finally poll the view
// model after a user action.
class TestColleagueChanges : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every data row too, so an event inserted for one row cannot satisfy
    // the check of the next.
    void cleanup() { ScreenHarness::resetServer(); }

    // Two users times three ways give six rows. The user travels as an int and is cast back to
    // DemoUser in the test.
    void eventOfTheOwner_data() {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("how");
        for (const auto &[user, name] : {std::pair{DemoUser::Teacher, "teacher"}, {DemoUser::Headmaster, "headmaster"}}) {
            QTest::addRow("%s, reopened", name) << int(user) << "reopen";
            QTest::addRow("%s, paged away and back", name) << int(user) << "page";
            QTest::addRow("%s, refresh button", name) << int(user) << "refresh";
        }
    }
    void eventOfTheOwner() {
        QFETCH(int, user);
        QFETCH(QString, how);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser(user)));
        QVERIFY(h.go(QStringLiteral("/calendar")));
        QQuickItem *screen = h.waitFor(QStringLiteral("calendarScreen"));
        QVERIFY(screen);
        // The view model is a child of the screen and could go with it, and QPointer then turns
        // null instead of dangling. The reopen case therefore passes only if this same object
        // survives the trip to the home page.
        QPointer<CalendarViewModel> vm = screen->findChild<CalendarViewModel *>();
        QVERIFY(vm);
        const QDate day = vm->selectedDate();
        // The first load must be over before the insert, or it could pick up the new event itself
        // and break the check that the event is still absent.
        KESTRIN_TRY_VERIFY(vm->panelFooter() != int(calendar::PanelFooter::Loading));

        const QString title = QStringLiteral("Owner's open day %1").arg(how);
        ownerMakesEvent(title, day);
        // Keeps the event loop running, so an update that did arrive unasked would have time to
        // show before the negative check.
        QTest::qWait(200);
        QVERIFY(!calendarLists(vm, day, title)); // nothing is pushed

        if (how == QLatin1String("reopen")) {
            QVERIFY(h.go(QStringLiteral("/home")));
            QVERIFY(h.go(QStringLiteral("/calendar")));
        } else if (how == QLatin1String("page")) {
            // Year and month are both passed because December moves into the next year. From 31
            // January addMonths gives the last day of February, which is harmless as the day is
            // not used.
            const QDate next = day.addMonths(1);
            vm->showMonth(next.year(), next.month());
            vm->showMonth(day.year(), day.month());
            vm->selectDay(day.startOfDay());
        } else {
            QVERIFY(h.click(QStringLiteral("refreshCalendar")));
        }
        KESTRIN_TRY_VERIFY(calendarLists(vm, day, title));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    void announcementOfAColleague() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        // The home page has read the list already.
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        // Holds back the insert until the home page has asked for the list.
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("announcements")).isEmpty());
        auto colleagueWrites = [](const QString &title) {
            ScreenHarness::server().store().query(
                "INSERT INTO announcements (school_id, title, body, sent_at, created_by, created_by_name) "
                "VALUES (?, ?, 'Bring a hat.', strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now'), ?, 'The Owner')",
                {kSchool, title, kOwner});
        };
        colleagueWrites(QStringLiteral("Sports day moved"));

        QVERIFY(h.go(QStringLiteral("/announcements")));
        QQuickItem *screen = h.waitFor(QStringLiteral("announcementsScreen"));
        QVERIFY(screen);
        QPointer<AnnouncementsViewModel> vm = screen->findChild<AnnouncementsViewModel *>();
        QVERIFY(vm);
        KESTRIN_TRY_VERIFY(announcementsList(vm, QStringLiteral("Sports day moved")));

        colleagueWrites(QStringLiteral("Photo day on Friday"));
        QVERIFY(h.go(QStringLiteral("/calendar")));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        // The first title is already listed, so only a second, different title can prove that
        // reopening read the list again.
        KESTRIN_TRY_VERIFY(announcementsList(vm, QStringLiteral("Photo day on Friday")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }
};

QTEST_MAIN(TestColleagueChanges)
#include "tst_colleague_changes.moc"
