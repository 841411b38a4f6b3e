// The home dashboard against the stand-in with the demo school, signed in as
// the headmaster or the class teacher, in both looks and both languages: it
// shows the school's real figures without a QML warning, a pull reloads a
// count changed through REST while the ring stays, another user brings a new
// ring that grows again, and every card, banner and action leads where it
// should.
#include "item_reach.h"
#include "../auth/auth_fixture.h"

#include "core/desktop/app_startup.h"
#include "core/router/router.h"
#include "features/dashboard/attendance_ring.h"
#include "features/dashboard/dashboard_view_model.h"
#include "features/shell/kestrin_staff_app.h"
#include "providers/shared_preferences.h"
#include "providers/theme_mode_provider.h"

#include <QDir>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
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

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);

using kestrin::test::findItem;

bool showsText(QObject *root, const QString &text) {
    for (QObject *o : root->findChildren<QObject *>()) {
        const QVariant t = o->property("text");
        if (t.isValid() && t.toString() == text)
            return true;
    }
    return false;
}

int count(AuthFixture &f, const QString &sql, const QVariantList &args) {
    const auto rows = f.server.store().query(sql, args);
    return rows.isEmpty() ? 0 : int(rows.first().begin()->get<qint64>());
}

// The places the dashboard leads to, each a plain page here.
RouterOptions routes() {
    RouterOptions o;
    o.routes.emplace_back(Route::screen(QStringLiteral("/home"), QStringLiteral("Kestrin.Features.Dashboard"),
                                        QStringLiteral("DashboardScreen")));
    for (const char *path : {"/messages", "/classes", "/families", "/announcements", "/admin/incidents", "/billing",
                             "/add-child"})
        o.routes.emplace_back(Route::screen(QString::fromLatin1(path), QStringLiteral("Kestrin.App"),
                                            QStringLiteral("HomePlaceholder")));
    o.initialLocation = QStringLiteral("/home");
    return o;
}

// The dashboard at "/home" of a router of its own, in a window, signed in
// as `email` with the given theme and language.
struct Harness {
    QTemporaryDir prefsDir;
    std::shared_ptr<FilePreferencesStore> prefs = FilePreferencesStore::open(prefsDir.filePath("preferences.json"));
    std::unique_ptr<AuthFixture> f;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<KestrinStaffApp> app;
    std::unique_ptr<Router> router;
    std::unique_ptr<QObject> win;
    std::unique_ptr<QObject> view;
    QQuickWindow *window = nullptr;

