// The weekly planner on screen against the stand-in with the demo school:
// the class teacher opens this week's plan, steps to next week, adds songs
// (one left typed in its input) and a child of the week, saves, steps away
// and back and finds them; quick steps never show one week under another;
// a user without a school cannot save. With KESTRIN_SCREENSHOT_DIR set it
// leaves pictures of itself there.
#include "screen_harness.h"

#include "core/router/router.h"
#include "features/weekly_content/weekly_content_forms.h"
#include "features/weekly_content/weekly_content_view_model.h"
#include "test_waits.h"
#include "widgets/snack_bar.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

// The planner of the Butterflies, opened over the dashboard.
struct Planner {
    std::unique_ptr<ScreenHarness> h;
    WeeklyContentViewModel *vm = nullptr;

    bool open(DemoUser user, const QString &theme = QStringLiteral("light"),
              const QString &locale = QStringLiteral("en"), int width = 1100) {
        h = std::make_unique<ScreenHarness>(
            ScreenOptions{.language = locale, .dark = theme == QLatin1String("dark"), .size = QSize(width, 900)});
        if (!h->signInQuickly(user))
            return false;
        if (user == DemoUser::Waiting) {
            // The router never shows the planner to a user without a school;
            // the screen itself must hold when it is shown anyway.
            h->router()->pushPage(QStringLiteral("Kestrin.Features.WeeklyContent"), QStringLiteral("WeeklyContentScreen"),
                                  {{QStringLiteral("classId"), kButterflies}});
        } else if (!h->push(QStringLiteral("/weekly-content/") + kButterflies)) {
            return false;
        }
        QQuickItem *screen = h->waitFor(QStringLiteral("weeklyContentScreen"));
        vm = screen ? screen->findChild<WeeklyContentViewModel *>() : nullptr;
        return vm && settled();
    }
    bool settled() {
        return QTest::qWaitFor([this] { return vm->state()->status() == AsyncState::Status::Data; }, kPatienceMs);
    }
    QQuickItem *find(const QString &name) const { return h->find(name); }
    bool click(const QString &name) { return h->click(name); }
};

} // namespace

class TestWeeklyContentScreen : public QObject {
    Q_OBJECT

private slots:
    // The program's stand-in is shared: a plan saved for next week goes again.
    void cleanup() {
        const QDate next = weekStartOf(QDate::currentDate()).addDays(7);
        ScreenHarness::server().store().exec("DELETE FROM weekly_content WHERE week_start = ?",
                                             {next.toString(Qt::ISODate)});
    }

