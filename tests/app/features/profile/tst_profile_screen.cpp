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

        QTemporaryDir prefsDir;
        auto prefs = FilePreferencesStore::open(prefsDir.filePath("preferences.json"));
        await(prefs->setString(kThemeModeKey, theme));
        await(prefs->setString(kLocaleKey, locale));
        AuthFixture f({sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs))});
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kTeacher, f.server.demoPassword()));
        f.server.store().exec("UPDATE user_profiles SET date_of_birth = '1988-04-12' WHERE id = ?",
                              {QString::fromLatin1(StandinServer::kDemoTeacherId)});

        QQmlApplicationEngine engine;
        KestrinStaffApp app(*f.container, &engine);
        KestrinStaffApp::setInstance(&app);
        prepareToolkit(&engine);

        g_warnings.clear();
        QQmlComponent window(&engine);
        window.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Kestrin.Shared\n"
                                         "ApplicationWindow { height: 900; visible: true; color: KestrinTheme.page }"),
                       QUrl("qrc:/test/Window.qml"));
        std::unique_ptr<QObject> win(window.create());
        QVERIFY2(win, qPrintable(window.errorString()));
        auto *qwin = qobject_cast<QQuickWindow *>(win.get());
        qwin->setWidth(width);

        QQmlComponent page(&engine, QUrl(QStringLiteral("qrc:/Kestrin/Features/Profile/ProfileScreen.qml")));
        std::unique_ptr<QObject> obj(page.create());
        QVERIFY2(obj, qPrintable(page.errorString()));
        auto *item = qobject_cast<QQuickItem *>(obj.get());
        item->setParentItem(qwin->contentItem());
        item->setSize(qwin->size());
        QVERIFY(QTest::qWaitForWindowExposed(qwin));

        auto *vm = item->findChild<ProfileViewModel *>();
        QVERIFY(vm);
        QTRY_VERIFY(vm->hasUser() && !vm->loadingBirthday());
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
        obj.reset();
        KestrinStaffApp::setInstance(nullptr);
    }
};

QTEST_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
