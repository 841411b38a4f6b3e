// The weekly planner on screen against the stand-in with the demo school:
// the class teacher opens this week's plan, steps to next week, adds songs
// (one left typed in its input) and a child of the week, saves, steps away
// and back and finds them; quick steps never show one week under another;
// a user without a school cannot save. With KESTRIN_SCREENSHOT_DIR set it
// leaves pictures of itself there.
#include "item_reach.h"
#include "../auth/auth_fixture.h"

#include "core/desktop/app_startup.h"
#include "features/shell/kestrin_staff_app.h"
#include "features/weekly_content/weekly_content_forms.h"
#include "features/weekly_content/weekly_content_view_model.h"
#include "providers/shared_preferences.h"
#include "providers/theme_mode_provider.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kestrin;
using namespace ::testing;

namespace {
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
void collect(QtMsgType type, const QMessageLogContext &ctx, const QString &msg) {
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !msg.startsWith(QLatin1String("QUnifiedTimer")))
        g_warnings << msg;
    if (g_previous)
        g_previous(type, ctx, msg);
}

const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

using kestrin::test::findItem;

struct Harness {
    QTemporaryDir prefsDir;
    std::shared_ptr<FilePreferencesStore> prefs = FilePreferencesStore::open(prefsDir.filePath("preferences.json"));
    std::unique_ptr<AuthFixture> f;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<KestrinStaffApp> app;
    std::unique_ptr<QObject> win;
    std::unique_ptr<QObject> obj;
    QQuickWindow *window = nullptr;
    QQuickItem *item = nullptr;
    WeeklyContentViewModel *vm = nullptr;

    bool open(const QString &email, const QString &theme = QStringLiteral("light"),
              const QString &locale = QStringLiteral("en"), int width = 1100) {
        await(prefs->setString(kThemeModeKey, theme));
        await(prefs->setString(kLocaleKey, locale));
        f = std::make_unique<AuthFixture>(std::vector<Override>{
            sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs))});
        await(f->container->notifier(authNotifierProvider).signInWithEmail(email, f->server.demoPassword()));
        engine = std::make_unique<QQmlApplicationEngine>();
        app = std::make_unique<KestrinStaffApp>(*f->container, engine.get());
        KestrinStaffApp::setInstance(app.get());
        prepareToolkit(engine.get());
        g_warnings.clear();
        QQmlComponent frame(engine.get());
        frame.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Kestrin.Shared\n"
                                        "ApplicationWindow { height: 900; visible: true; color: KestrinTheme.page }"),
                      QUrl("qrc:/test/Window.qml"));
        win.reset(frame.create());
        window = qobject_cast<QQuickWindow *>(win.get());
        if (!window)
            return false;
        window->setWidth(width);
        QQmlComponent page(engine.get(), QUrl(QStringLiteral("qrc:/Kestrin/Features/WeeklyContent/WeeklyContentScreen.qml")));
        obj.reset(page.createWithInitialProperties({{QStringLiteral("classId"), kButterflies}}));
        item = qobject_cast<QQuickItem *>(obj.get());
        if (!item) {
            qWarning().noquote() << page.errorString();
            return false;
        }
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        vm = item->findChild<WeeklyContentViewModel *>();
        return QTest::qWaitForWindowExposed(window) && vm && settled();
    }
    bool settled() {
        return QTest::qWaitFor([this] { return vm->state()->status() == AsyncState::Status::Data; }, 10000);
    }
    QQuickItem *find(const QString &name) const { return findItem(item, name); }
    void click(const QString &name) {
        QQuickItem *i = find(name);
        QVERIFY2(i, qPrintable(name));
        QMetaObject::invokeMethod(i, "clicked");
    }
    void save(const QString &name) const {
        const QByteArray dir = qgetenv("KESTRIN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        window->grabWindow().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(dir), name));
    }
    ~Harness() {
        obj.reset();
        win.reset();
        engine.reset();
        KestrinStaffApp::setInstance(nullptr);
    }
};
} // namespace

class TestWeeklyContentScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }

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
        Harness h;
        QVERIFY(h.open(kTeacher, theme, locale, width));
        const QDate monday = weekStartOf(QDate::currentDate());
        QCOMPARE(h.find("weekRange")->property("text").toString(), weekly::weekRangeText(monday));
        QCOMPARE(h.find("themeField")->property("text").toString(), QStringLiteral("Under the sea"));
        QTest::qWait(400);
        h.save(QStringLiteral("weekly_planner_%1_%2%3").arg(theme, locale, width < 600 ? "_narrow" : ""));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    void planNextWeek() {
        Harness h;
        QVERIFY(h.open(kTeacher));
        WeeklyContentViewModel *vm = h.vm;
        QSignalSpy messages(vm, &ViewModel::message);
        const QDate next = weekStartOf(QDate::currentDate()).addDays(7);

        h.click("nextWeek");
        QVERIFY(h.settled());
        QCOMPARE(h.find("weekRange")->property("text").toString(), weekly::weekRangeText(next));
        QCOMPARE(h.find("themeField")->property("text").toString(), QString());
        QVERIFY(h.find("childPrompt")->isVisible());

        // Three songs: two added with the button, one left typed.
        for (const char *song : {"Old MacDonald", "Baa Baa Black Sheep"}) {
            vm->setPending("songs", QString::fromLatin1(song));
            h.click("songsAdd");
        }
        QCOMPARE(vm->songs().size(), 2);
        QCOMPARE(h.find("songsInput")->property("text").toString(), QString());
        vm->setPending("songs", QStringLiteral("Five little ducks"));
        vm->setProperty("theme", QStringLiteral("Farm animals"));

        // The child of the week through the picker.
        h.click("childOfTheWeek");
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = findItem(h.window->contentItem(), "pickWeekly_" + kAmahle)));
        QMetaObject::invokeMethod(row, "clicked");
        QTRY_VERIFY(vm->childShown());
        QVERIFY(!vm->childName().isEmpty());
        QTest::qWait(300);
        h.save(QStringLiteral("weekly_planner_filled"));

        h.click("saveWeek");
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Saved!"));
        QCOMPARE(vm->songs(), (QStringList{"Old MacDonald", "Baa Baa Black Sheep", "Five little ducks"}));

        // Away and back: the stored plan.
        h.click("nextWeek");
        QVERIFY(h.settled());
        QVERIFY(vm->songs().isEmpty());
        h.click("previousWeek");
        QVERIFY(h.settled());
        QCOMPARE(h.find("themeField")->property("text").toString(), QStringLiteral("Farm animals"));
        QCOMPARE(vm->songs().size(), 3);
        QCOMPARE(vm->chosenChildId(), std::optional<QString>(kAmahle));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    // Stepping quickly while this week's answer is slow: the planner ends on
    // the week in its bar, with that week's (empty) plan.
    void quickStepsNeverMixWeeks() {
        Harness h;
        QVERIFY(h.open(kTeacher));
        standin::Fault slow;
        slow.delayMs = 600;
        slow.times = 1;
        h.f->server.injectFault("GET", QStringLiteral("/rest/v1/weekly_content"), slow);
        h.click("previousWeek"); // slow
        h.click("nextWeek");     // this week again
        h.click("nextWeek");     // next week, quick
        QVERIFY(h.settled());
        QTest::qWait(900);
        const QDate next = weekStartOf(QDate::currentDate()).addDays(7);
        QCOMPARE(h.vm->weekStart(), next);
        QCOMPARE(h.find("weekRange")->property("text").toString(), weekly::weekRangeText(next));
        QCOMPARE(h.find("themeField")->property("text").toString(), QString());
    }

    // A save answered with a row that does not build ends all the same: the
    // error is shown, the button is enabled again, the plan on show stays.
    void saveAnsweredWithAMalformedRow() {
        Harness h;
        QVERIFY(h.open(kTeacher));
        QSignalSpy messages(h.vm, &ViewModel::message);
        standin::Fault bad;
        bad.status = 200;
        bad.body = R"({"id":"w1","week_start":"not a day"})";
        bad.times = 1;
        h.f->server.injectFault("POST", QStringLiteral("/rest/v1/weekly_content"), bad);
        h.vm->setProperty("theme", QStringLiteral("Space"));
        h.click("saveWeek");
        QVERIFY(h.vm->saving());
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages.first().first().toString().startsWith(QStringLiteral("Error: ")),
                 qPrintable(messages.first().first().toString()));
        QVERIFY(!h.vm->saving());
        QCOMPARE(h.find("saveWeek")->property("busy").toBool(), false);
        QVERIFY(h.find("saveWeek")->isEnabled());
        // Saved again, it goes through.
        h.click("saveWeek");
        QTRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages.last().first().toString(), QStringLiteral("Saved!"));
    }

    // A user without a school role has no plan on show and cannot save.
    void cannotSaveWithoutASchool() {
        Harness h;
        QVERIFY(h.open(kWaiting));
        QSignalSpy messages(h.vm, &ViewModel::message);
        h.vm->setProperty("theme", QStringLiteral("Space"));
        h.click("saveWeek");
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(),
                 QStringLiteral("Error: Exception: Cannot save: no school context for current user"));
        QVERIFY(!h.vm->saving());
    }
};

QTEST_MAIN(TestWeeklyContentScreen)
#include "tst_weekly_content_screen.moc"