    void looks_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        for (const char *theme : {"light", "dark"})
            for (const char *locale : {"en", "af"})
                QTest::addRow("%s %s", theme, locale) << theme << locale << 1100;
        QTest::newRow("narrow") << "light" << "en" << 420;
    }
    void looks() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        QFETCH(int, width);
        Planner h;
        QVERIFY(h.open(DemoUser::Teacher, theme, locale, width));
        const QDate monday = weekStartOf(QDate::currentDate());
        QCOMPARE(h.find("weekRange")->property("text").toString(), weekly::weekRangeText(monday));
        QCOMPARE(h.find("themeField")->property("text").toString(), QStringLiteral("Under the sea"));
        QTest::qWait(400);
        h.h->saveScreenshot(QStringLiteral("weekly_planner_%1_%2%3").arg(theme, locale, width < 600 ? "_narrow" : ""));
        QVERIFY2(h.h->unexpectedWarnings().isEmpty(), qPrintable(h.h->unexpectedWarnings().join('\n')));
    }

    void planNextWeek() {
        Planner h;
        QVERIFY(h.open(DemoUser::Teacher));
        WeeklyContentViewModel *vm = h.vm;
        QSignalSpy messages(vm, &ViewModel::message);
        const QDate next = weekStartOf(QDate::currentDate()).addDays(7);

        QVERIFY(h.click("nextWeek"));
        QVERIFY(h.settled());
        QCOMPARE(h.find("weekRange")->property("text").toString(), weekly::weekRangeText(next));
        QCOMPARE(h.find("themeField")->property("text").toString(), QString());
        QVERIFY(h.find("childPrompt")->isVisible());

        // Three songs: two added with the button, one left typed.
        for (const char *song : {"Old MacDonald", "Baa Baa Black Sheep"}) {
            QVERIFY(h.h->typeInto(QStringLiteral("songsInput"), QString::fromLatin1(song)));
            QVERIFY(h.click("songsAdd"));
        }
        QCOMPARE(vm->songs().size(), 2);
        QCOMPARE(h.find("songsInput")->property("text").toString(), QString());
        QVERIFY(h.h->typeInto(QStringLiteral("songsInput"), QStringLiteral("Five little ducks")));
        QVERIFY(h.h->typeInto(QStringLiteral("themeField"), QStringLiteral("Farm animals")));
        QCOMPARE(vm->property("theme").toString(), QStringLiteral("Farm animals"));

        // The child of the week through the picker.
        QVERIFY(h.click("childOfTheWeek"));
        QVERIFY(h.h->waitFor("pickWeekly_" + kAmahle));
        h.h->settle(300); // the picker has opened
        QVERIFY(h.click("pickWeekly_" + kAmahle));
        KESTRIN_TRY_VERIFY(vm->childShown());
        QVERIFY(!vm->childName().isEmpty());
        QTest::qWait(300);
        h.h->saveScreenshot(QStringLiteral("weekly_planner_filled"));

        QVERIFY(h.click("saveWeek"));
        KESTRIN_TRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Saved!"));
        // Told in the bar along the bottom edge, not a floating card.
        SnackBarHost *bar = SnackBarHost::forWindow(h.h->window());
        QVERIFY(bar);
        KESTRIN_TRY_COMPARE(bar->text(), QStringLiteral("Saved!"));
        QVERIFY(!bar->isFloating());
        QCOMPARE(vm->songs(), (QStringList{"Old MacDonald", "Baa Baa Black Sheep", "Five little ducks"}));

        // Away and back: the stored plan.
        QVERIFY(h.click("nextWeek"));
        QVERIFY(h.settled());
        QVERIFY(vm->songs().isEmpty());
        QVERIFY(h.click("previousWeek"));
        QVERIFY(h.settled());
        QCOMPARE(h.find("themeField")->property("text").toString(), QStringLiteral("Farm animals"));
        QCOMPARE(vm->songs().size(), 3);
        QCOMPARE(vm->chosenChildId(), std::optional<QString>(kAmahle));
        QVERIFY2(h.h->unexpectedWarnings().isEmpty(), qPrintable(h.h->unexpectedWarnings().join('\n')));
    }

    // Stepping quickly while this week's answer is slow: the planner ends on
    // the week in its bar, with that week's (empty) plan.
    void quickStepsNeverMixWeeks() {
        Planner h;
        QVERIFY(h.open(DemoUser::Teacher));
        standin::Fault slow;
        slow.delayMs = 600;
        slow.times = 1;
        ScreenHarness::server().injectFault("GET", QStringLiteral("/rest/v1/weekly_content"), slow);
        QVERIFY(h.click("previousWeek")); // slow
        QVERIFY(h.click("nextWeek"));     // this week again
        QVERIFY(h.click("nextWeek"));     // next week, quick
        QVERIFY(h.settled());
        QTest::qWait(900);
        const QDate next = weekStartOf(QDate::currentDate()).addDays(7);
        QCOMPARE(h.vm->weekStart(), next);
        QCOMPARE(h.find("weekRange")->property("text").toString(), weekly::weekRangeText(next));
        QCOMPARE(h.find("themeField")->property("text").toString(), QString());
        ScreenHarness::server().clearFaults();
    }

    // A save answered with a row that does not build ends all the same: the
    // error is shown, the button is enabled again, the plan on show stays.
    void saveAnsweredWithAMalformedRow() {
        Planner h;
        QVERIFY(h.open(DemoUser::Teacher));
        QVERIFY(h.click("nextWeek")); // a week of its own, removed after the test
        QVERIFY(h.settled());
        QSignalSpy messages(h.vm, &ViewModel::message);
        standin::Fault bad;
        bad.status = 200;
        bad.body = R"({"id":"w1","week_start":"not a day"})";
        bad.times = 1;
        ScreenHarness::server().injectFault("POST", QStringLiteral("/rest/v1/weekly_content"), bad);
        QVERIFY(h.h->typeInto(QStringLiteral("themeField"), QStringLiteral("Space")));
        QVERIFY(h.click("saveWeek"));
        KESTRIN_TRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages.first().first().toString().startsWith(QStringLiteral("Error: ")),
                 qPrintable(messages.first().first().toString()));
        QVERIFY(!h.vm->saving());
        QCOMPARE(h.find("saveWeek")->property("busy").toBool(), false);
        // Saved again, it goes through (once the error's snack bar has left the button free).
        KESTRIN_TRY_VERIFY(h.find("saveWeek")->isEnabled());
        SnackBarHost *bar = SnackBarHost::forWindow(h.h->window());
        QVERIFY(bar && bar->view());
        KESTRIN_TRY_VERIFY(!bar->isShown() && !bar->view()->property("visible").toBool());
        QVERIFY(h.click("saveWeek"));
        KESTRIN_TRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages.last().first().toString(), QStringLiteral("Saved!"));
        ScreenHarness::server().clearFaults();
        QVERIFY2(h.h->unexpectedWarnings().isEmpty(), qPrintable(h.h->unexpectedWarnings().join('\n')));
    }

    // A user without a school role has no plan on show and cannot save.
    void cannotSaveWithoutASchool() {
        Planner h;
        QVERIFY(h.open(DemoUser::Waiting));
        QSignalSpy messages(h.vm, &ViewModel::message);
        QVERIFY(h.h->typeInto(QStringLiteral("themeField"), QStringLiteral("Space")));
        QVERIFY(h.click("saveWeek"));
        KESTRIN_TRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(),
                 QStringLiteral("Error: Exception: Cannot save: no school context for current user"));
        QVERIFY(!h.vm->saving());
    }
};

QTEST_MAIN(TestWeeklyContentScreen)
#include "tst_weekly_content_screen.moc"
