// The daily-log screen opened with a child id, signed in as the Butterflies'
// teacher: the child's editor opens by itself in its sheet, "Next" saves the
// child's log and opens the next child's editor, and "Save & Close" closes
// the sheet, without a QML warning on the way.
#include "screen_harness.h"

#include "core/backend/read_patience.h"
#include "features/daily_log/child_log_editor_view_model.h"
#include "features/daily_log/daily_log_view_model.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QFloat16>
#include <QTest>
#include <QUuid>

#include <functional>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
// Her id has to belong to the first child in the editor's order: the first test expects "1 / 12"
// for her and "2 / 12" after one step.
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
} // namespace

// Each test builds its own harness, but the server and ReadPatience are reached through static
// calls and outlive it. A test that changes the read patience therefore puts it back at its end,
// or the shortened wait would carry over into the tests after it.
class TestChildLogEditorScreen : public QObject {
    Q_OBJECT

private slots:
    void opensByItselfAndStepsOn() {
        ScreenHarness h({.size = QSize(1100, 900)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        // As the child's profile opens it: the class's log with the child's id.
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies, QVariantMap{{QStringLiteral("childId"), kAmahle}}));

        // Returns null for an item that is missing and for one that exists but is hidden. The
        // sheet keeps its editor after closing, so finding the item alone would not show that the
        // sheet is open.
        const auto visible = [&h](const QString &name) -> QQuickItem * {
            QQuickItem *item = h.find(name);
            return item && item->isVisible() ? item : nullptr;
        };
        // Looks the editor up afresh on each call, so a null result doubles as the sign that the
        // sheet is closed. Conditions that poll it test the pointer before reading childId(),
        // since the editor may not be open yet.
        const auto editorVm = [&]() -> ChildLogEditorViewModel * {
            QQuickItem *editor = visible(QStringLiteral("childLogEditor"));
            return editor ? editor->property("viewModel").value<ChildLogEditorViewModel *>() : nullptr;
        };
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() == kAmahle);
        QCOMPARE(editorVm()->positionText(), QString("1 / 12"));
        KESTRIN_TRY_VERIFY(visible(QStringLiteral("nextChild")));
        // The sheet has risen into the window.
        const auto settled = [&] {
            QQuickItem *next = visible(QStringLiteral("nextChild"));
            // Compares the button's lower edge, in window coordinates, with half the window
            // height. With a height of 900 the limit is 450: a button 40 high at y 400 ends at 440
            // and passes, while at y 420 it ends at 460 and the sheet still counts as rising.
            return next && next->mapToScene(QPointF(0, next->height())).y() < h.window()->height() / 2;
        };
        KESTRIN_TRY_VERIFY(settled());
        h.settle(300);
        // Empties the record of requests after the opening reads, so that the check for daily_logs
        // below can only be met by traffic that follows the click on "Next".
        h.clearRequests();

