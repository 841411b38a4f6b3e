// The profile screen signed in as the demo teacher, in both looks and both
// languages: it loads without a QML warning, shows the teacher, opens the
// change-password sheet, and switches the theme from its card. With
// KESTRIN_SCREENSHOT_DIR set it leaves pictures of itself there (the top,
// the appearance cards, and the password sheet).
#include "../auth/auth_fixture.h"

#include "core/desktop/app_startup.h"
#include "features/profile/profile_view_model.h"
#include "features/shell/kestrin_staff_app.h"
#include "providers/shared_preferences.h"
#include "providers/theme_mode_provider.h"

#include <QDir>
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

bool showsText(QObject *root, const QString &text) {
    for (QObject *o : root->findChildren<QObject *>()) {
        const QVariant t = o->property("text");
        if (t.isValid() && t.toString() == text)
            return true;
    }
    return false;
}

void save(QQuickWindow *window, const QString &name) {
    const QByteArray dir = qgetenv("KESTRIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    window->grabWindow().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(dir), name));
}

// The profile screen in a window, signed in as the demo teacher with the
// given date of birth ("" for none), theme and language.
struct ScreenHarness {
    QTemporaryDir prefsDir;
    std::shared_ptr<FilePreferencesStore> prefs = FilePreferencesStore::open(prefsDir.filePath("preferences.json"));
    std::unique_ptr<AuthFixture> f;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<KestrinStaffApp> app;
    std::unique_ptr<QObject> win;
    std::unique_ptr<QObject> obj;
    QQuickWindow *window = nullptr;
    QQuickItem *item = nullptr;
    ProfileViewModel *vm = nullptr;

    bool open(const QString &theme, const QString &locale, int width, const QString &birthday) {
        await(prefs->setString(kThemeModeKey, theme));
        await(prefs->setString(kLocaleKey, locale));
        f = std::make_unique<AuthFixture>(std::vector<Override>{
            sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs))});
        await(f->container->notifier(authNotifierProvider).signInWithEmail(kTeacher, f->server.demoPassword()));
        f->server.store().exec("UPDATE user_profiles SET date_of_birth = ? WHERE id = ?",
                               {birthday.isEmpty() ? QVariant() : QVariant(birthday),
                                QString::fromLatin1(StandinServer::kDemoTeacherId)});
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
        QQmlComponent page(engine.get(), QUrl(QStringLiteral("qrc:/Kestrin/Features/Profile/ProfileScreen.qml")));
        obj.reset(page.create());
        item = qobject_cast<QQuickItem *>(obj.get());
        if (!item) {
            qWarning().noquote() << page.errorString();
            return false;
        }
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        vm = item->findChild<ProfileViewModel *>();
        return QTest::qWaitForWindowExposed(window) && vm &&
               QTest::qWaitFor([this] { return vm->hasUser() && !vm->loadingBirthday(); }, 5000);
    }
    ~ScreenHarness() {
        obj.reset();
        win.reset();
        engine.reset();
        KestrinStaffApp::setInstance(nullptr);
    }
};
} // namespace

class TestProfileScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }

    void screen_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        for (const char *theme : {"light", "dark"})
            for (const char *locale : {"en", "af"})
                for (int width : {1280, 760})
                    QTest::addRow("%s %s %d", theme, locale, width) << theme << locale << width;
    }
    void screen() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        QFETCH(int, width);

        ScreenHarness h;
        QVERIFY(h.open(theme, locale, width, QStringLiteral("1988-04-12")));
        QQuickWindow *qwin = h.window;
        QQuickItem *item = h.item;
        ProfileViewModel *vm = h.vm;
        KestrinStaffApp &app = *h.app;
        QTest::qWait(300);
        QVERIFY(showsText(item, vm->fullName()));
        QVERIFY(showsText(item, QStringLiteral("12 April 1988")));
        if (locale == QLatin1String("en")) {
            QVERIFY(showsText(item, QStringLiteral("Personal Information")));
            QVERIFY(showsText(item, QStringLiteral("Teacher")));
        }
        QCOMPARE(vm->themeOption(), theme);
        QCOMPARE(vm->languageOption(), locale);
        const QString name = QStringLiteral("profile_%1_%2_%3").arg(theme, locale).arg(width);
        save(qwin, name);

        // The appearance cards.
        auto *list = item->findChild<QObject *>(QStringLiteral("profileList"));
        auto *card = item->findChild<QQuickItem *>(QStringLiteral("themeSelectorCard"));
        QVERIFY(list && card);
        list->setProperty("contentY", card->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF()).y() -
                                          120);
        QTest::qWait(200);
        save(qwin, QStringLiteral("profile_appearance_%1_%2_%3").arg(theme, locale).arg(width));

        // The password sheet.
        auto *sheet = item->findChild<QObject *>(QStringLiteral("passwordSheet"));
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "show", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY(sheet->property("contentObject").value<QObject *>());
        QCOMPARE(sheet->property("contentObject").value<QObject *>()->objectName(), QStringLiteral("changePasswordSheet"));
        QTest::qWait(500);
        save(qwin, QStringLiteral("profile_password_%1_%2_%3").arg(theme, locale).arg(width));
        QMetaObject::invokeMethod(sheet, "dismiss");
        QTest::qWait(400);

        // A tap on the other look switches the whole app at once.
        auto *other = item->findChild<QQuickItem *>(theme == QLatin1String("light") ? QStringLiteral("themeDark")
                                                                                    : QStringLiteral("themeLight"));
        QVERIFY(other);
        QMetaObject::invokeMethod(other, "clicked");
        QTRY_COMPARE(app.isDark(), theme == QLatin1String("light"));
        QTest::qWait(300);

        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    // Through the screen itself: the name editor, the birthday picker opened
    // on the stored date, and the dialogs that do nothing when cancelled.
    void interactions() {
        ScreenHarness h;
        QVERIFY(h.open(QStringLiteral("light"), QStringLiteral("en"), 1280, QString()));
        QQuickItem *item = h.item;
        ProfileViewModel *vm = h.vm;
        AuthFixture &f = *h.f;
        f.server.clearRequests();

        // The pencil opens the editor with the name; the field edits the draft.
        auto *edit = item->findChild<QQuickItem *>(QStringLiteral("profileEditName"));
        QVERIFY(edit);
        QMetaObject::invokeMethod(edit, "clicked");
        QVERIFY(vm->editingName());
        auto *field = item->findChild<QQuickItem *>(QStringLiteral("profileNameField"));
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->property("text").toString(), vm->fullName());
        auto *cancel = item->findChild<QQuickItem *>(QStringLiteral("profileCancelName"));
        QMetaObject::invokeMethod(cancel, "clicked");
        QVERIFY(!vm->editingName());

        // The birthday picker opens on 1 January 1990 without a stored date,
        // between 1 January 1940 and today; cancelling writes nothing.
        auto *picker = item->findChild<QObject *>(QStringLiteral("birthdayPicker"));
        QVERIFY(picker);
        QCOMPARE(picker->property("initialDate").toDate(), QDate(1990, 1, 1));
        QCOMPARE(picker->property("firstDate").toDate(), QDate(1940, 1, 1));
        QCOMPARE(picker->property("lastDate").toDate(), QDate::currentDate());
        auto *birthday = item->findChild<QQuickItem *>(QStringLiteral("birthdayButton"));
        QVERIFY(birthday && birthday->isEnabled());
        QMetaObject::invokeMethod(birthday, "clicked");
        QTRY_VERIFY(picker->property("opened").toBool());
        QMetaObject::invokeMethod(picker, "finish", Q_ARG(QVariant, false));
        QTRY_VERIFY(!picker->property("visible").toBool());

        // Cancelling the sign-out and the deletion does nothing.
        for (const char *name : {"confirmSignOut", "confirmDelete"}) {
            auto *button = item->findChild<QQuickItem *>(QLatin1String(name) == QLatin1String("confirmSignOut")
                                                             ? QStringLiteral("signOutButton")
                                                             : QStringLiteral("deleteAccountButton"));
            auto *dialog = item->findChild<QObject *>(QLatin1String(name));
            QVERIFY(button && dialog);
            QMetaObject::invokeMethod(button, "clicked");
            QTRY_VERIFY(dialog->property("opened").toBool());
            QMetaObject::invokeMethod(dialog, "reject");
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
        QTest::qWait(200);
        QVERIFY(vm->hasUser());
        QVERIFY(f.client->auth().currentSession());
        QVERIFY(f.requests(QStringLiteral("/functions/v1/delete-account")).isEmpty());
        QVERIFY(f.requests(QStringLiteral("/rest/v1/user_profiles")).isEmpty());
        QVERIFY(f.requests(QStringLiteral("/auth/v1/logout")).isEmpty());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }
};

QTEST_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
