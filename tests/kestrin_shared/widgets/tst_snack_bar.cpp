// The snack bar: the options a message takes, the error text in both
// languages, a readable text colour, one message at a time for its own
// duration, one host per window reached from pages, non-item objects and
// sheets, and shown above an open sheet.
#include "overlay_test_support.h"
#include "qml_test_environment.h"
#include "test_waits.h"
#include "theme/kestrin_theme.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <memory>

using namespace kestrin;
using namespace kestrin::test;

Q_DECLARE_METATYPE(kestrin::SnackBarMessage)

namespace {

// The Afrikaans form of the catalogue for the one text under test.
class AfrikaansErrors : public QTranslator {
public:
    // Qt asks installed translators for a text by context and source. Only the one pair is
    // answered, and the %1 stays in the translation so that the error can be filled in afterwards.
    QString translate(const char *context, const char *source, const char *, int) const override {
        if (QLatin1String(context) == QLatin1String("SnackBar") && QLatin1String(source) == QLatin1String("Error: %1"))
            return QStringLiteral("Fout: %1");
        // A null string means not found, so the lookup moves on and ends at the source text if
        // nothing else matches.
        return {};
    }
    // A QTranslator without loaded data counts as empty. This one has its text in code, so it has
    // to say that it holds something.
    bool isEmpty() const override { return false; }
};

// Builds an expected message; an invalid QColor stands for no colour of its own.
SnackBarMessage message(const QString &text, bool floating, QColor background, int ms) {
    return SnackBarMessage{text, floating, background, ms};
}

// Written to a temporary file and loaded by inAWindow(), which calls the functions by name. It
// reaches SnackBar from three places: the page item, a plain QtObject that belongs to no window
// itself, and content that lives inside a sheet.
const QByteArray kPage = R"(
import QtQuick
import QtQuick.Controls
import Kestrin.Shared

Item {
    id: page
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    function copied() { SnackBar.show("Copied!", { duration: SnackBar.Short }); }
    function failed(error) { SnackBar.showError(error, { floating: false }); }
    function fromHelper() { helper.report("Saved!"); }
    function openSheet() { sheet.show(); }
    function hostOfPage() { return SnackBar.host(); }

    // Not an item: reaches the window through the page.
    QtObject {
        id: helper
        function report(text) { SnackBar.show(text, { background: KestrinTheme.overlay.destructive }); }
    }

    KestrinBottomSheet {
        id: sheet
        objectName: "sheet"
        sheetContent: Component {
            Item {
                implicitHeight: 200
                function fail() { SnackBar.showError("no network"); }
                function host() { return SnackBar.host(); }
            }
        }
    }
}
)";

} // namespace