        QVERIFY(h.click(QStringLiteral("nextChild")));
        // The editor stays open while stepping, so the changed child id, not a closing and
        // reopening, marks the arrival of the next child.
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() != kAmahle);
        QCOMPARE(editorVm()->positionText(), QString("2 / 12"));
        QVERIFY(!h.requestsTo(QStringLiteral("daily_logs")).isEmpty());

        QQuickItem *save = visible(QStringLiteral("saveAndClose"));
        QVERIFY(save);
        // The button sits below the fold: the save is asked of the editor itself.
        QMetaObject::invokeMethod(editorVm(), "save", Q_ARG(int, 0));
        // Closing is seen by editorVm() turning null. From here on its result must not be
        // dereferenced.
        KESTRIN_TRY_VERIFY(!editorVm());
        // Read last, so it covers opening, stepping, saving and closing. The joined warnings
        // become the failure message.
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // "Next" while the list reloads after a return to online: the next
    // child's editor shows the child's stored log (happy, arrived 05:40),
    // and saving it unchanged keeps both.
    void nextWhileTheListReloads() {
        // Starts from the demo rows again: the test before this one saves a log for the second
        // child, and the row inserted below has to be that child's only log of today.
        ScreenHarness::resetServer();
        {
        // The harness lives in an inner block so that it is destroyed before the server is reset
        // at the end of the test.
        ScreenHarness h({.size = QSize(1100, 900)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
        const auto visible = [&h](const QString &name) -> QQuickItem * {
            QQuickItem *item = h.find(name);
            return item && item->isVisible() ? item : nullptr;
        };
        const auto editorVm = [&]() -> ChildLogEditorViewModel * {
            QQuickItem *editor = visible(QStringLiteral("childLogEditor"));
            return editor ? editor->property("viewModel").value<ChildLogEditorViewModel *>() : nullptr;
        };
        const auto settled = [&] {
            QQuickItem *next = visible(QStringLiteral("nextChild"));
            return next && next->mapToScene(QPointF(0, next->height())).y() < h.window()->height() / 2;
        };
        // This route carries no child id, so no editor opens by itself and the tile has to be
        // clicked.
        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)));
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() == kAmahle && settled());
        h.settle(300);
        auto &server = ScreenHarness::server();
        // Finds the child "Next" should lead to: the first by lower-cased full name once Amahle is
        // left out. That is the second child of the whole list only because Amahle sorts first.
        const auto rows = server.store().query(
            QStringLiteral("SELECT id FROM children WHERE class_id = ? AND id <> ? ORDER BY lower(first_name || ' ' || last_name) LIMIT 1"),
            {kButterflies, kAmahle});
        const QString next = QString::fromStdString(rows.first()["id"].get<std::string>());
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Takes 05:40 local time and stores it at UTC offset zero: on a machine two hours ahead of
        // UTC the text says 03:40. The checks convert back with toLocalTime(), so they hold in any
        // time zone.
        const QString arrival = QDateTime(QDate::currentDate(), QTime(5, 40)).toOffsetFromUtc(0).toString(Qt::ISODate);
        // Written straight into the server's store after the screen has read its list, so the app
        // can learn of this log only from a new answer by the server.
        server.store().exec(QStringLiteral("INSERT INTO daily_logs (id, child_id, school_id, class_id, log_date, "
                                           "is_present, arrival_time, arrival_mood) VALUES (?, ?, ?, ?, ?, 1, ?, 'happy')"),
                            {QUuid::createUuid().toString(QUuid::WithoutBraces), next,
                             QString::fromLatin1(standin::StandinServer::kDemoSchoolId), kButterflies, today, arrival});

        // The reload is slow (its answer is held until the test lets it go):
        // the cache, which lacks that log, answers first.
        ReadPatience::instance().reset(std::chrono::milliseconds(150));
        standin::Fault slow;
        slow.holdAnswer = true;
        // Only one read is held. The held answer is not released until after the save, so the mood
        // and arrival time expected in the editor must reach it by another answer.
        slow.times = 1;
        server.injectFault("GET", "/rest/v1/daily_logs", slow);
        // Going offline and back online is what starts the reload. The fault is already in place
        // by then, so the reload's read meets it.
        h.setOnline(false);
        h.settle(100);
        h.setOnline(true);
        auto *screenVm = h.find(QStringLiteral("dailyLogScreen"))->property("viewModel").value<DailyLogViewModel *>();
        QVERIFY(screenVm);
        // Makes sure the reload is under way before "Next" is clicked; otherwise the step could
        // still use the finished list and the test would pass without meeting its case.
        KESTRIN_TRY_VERIFY(!screenVm->logsReady());
        QVERIFY(h.click(QStringLiteral("nextChild")));
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() == next);
        // Polled, because the editor can already name the child before the stored log has reached
        // it.
        KESTRIN_TRY_COMPARE(editorVm()->mood(), 0); // happy
        // Both the log and its arrival time may be absent, so they are checked before the next
        // line dereferences them.
        QVERIFY(editorVm()->log() && editorVm()->log()->arrivalTime);
        QCOMPARE(editorVm()->log()->arrivalTime->toLocalTime().time(), QTime(5, 40));
        KESTRIN_TRY_VERIFY(settled());
        h.settle(300);
        QMetaObject::invokeMethod(editorVm(), "save", Q_ARG(int, 0));
        KESTRIN_TRY_VERIFY(!editorVm());
        // Asks the server's store rather than the app, so it sees what was really saved. Exactly
        // one row means the save updated the inserted log and did not add a second one for the
        // same day.
        const auto stored = server.store().query(
            QStringLiteral("SELECT arrival_mood, arrival_time FROM daily_logs WHERE child_id = ? AND log_date = ?"), {next, today});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()["arrival_mood"].get<std::string>(), std::string("happy"));
        QCOMPARE(QDateTime::fromString(QString::fromStdString(stored.first()["arrival_time"].get<std::string>()), Qt::ISODate)
                     .toLocalTime().time(),
                 QTime(5, 40));
        // Released only after the save has been checked, which keeps the whole step and save
        // inside the reload. Without the release logsReady() could not turn true again by this
        // read.
        server.releaseHeldAnswers();
        KESTRIN_TRY_VERIFY(screenVm->logsReady());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
        }
        // Puts the default patience back, then the demo rows, so neither the 150 ms limit nor the
        // inserted log reaches a later test.
        ReadPatience::instance().reset();
        ScreenHarness::resetServer();
    }

    // The kept editor shows each child's own avatar: after Amahle's photo,
    // "Next" and a tap on another child show their initials, never her photo.
    void avatarFollowsTheChild() {
        ScreenHarness h({.size = QSize(1100, 900)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
        const auto visible = [&h](const QString &name) -> QQuickItem * {
            // Goes through all items of that name and takes the first visible one, so a hidden
            // namesake found earlier does not hide the one on screen.
            for (QQuickItem *item : h.findAll(name))
                if (item->isVisible())
                    return item;
            return nullptr;
        };
        const auto editorVm = [&]() -> ChildLogEditorViewModel * {
            QQuickItem *editor = visible(QStringLiteral("childLogEditor"));
            return editor ? editor->property("viewModel").value<ChildLogEditorViewModel *>() : nullptr;
        };
        // What the editor's avatar shows: "photo", the initials, or "" for nothing.
        const auto avatarShows = [&]() -> QString {
            QQuickItem *avatar = visible(QStringLiteral("editorAvatar"));
            if (!avatar)
                return QString();
            QString shown;
            // A std::function because the lambda calls itself, which a plain auto lambda cannot do
            // by its own name.
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                for (QQuickItem *c : item->childItems()) {
                    // A visible photo wins in either order: it overwrites initials found earlier,
                    // and initials are taken only while nothing has been found. Initials "AD"
                    // followed by a photo give "photo", and so does the reverse.
                    if (c->objectName() == QLatin1String("avatarPhoto") && c->isVisible())
                        shown = QStringLiteral("photo");
                    else if (c->objectName() == QLatin1String("avatarInitials") && c->isVisible() && shown.isEmpty())
                        shown = c->property("text").toString();
                    walk(c);
                }
            };
            walk(avatar);
            return shown;
        };
        const auto settled = [&] {
            QQuickItem *name = visible(QStringLiteral("childName"));
            return name && name->mapToScene(QPointF(0, name->height())).y() < h.window()->height() / 2;
        };
        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)));
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() == kAmahle && settled());
        KESTRIN_TRY_COMPARE(avatarShows(), QStringLiteral("photo"));
        h.settle(300);

        QVERIFY(h.click(QStringLiteral("nextChild")));
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() != kAmahle && settled());
        const QString second = editorVm()->initials();
        // The case needs a second child without a photo but with initials; with a photo of their
        // own, a photo left over from Amahle could not be told apart.
        QVERIFY(!second.isEmpty() && editorVm()->photoUrl().isEmpty());
        KESTRIN_TRY_COMPARE(avatarShows(), second);
        h.settle(300);
        // Checked a second time after a pause, because the polling comparison above stops at its
        // first match and would miss a photo that comes back late.
        QCOMPARE(avatarShows(), second);

        // Amahle again, then another child tapped on the same screen.
        h.key(Qt::Key_Escape);
        // The sheet must be closed before a tile is tapped, so that the tap opens a new child
        // rather than landing on the sheet.
        KESTRIN_TRY_VERIFY(!editorVm());
        h.settle(300);
        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)));
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() == kAmahle && settled());
        KESTRIN_TRY_COMPARE(avatarShows(), QStringLiteral("photo"));
        h.key(Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(!editorVm());
        h.settle(300);
        const QString liam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + liam)));
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() == liam && settled());
        KESTRIN_TRY_COMPARE(avatarShows(), editorVm()->initials());
        h.settle(300);
        QCOMPARE(avatarShows(), editorVm()->initials());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // A day list the cache answered while the backend is slow says so, in
    // the user's language, until the backend's rows arrive.
    void cachedListSaysSo_data() {
        // Each row runs the test below once, with the app in that language and the notice expected
        // in it.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("notice");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Showing cached content");
        QTest::newRow("af") << QStringLiteral("af") << QStringLiteral("Wys gekaste inhoud");
    }
    void cachedListSaysSo() {
        QFETCH(QString, language);
        QFETCH(QString, notice);
        ScreenHarness h({.language = language, .size = QSize(1100, 900)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
        // This first opening is answered by the backend and leaves the day's logs in the cache,
        // which the second opening is served from.
        QVERIFY(h.waitFor(QStringLiteral("tile_") + kAmahle));
        const auto shown = [&h](const QString &name) {
            QQuickItem *item = h.find(name);
            return item && item->isVisible();
        };
        QVERIFY(!shown(QStringLiteral("cachedNotice")));
        QVERIFY(h.back());

        // Shortened only after the first opening, which has to wait for the backend's rows and
        // show no notice.
        ReadPatience::instance().reset(std::chrono::milliseconds(300), 200);
        // The backend answers the day's logs only when the test lets it, so
        // the cached list shows however slowly a busy machine runs.
        standin::Fault slow;
        slow.holdAnswer = true;
        slow.times = 1;
        ScreenHarness::server().injectFault("GET", "/rest/v1/daily_logs", slow);
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
        // Both have to show at once: the notice alone would not prove that the cached list is on
        // screen with it.
        KESTRIN_TRY_VERIFY(shown(QStringLiteral("cachedNotice")) && shown(QStringLiteral("tile_") + kAmahle));
        QCOMPARE(h.find(QStringLiteral("cachedNoticeText"))->property("text").toString(), notice);
        // The backend's answer comes: the list is read again and the notice goes.
        QCOMPARE(ScreenHarness::server().heldAnswerCount(), 1);
        ScreenHarness::server().releaseHeldAnswers();
        KESTRIN_TRY_VERIFY(!shown(QStringLiteral("cachedNotice")) && shown(QStringLiteral("tile_") + kAmahle));
        ReadPatience::instance().reset();
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // The sheet keeps its editor between openings: what one child's opening
    // showed or was typed into it never shows for the next child, and a save
    // writes the child shown. Amahle is present with a note and a nap; Liam is
    // absent without a note.
    void nextOpeningShowsTheChildTapped() {
        ScreenHarness h({.size = QSize(1100, 900)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));

        const auto visible = [&h](const QString &name) -> QQuickItem * {
            QQuickItem *item = h.find(name);
            return item && item->isVisible() ? item : nullptr;
        };
        const auto editorVm = [&]() -> ChildLogEditorViewModel * {
            QQuickItem *editor = visible(QStringLiteral("childLogEditor"));
            return editor ? editor->property("viewModel").value<ChildLogEditorViewModel *>() : nullptr;
        };
        const auto text = [&](const QString &name) {
            QQuickItem *item = visible(name);
            // The marker keeps a missing or hidden field apart from an empty one: the later check
            // for Liam's empty note fails if the field is not shown at all.
            return item ? item->property("text").toString() : QStringLiteral("<none>");
        };
        // The nap rows shown: visible items below the section (rows of a repeater are its siblings).
        const auto sleepRowsShown = [&] {
            int n = 0;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                for (QQuickItem *c : item->childItems()) {
                    // A hidden item is skipped with everything below it, so rows the repeater
                    // keeps but does not show are not counted.
                    if (!c->isVisible())
                        continue;
                    if (c->objectName().startsWith(QLatin1String("sleepRow_")))
                        ++n;
                    walk(c);
                }
            };
            // With the section hidden the count stays 0, so 0 means either no section or no rows
            // in it.
            if (QQuickItem *section = visible(QStringLiteral("sleepSection")))
                walk(section);
            return n;
        };
        const auto settled = [&] {
            QQuickItem *name = visible(QStringLiteral("childName"));
            return name && name->mapToScene(QPointF(0, name->height())).y() < h.window()->height() / 2;
        };
        const QString liam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
        const QString amahleNote = QStringLiteral("Painted a sunflower for mom.");

        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)));
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() == kAmahle);
        KESTRIN_TRY_VERIFY(settled());
        h.settle(300);
        QCOMPARE(text(QStringLiteral("childName")), QStringLiteral("Amahle Dlamini"));
        QCOMPARE(text(QStringLiteral("teacherNote")), amahleNote);
        QCOMPARE(sleepRowsShown(), 1);
        // Typed, never saved: closed with Esc.
        QVERIFY(h.typeInto(h.scrollTo(QStringLiteral("teacherNote")), QStringLiteral("Only for Amahle")));
        // Shows that the typing replaced the stored note and that a draft really existed, without
        // which the check on the next child would prove nothing.
        QCOMPARE(text(QStringLiteral("teacherNote")), QStringLiteral("Only for Amahle"));
        h.key(Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(!editorVm());
        h.settle(300);

        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + liam)));
        KESTRIN_TRY_VERIFY(editorVm() && editorVm()->childId() == liam);
        KESTRIN_TRY_VERIFY(settled());
        h.settle(300);
        QCOMPARE(text(QStringLiteral("childName")), QStringLiteral("Liam O'Brien"));
        QVERIFY(!editorVm()->present());
        QVERIFY(visible(QStringLiteral("absentButton"))->property("selected").toBool());
        QVERIFY(!visible(QStringLiteral("presentButton"))->property("selected").toBool());
        // An absent child's editor hides the note and the nap section, so what they hold can be
        // checked only after "present" is chosen below.
        QVERIFY(!visible(QStringLiteral("teacherNote")));
        QVERIFY(!visible(QStringLiteral("sleepSection")));
        // Present: the note is Liam's (none), the nap Amahle's was not carried over.
        QVERIFY(h.click(QStringLiteral("presentButton")));
        KESTRIN_TRY_VERIFY(visible(QStringLiteral("teacherNote")));
        QCOMPARE(text(QStringLiteral("teacherNote")), QString());
        QCOMPARE(sleepRowsShown(), 0);
        QVERIFY(h.typeInto(h.scrollTo(QStringLiteral("teacherNote")), QStringLiteral("Back after lunch")));
        QVERIFY(h.click(h.scrollTo(QStringLiteral("saveAndClose"))));
        KESTRIN_TRY_VERIFY(!editorVm());

        auto &store = ScreenHarness::server().store();
        // Uses the local date, as the app's day does; SQLite's plain 'now' is UTC and would name
        // another day for some hours around midnight.
        const auto today = [&](const QString &child) {
            return store.query(QStringLiteral("SELECT is_present, teacher_note FROM daily_logs "
                                              "WHERE child_id = ? AND log_date = date('now', 'localtime')"),
                               {child});
        };
        const auto liamRows = today(liam);
        QCOMPARE(liamRows.size(), 1);
        QCOMPARE(liamRows.first()["teacher_note"].get<std::string>(), std::string("Back after lunch"));
        // The JSON value may be a number or a boolean, so its text is compared: 1 gives "1" and
        // true gives "true", and both count as present.
        const std::string present = liamRows.first()["is_present"].dump();
        QVERIFY2(present == "1" || present == "true", present.c_str());
        const auto amahleRows = today(kAmahle);
        QCOMPARE(amahleRows.size(), 1);
        // Her stored note is still the first one: neither the draft dropped with Esc nor the note
        // saved for Liam reached her row.
        QCOMPARE(QString::fromStdString(amahleRows.first()["teacher_note"].get<std::string>()), amahleNote);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }
};

// Supplies main() with the application object the window needs. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestChildLogEditorScreen)
#include "tst_child_log_editor_screen.moc"
