// Every sign-in screen loads without a QML warning in both looks and both
// languages, shows its texts in the active language, and (with
// KESTRIN_SCREENSHOT_DIR set) leaves a picture of itself there.
#include "core/desktop/asset_images.h"
#include "core/router/router.h"
#include "features/auth/auth_view_models.h"
#include "features/shell/kestrin_staff_app.h"
#include "providers/shared_preferences.h"
#include "providers/theme_mode_provider.h"
#include "test_waits.h"
#include "widgets/snack_bar.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrin;

namespace {
// Shared by the message handler and the test body. It gathers over the whole run, so each row
// empties it before loading any QML and reads it at the end.
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
// Keeps warnings and criticals only, then passes every message on to the handler that was there
// before, so the test log still shows them.
void collect(QtMsgType type, const QMessageLogContext &ctx, const QString &msg) {
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << msg;
    if (g_previous)
        g_previous(type, ctx, msg);
}

// Searches the QObject descendants of root, not root itself, for a text property equal to the
// whole string. It gives back the text, or an empty string when nothing matches, so a failed
// comparison prints both values.
QString findText(QObject *root, const QString &text) {
    for (QObject *o : root->findChildren<QObject *>()) {
        const QVariant t = o->property("text");
        if (t.isValid() && t.toString() == text)
            return t.toString();
    }
    return {};
}
} // namespace

class TestAuthScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }

    void screensLoad_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // Screen, English text, Afrikaans text. Four screens in two themes and two languages give
        // 16 rows, named like "LoginScreen dark af".
        const QList<std::tuple<const char *, const char *, const char *>> screens{
            {"SplashScreen", "Kestrin Staff", "Kestrin Personeel"},
            {"LoginScreen", "Sign in to your school account", "Teken in by jou skool se rekening"},
            {"WaitingAccessScreen", "Almost there!", "Amper daar!"},
            {"SignUpScreen", "Join your school", "Sluit aan by jou skool"},
        };
        for (const auto &[name, en, af] : screens) {
            for (const char *theme : {"light", "dark"}) {
                QTest::addRow("%s %s en", name, theme) << name << theme << "en" << en;
                QTest::addRow("%s %s af", name, theme) << name << theme << "af" << af;
            }
        }
    }
    void screensLoad() {
        QFETCH(QString, screen);
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        QFETCH(QString, expected);

        // Each row has its own preferences file, so no theme or language carries over from the row
        // before.
        QTemporaryDir dir;
        auto prefs = FilePreferencesStore::open(dir.filePath("prefs.json"));
        QTest::qWait(0);
        ProviderContainer container({sharedPreferencesProvider.overrideWithValue(prefs)});
        // Set when the write ends, by value or by exception. The callbacks hold it by reference,
        // so each write is waited for here, and it goes back to false before the second write or
        // that wait would end at once.
        bool saved = false;
        whenDone<bool>(prefs->setString(kThemeModeKey, theme), [&](bool) { saved = true; }, [&](std::exception_ptr) { saved = true; });
        QVERIFY(QTest::qWaitFor([&] { return saved; }, kestrin::test::kPatienceMs));
        saved = false;
        whenDone<bool>(prefs->setString(kLocaleKey, locale), [&](bool) { saved = true; }, [&](std::exception_ptr) { saved = true; });
        QVERIFY(QTest::qWaitFor([&] { return saved; }, kestrin::test::kPatienceMs));

        QQmlApplicationEngine engine;
        KestrinStaffApp app(container, &engine);
        // Comes before any QML is created, because the window's colour binding already reads
        // KestrinStaffApp.dark.
        KestrinStaffApp::setInstance(&app);
        engine.addImportPath(QStringLiteral("qrc:/"));
        installAssetImages(&engine);

        g_warnings.clear();
        QQmlComponent window(&engine);
        window.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Kestrin.Features.Shell\n"
                                         "ApplicationWindow { width: 1280; height: 820; visible: true\n"
                                         "  color: KestrinStaffApp.dark ? '#1A1A1A' : '#FAF8F4' }"),
                       QUrl("qrc:/test/Window.qml"));
        std::unique_ptr<QObject> win(window.create());
        QVERIFY2(win, qPrintable(window.errorString()));
        auto *qwin = qobject_cast<QQuickWindow *>(win.get());

        QQmlComponent page(&engine, QUrl(QStringLiteral("qrc:/Kestrin/Features/Auth/%1.qml").arg(screen)));
        std::unique_ptr<QObject> obj(page.create());
        QVERIFY2(obj, qPrintable(page.errorString()));
        auto *item = qobject_cast<QQuickItem *>(obj.get());
        // This sets the visual parent only; obj still owns the page. Nothing anchors the page to
        // the window, so its size is given by hand.
        item->setParentItem(qwin->contentItem());
        item->setSize(qwin->size());
        QVERIFY(QTest::qWaitForWindowExposed(qwin, kestrin::test::kPatienceMs));
        QTest::qWait(screen == "SplashScreen" ? 1000 : 100); // the splash fades in

        KESTRIN_TRY_COMPARE(findText(item, expected), expected);
        if (screen == QLatin1String("LoginScreen")) {
            // Its message goes to the window's shared snack bar, as a bar
            // along the bottom edge.
            auto *vm = item->findChild<LoginViewModel *>();
            QVERIFY(vm);
            // The signal is emitted directly, so no reset request is sent. The checks on the host
            // follow without a wait: the message has to arrive during the emit. Only the view's
            // opening is given time.
            emit vm->snackBar(QStringLiteral("Password reset email sent."));
            SnackBarHost *host = SnackBarHost::forWindow(qwin);
            QVERIFY(host->isShown());
            QCOMPARE(host->text(), QStringLiteral("Password reset email sent."));
            QVERIFY(!host->isFloating());
            KESTRIN_TRY_VERIFY(host->view()->property("opened").toBool());
            QObject *label = host->view()->property("contentItem").value<QObject *>();
            QCOMPARE(label->property("text").toString(), QStringLiteral("Password reset email sent."));
        }
        // Stands after the snack bar steps so that their warnings count too, and before the
        // picture, so a screen that warned leaves none.
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));

        const QByteArray shots = qgetenv("KESTRIN_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(shots));
            // For example LoginScreen-dark-af.png.
            qwin->grabWindow().save(QStringLiteral("%1/%2-%3-%4.png").arg(QString::fromLocal8Bit(shots), screen, theme, locale));
        }
        // The page goes while its window, engine and app still exist. The instance pointer is then
        // cleared because app is a local of this row and would leave it dangling for the next.
        obj.reset();
        KestrinStaffApp::setInstance(nullptr);
    }
};

// Real windows are shown and grabbed here, so a GUI application object is needed.
QTEST_MAIN(TestAuthScreens)
#include "tst_auth_screens.moc"