// The first three tests check the free functions from tables, oneAtATime() drives a host without
// any window, and inAWindow() runs the whole path from a QML call through the window's host to the
// view on screen.
class TestSnackBar : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the options as QML would pass them, the message they should produce, and the
    // keys that should be reported as unknown. Without options a message floats, has no colour and
    // lasts 4000 ms.
    void options_data() {
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<SnackBarMessage>("expected");
        QTest::addColumn<QStringList>("unknown");
        const QString t = QStringLiteral("Saved!");
        QTest::newRow("defaults") << QVariantMap{} << message(t, true, QColor(), 4000) << QStringList{};
        QTest::newRow("short copy") << QVariantMap{{"duration", 1000}} << message(t, true, QColor(), 1000) << QStringList{};
        // JavaScript numbers may arrive as doubles, so 2000.0 has to work like the integer.
        QTest::newRow("two seconds") << QVariantMap{{"duration", 2000.0}} << message(t, true, QColor(), 2000)
                                     << QStringList{};
        QTest::newRow("not floating") << QVariantMap{{"floating", false}} << message(t, false, QColor(), 4000)
                                      << QStringList{};
        QTest::newRow("red background") << QVariantMap{{"background", QColor(0xE7, 0x9A, 0x9A)}}
                                        << message(t, true, QColor(0xE7, 0x9A, 0x9A), 4000) << QStringList{};
        QTest::newRow("background as text") << QVariantMap{{"background", "#e79a9a"}}
                                            << message(t, true, QColor(0xE7, 0x9A, 0x9A), 4000) << QStringList{};
        // Text that is no colour gives an invalid QColor, the same as leaving the option out. The
        // key itself is valid, so it is not reported as unknown.
        QTest::newRow("no colour keeps the theme's") << QVariantMap{{"background", "not a colour"}}
                                                     << message(t, true, QColor(), 4000) << QStringList{};
        // A duration must be positive: zero, negative values and text that is no number all fall
        // back to 4000 ms.
        QTest::newRow("zero duration keeps the default") << QVariantMap{{"duration", 0}} << message(t, true, QColor(), 4000)
                                                         << QStringList{};
        QTest::newRow("negative duration") << QVariantMap{{"duration", -5}} << message(t, true, QColor(), 4000)
                                           << QStringList{};
        QTest::newRow("duration not a number") << QVariantMap{{"duration", "soon"}} << message(t, true, QColor(), 4000)
                                               << QStringList{};
        // A key that is not recognised is reported and has no effect, so floating stays true,
        // while the valid duration beside it is still used.
        QTest::newRow("misspelt key") << QVariantMap{{"floatng", false}, {"duration", 1000}}
                                      << message(t, true, QColor(), 1000) << QStringList{"floatng"};
    }
    void options() {
        QFETCH(QVariantMap, options);
        QFETCH(SnackBarMessage, expected);
        QFETCH(QStringList, unknown);
        QStringList unknownKeys;
        const SnackBarMessage m = snackBarMessage(QStringLiteral("Saved!"), options, &unknownKeys);
        QCOMPARE(m.text, expected.text);
        QCOMPARE(m.floating, expected.floating);
        // Two invalid colours compare equal, which is what the rows without a usable colour rely
        // on.
        QCOMPARE(m.background, expected.background);
        QCOMPARE(m.durationMs, expected.durationMs);
        QCOMPARE(unknownKeys, unknown);
    }

    void errorText_data() {
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << false << "Exception: No school found" << "Error: Exception: No school found";
        QTest::newRow("af") << true << "Exception: No school found" << "Fout: Exception: No school found";
        // An empty error keeps the prefix with its trailing space.
        QTest::newRow("en empty") << false << "" << "Error: ";
        // A percent sign within the error must come through unchanged when it is put in place of
        // %1.
        QTest::newRow("af with a percent sign") << true << "100% full" << "Fout: 100% full";
    }
    void errorText() {
        QFETCH(bool, afrikaans);
        QFETCH(QString, error);
        QFETCH(QString, text);
        // Lives on the stack of this run, so it must not remain installed after the function ends.
        AfrikaansErrors translator;
        if (afrikaans)
            QCoreApplication::installTranslator(&translator);
        const QString shown = snackBarErrorText(error);
        // Done before the comparison, because a failing QCOMPARE returns at once. In the English
        // rows it was never installed and the call changes nothing.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(shown, text);
    }

    // An invalid background stands for the theme's own and gets the preferred text colour.
    void textColour_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        const QColor white(0xFF, 0xFF, 0xFF), ink(0x2D, 0x3A, 0x2E), dark(0x2A, 0x2A, 0x2A), light(0xED, 0xED, 0xED);
        // Preferred: the light theme's snack bar text (white), else its dark ink.
        QTest::newRow("theme's own") << QColor() << white;
        // The background equals the dark text colour here, so choosing that one would make the
        // message invisible.
        QTest::newRow("dark green") << ink << white;
        QTest::newRow("pale red takes the dark text") << QColor(0xE7, 0x9A, 0x9A) << ink;
        QTest::newRow("light grey") << light << ink;
        QTest::newRow("dark grey") << dark << white;
    }
    void textColour() {
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        // The second argument is the preferred text colour, the third the alternative for
        // backgrounds on which the first reads badly.
        QCOMPARE(snackBarTextColor(background, QColor(0xFF, 0xFF, 0xFF), QColor(0x2D, 0x3A, 0x2E)), text);
    }

    // One at a time: a new message replaces the shown one at once and runs
    // for its own duration; hide() and the timer put it away.
    void oneAtATime() {
        SnackBarHost host;
        QSignalSpy changed(&host, &SnackBarHost::changed);
        host.show(QStringLiteral("3 children marked present"), QVariantMap{});
        QVERIFY(host.isShown());
        // The serial goes up by one with each message shown, which tells two messages apart even
        // if their texts are equal.
        QCOMPARE(host.serial(), 1);
        host.show(QStringLiteral("Copied!"), QVariantMap{{"duration", 1000}});
        QCOMPARE(host.text(), QStringLiteral("Copied!"));
        QCOMPARE(host.duration(), 1000);
        QCOMPARE(host.serial(), 2);
        // The first message's four seconds no longer count; the second's do.
        QElapsedTimer clock;
        clock.start();
        // A bound, not a wait: gone well before the first message's four seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!host.isShown(), 3000);
        // The limit is below 1000 because the clock starts slightly after the message and a coarse
        // Qt timer may fire up to 5 % early.
        QVERIFY(clock.elapsed() >= 900);
        // Putting the message away does not clear its text.
        QCOMPARE(host.text(), QStringLiteral("Copied!"));

        // The same text again shows again, for its full time.
        host.show(QStringLiteral("Copied!"), QVariantMap{{"duration", 1500}});
        QTest::qWait(1000);
        host.show(QStringLiteral("Copied!"), QVariantMap{{"duration", 1500}});
        QTest::qWait(1000);
        // 2000 ms have passed since the first show and 1000 since the second. Had the repeat not
        // restarted the timer, the message would have gone at 1500.
        QVERIFY(host.isShown());
        // The same text twice still counted twice, making 4 in all.
        QCOMPARE(host.serial(), 4);
        host.hide();
        QVERIFY(!host.isShown());

        host.showError(QStringLiteral("timeout"), QVariantMap{{"floating", false}});
        // showError() takes the same options as show() and only adds the prefix to the text.
        QCOMPARE(host.text(), QStringLiteral("Error: timeout"));
        QVERIFY(!host.isFloating());
    }

    // In a window: one host per window whatever reaches it (a page, an
    // object that is no item, a sheet's content); its view shows the message
    // above an open sheet.
    void inAWindow() {
        QmlTestEnvironment env;
        env.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&env.window(), kPatienceMs));
        QTemporaryDir dir;
        // Drops what was logged during setup, so the check at the end covers only the page and the
        // steps below.
        env.clearWarnings();
        QObject *page = env.create(writeQml(dir, QStringLiteral("SnackPage.qml"), kPage));
        QVERIFY2(page, qPrintable(env.warnings().join('\n')));

        QMetaObject::invokeMethod(page, "copied");
        // Asked for after the page has already shown a message, so this has to find the existing
        // host; the text and duration checked below are that message's.
        SnackBarHost *host = SnackBarHost::forWindow(&env.window());
        QVERIFY(host);
        QCOMPARE(SnackBarHost::of(page), host);
        QVariant fromQml;
        // Untyped QML functions return a var, so the result has to be received as a QVariant.
        QMetaObject::invokeMethod(page, "hostOfPage", Q_RETURN_ARG(QVariant, fromQml));
        QCOMPARE(fromQml.value<QObject *>(), host);
        QCOMPARE(host->text(), QStringLiteral("Copied!"));
        QCOMPARE(host->duration(), 1000);
        QObject *view = host->view();
        QVERIFY(view);
        // A popup is opened only once its enter transition is over, hence the wait instead of a
        // direct check.
        KESTRIN_TRY_VERIFY(view->property("opened").toBool());
        auto *text = qobject_cast<QQuickItem *>(named(view, QStringLiteral("snackBarText")));
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), QStringLiteral("Copied!"));
        // Waits for the 1000 ms message to run out and the view to disappear, so the next message
        // starts from a closed view.
        KESTRIN_TRY_VERIFY(!view->property("visible").toBool());

        QMetaObject::invokeMethod(page, "fromHelper");
        QCOMPARE(host->text(), QStringLiteral("Saved!"));
        // The colour passed in the options reaches the host unchanged; the view then picks its ink
        // to suit it, here the colour the theme otherwise uses as the snack bar's background.
        QCOMPARE(host->background(), KestrinTheme::instance()->overlay()->destructive());
        QCOMPARE(view->property("ink").value<QColor>(), KestrinTheme::instance()->overlay()->snackBarBackground());

        QMetaObject::invokeMethod(page, "failed", Q_ARG(QVariant, QStringLiteral("offline")));
        QCOMPARE(host->text(), QStringLiteral("Error: offline"));
        QVERIFY(!host->isFloating());
        // A message that does not float spans the full width of the window.
        QCOMPARE(view->property("width").toDouble(), double(env.window().width()));

        // From inside an open sheet: the same host, shown above the sheet.
        QMetaObject::invokeMethod(page, "openSheet");
        QObject *sheet = named(page, QStringLiteral("sheet"));
        // The content is made from a Component, so the sheet is given time to open before its
        // content object is read.
        KESTRIN_TRY_VERIFY(sheet->property("opened").toBool());
        QObject *content = sheet->property("contentObject").value<QObject *>();
        QVERIFY(content);
        QVariant sheetHost;
        QMetaObject::invokeMethod(content, "host", Q_RETURN_ARG(QVariant, sheetHost));
        QCOMPARE(sheetHost.value<QObject *>(), host);
        QMetaObject::invokeMethod(content, "fail");
        QCOMPARE(host->text(), QStringLiteral("Error: no network"));
        // The floating option of the previous message does not carry over; each message starts
        // from the defaults.
        QVERIFY(host->isFloating());
        KESTRIN_TRY_VERIFY(view->property("opened").toBool());
        QVERIFY(view->property("z").toDouble() > sheet->property("z").toDouble());
        // A click on the snack bar puts it away and leaves the sheet open.
        click(env.window(), text);
        // Checked at once: the four seconds are far from over, so only the click can have put the
        // message away.
        QVERIFY(!host->isShown());
        // A sheet that wrongly took the click as one outside itself would have time to begin
        // closing here.
        QTest::qWait(100);
        QVERIFY(sheet->property("opened").toBool());
        QMetaObject::invokeMethod(content, "fail");
        // The snack bar must be open again when Esc is pressed, or the next step would not show
        // that the key gets past it.
        KESTRIN_TRY_VERIFY(view->property("opened").toBool());
        // The snack bar does not take the sheet's input: Esc still closes the sheet.
        QTest::keyClick(&env.window(), Qt::Key_Escape);
        // Waits on visible and not on opened, since visible turns false only when the exit
        // transition has finished.
        KESTRIN_TRY_VERIFY(!sheet->property("visible").toBool());

        // Another window has a host of its own.
        QQuickWindow other;
        other.resize(400, 300);
        // Having the content item as its parent is what puts the item in that window. It is
        // declared after the window, so it is destroyed first.
        QQuickItem item(other.contentItem());
        SnackBarHost *otherHost = SnackBarHost::of(&item);
        QVERIFY(otherHost && otherHost != host);
        // Two different items of one window lead to the same host.
        QCOMPARE(SnackBarHost::of(other.contentItem()), otherHost);
        // Something in no window has none.
        QQuickItem loose;
        // Without a window there is nothing to attach a host to, so callers have to expect a null
        // pointer.
        QCOMPARE(SnackBarHost::of(&loose), nullptr);
        QVERIFY2(env.warnings().isEmpty(), qPrintable(env.warnings().join('\n')));
    }
};

// This test opens real windows and sends clicks and keys, so it needs the full application and not
// the guiless one.
QTEST_MAIN(TestSnackBar)
#include "tst_snack_bar.moc"