    bool open(const QString &email, const QString &theme = QStringLiteral("light"),
              const QString &locale = QStringLiteral("en"), QSize size = QSize(1280, 1400)) {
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
                                        "ApplicationWindow { visible: true; color: KestrinTheme.page }"),
                      QUrl("qrc:/test/Window.qml"));
        win.reset(frame.create());
        window = qobject_cast<QQuickWindow *>(win.get());
        if (!window)
            return false;
        window->resize(size);
        router = std::make_unique<Router>(routes());
        QQmlComponent stack(engine.get());
        stack.setData(QByteArrayLiteral("import QtQuick\nimport Kestrin.App\nRouterView {}"), QUrl("qrc:/test/Stack.qml"));
        view.reset(stack.createWithInitialProperties(
            {{QStringLiteral("pageStack"), QVariant::fromValue<QObject *>(router->stack())}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        if (!item) {
            qWarning().noquote() << stack.errorString();
            return false;
        }
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        return QTest::qWaitForWindowExposed(window) &&
               QTest::qWaitFor([this] { return vm() && vm()->hasUser() && settled(); }, 10000);
    }

    QQuickItem *screen() const {
        return view ? view->findChild<QQuickItem *>(QStringLiteral("dashboardScreen")) : nullptr;
    }
    DashboardViewModel *vm() const {
        QQuickItem *s = screen();
        return s ? s->findChild<DashboardViewModel *>() : nullptr;
    }
    QQuickItem *item(const QString &name) const { return findItem(screen(), name); }
    AttendanceRing *ring() const { return qobject_cast<AttendanceRing *>(item(QStringLiteral("attendanceRing"))); }
    // Every figure has arrived.
    bool settled() const {
        DashboardViewModel *m = vm();
        return m && m->attendanceState()->status() == AsyncState::Status::Data &&
               m->noticesState()->status() == AsyncState::Status::Data && m->cards().size() == 3 &&
               (!m->showBilling() || m->cards().at(2).kind == dashboard::StatKind::Overdue);
    }
    void save(const QString &name) const {
        const QByteArray dir = qgetenv("KESTRIN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        window->grabWindow().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(dir), name));
    }

    ~Harness() {
        view.reset();
        win.reset();
        router.reset();
        engine.reset();
        KestrinStaffApp::setInstance(nullptr);
    }
};

} // namespace

class TestDashboardScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }

    // The demo school's figures, as the headmaster and as the class teacher.
    void figures_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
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
        Harness h;
        QVERIFY(h.open(email, theme, locale));
        DashboardViewModel *vm = h.vm();
        AuthFixture &f = *h.f;

        // Who and where.
        const QString fullName = f.server.store()
                                     .query("SELECT full_name FROM user_profiles WHERE email = ?", {email})
                                     .first()["full_name"]
                                     .get<std::string>()
                                     .c_str();
        QCOMPARE(vm->firstName(), fullName.section(u' ', 0, 0));
        QVERIFY(!vm->schoolName().isEmpty());
        QVERIFY(h.item(QStringLiteral("schoolChip"))->isVisible());
        QVERIFY(!vm->dateText().isEmpty());

        // Today's attendance of the school, or of the teacher's class.
        const QString classFilter = headmaster ? QString() : QStringLiteral(" AND class_id = '%1'").arg(kButterflies);
        const int total = count(f, "SELECT count(*) FROM children WHERE school_id = ? AND is_active = 1" + classFilter,
                                {kSchool});
        const int present = count(f, "SELECT count(*) FROM daily_logs WHERE school_id = ? AND log_date = date('now', "
                                     "'localtime') AND is_present = 1" + classFilter,
                                  {kSchool});
        const int logged = count(f, "SELECT count(*) FROM daily_logs WHERE school_id = ? AND log_date = date('now', "
                                    "'localtime')" + classFilter,
                                 {kSchool});
        QVERIFY(total > 0 && present > 0);
        QCOMPARE(vm->attendanceTotal(), total);
        QCOMPARE(vm->presentCount(), present);
        QCOMPARE(vm->absentCount(), logged - present);
        QCOMPARE(vm->notLoggedCount(), total - logged);
        QCOMPARE(vm->presentPercent(), dashboard::percentOf(present, total));
        QVERIFY(h.ring() && h.ring()->isVisible());

        // The cards: messages (the module is on), today's incidents, and
        // overdue for the headmaster or the class's children for the teacher.
        const QList<dashboard::StatCard> &cards = vm->cards();
        QCOMPARE(cards.at(0).kind, dashboard::StatKind::Messages);
        const int unread = count(f, "SELECT count(*) FROM messages m JOIN message_threads t ON t.id = m.thread_id "
                                    "WHERE t.school_id = ? AND m.read_at IS NULL AND m.sender_id <> ?",
                                 {kSchool, f.client->auth().currentSession()->user.id()});
        QTRY_COMPARE(vm->cards().at(0).value, QString::number(unread));
        QCOMPARE(cards.at(1).kind, dashboard::StatKind::Incidents);
        if (headmaster) {
            QCOMPARE(cards.at(2).kind, dashboard::StatKind::Overdue);
            QVERIFY(cards.at(2).value.startsWith(u'R'));
            QVERIFY(vm->overdueVisible());
            QVERIFY(h.item(QStringLiteral("overdueAlert"))->isVisible());
            QCOMPARE(vm->actions().size(), 4);
        } else {
            QCOMPARE(cards.at(2).kind, dashboard::StatKind::Children);
            QTRY_COMPARE(vm->cards().at(2).value, QString::number(total));
            QVERIFY(!h.item(QStringLiteral("overdueAlert"))->isVisible());
            QCOMPARE(vm->actions().size(), 2);
        }
        QVERIFY(h.item(QStringLiteral("statCard_3"))->isVisible());

        // The newest notices, at most three.
        QVERIFY(vm->notices()->rowCount() > 0 && vm->notices()->rowCount() <= 3);

        if (locale == QLatin1String("en")) {
            QVERIFY(showsText(h.screen(), QStringLiteral("Today's Attendance")));
            QVERIFY(showsText(h.screen(), QStringLiteral("Quick Actions")));
            QVERIFY(showsText(h.screen(), QStringLiteral("Recent Notices")));
        }
        QTest::qWait(1300);
        h.save(QStringLiteral("dashboard_test_%1_%2_%3").arg(headmaster ? "admin" : "teacher", theme, locale));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    // A pull reloads the figures: a child marked present through REST shows,
    // on the same ring, at once and without growing again. Another user
    // brings the placeholder and a new ring that grows again.
    void pullReloadsAndANewUserReplaysTheRing() {
        Harness h;
        QVERIFY(h.open(kHeadmaster));
        DashboardViewModel *vm = h.vm();
        AuthFixture &f = *h.f;
        QPointer<AttendanceRing> ring = h.ring();
        QVERIFY(ring);
        QVERIFY(QTest::qWaitFor([&ring] { return !ring->animating(); }, 5000));
        const int present = vm->presentCount();

        // A child of the Lions marked present through REST.
        const QString child = f.server.store()
                                  .query("SELECT id FROM children WHERE class_id = ? AND is_active = 1 LIMIT 1",
                                         {QString::fromLatin1(standin::StandinServer::kDemoSecondClassId)})
                                  .first()["id"]
                                  .get<std::string>()
                                  .c_str();
        nlohmann::ordered_json row{{"child_id", child.toStdString()},
                                   {"school_id", kSchool.toStdString()},
                                   {"class_id", standin::StandinServer::kDemoSecondClassId},
                                   {"log_date", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                                   {"is_present", true}};
        PostgrestBuilder query = f.client->from(QStringLiteral("daily_logs"));
        query.insert(row);
        auto insert = query.execute();
        await(std::move(insert));
        QCOMPARE(vm->presentCount(), present); // nothing pushed

        f.server.clearRequests();
        QQuickItem *pull = nullptr;
        for (QQuickItem *i : h.screen()->findChildren<QQuickItem *>())
            if (QByteArray(i->metaObject()->className()).startsWith("KestrinPullToRefresh"))
                pull = i;
        QVERIFY(pull);
        QVERIFY(QMetaObject::invokeMethod(pull, "refresh"));
        QTRY_COMPARE(vm->presentCount(), present + 1);
        QCOMPARE(h.ring(), ring.data());
        QVERIFY(!ring->animating());
        QCOMPARE(ring->sweeps().present, vm->presentShare());
        QVERIFY(!f.requests(QStringLiteral("/rest/v1/announcements")).isEmpty());
        QVERIFY(!f.requests(QStringLiteral("/rest/v1/schools")).isEmpty());

        // The teacher signs in on this machine.
        await(f.container->notifier(authNotifierProvider).signOut());
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kTeacher, f.server.demoPassword()));
        QTRY_VERIFY(h.ring() && h.ring() != ring.data() && h.ring()->isVisible());
        QVERIFY(h.ring()->progress() < 1.0);
        QTRY_COMPARE(vm->attendanceTotal(),
                     count(f, "SELECT count(*) FROM children WHERE class_id = ? AND is_active = 1", {kButterflies}));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    // Every control that leads somewhere: going to a branch replaces the page,
    // pushing puts the target over the dashboard.
    void navigation_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("location");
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
        QTest::newRow("incidents card, teacher") << kTeacher << "statCard_2" << "/admin/incidents" << true;
        QTest::newRow("incidents, teacher") << kTeacher << "action_incidents" << "/admin/incidents" << true;
        QTest::newRow("notices, teacher") << kTeacher << "action_notices" << "/announcements" << false;
        QTest::newRow("children card leads nowhere") << kTeacher << "statCard_3" << "/home" << false;
    }
    void navigation() {
        QFETCH(QString, email);
        QFETCH(QString, control);
        QFETCH(QString, location);
        QFETCH(bool, pushed);
        Harness h;
        QVERIFY(h.open(email));
        QQuickItem *item = h.item(control);
        QVERIFY2(item && item->isVisible(), qPrintable(control));
        QTest::mouseClick(h.window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        QTRY_COMPARE(h.router->location(), location);
        QCOMPARE(h.router->stack()->count(), pushed ? 2 : 1);
    }
};

QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"
