// The sign-in screens in the windows a desktop user has: with every field
// message shown, the sign-up form fits the standard window whole, and in the
// smallest window each screen scrolls with the wheel to its last line; the
// key icon of the sign-up card takes the theme's colour, and the sign-in
// button's spinner stands out in either theme.
#include "qml_test_environment.h"

#include "item_reach.h"

#include "features/auth/auth_view_models.h"
#include "test_waits.h"
#include "theme/kestrin_theme.h"

#include <QQuickItem>
#include <cmath>
#include <QQuickItemGrabResult>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Loads a screen by its file name and gives it the size of the window, since nothing else here
// ties the two together. The result is null when the screen cannot be created; the reasons are
// then in `env.warnings()`.
QQuickItem *showScreen(QmlTestEnvironment &env, const QString &screen, QSize size) {
    env.window().resize(size);
    env.window().show();
    auto *item = qobject_cast<QQuickItem *>(
        env.create(QUrl(QStringLiteral("qrc:/Kestrin/Features/Auth/%1.qml").arg(screen))));
    if (item)
        item->setSize(size);
    return item;
}

// Validates the empty form, so that every field shows its message.
void showFieldMessages(QQuickItem *screen) {
    // The view model is looked up by type below the screen, so one helper serves all the screens;
    // a screen with neither model is left as it is.
    if (auto *vm = screen->findChild<SignUpViewModel *>())
        vm->createAccount();
    if (auto *vm = screen->findChild<LoginViewModel *>())
        vm->signIn();
}

// Relative luminance and contrast ratio as accessibility guidelines define them.
double luminance(const QColor &c) {
    // Undoes the gamma curve of one colour channel, given from 0 to 1; very dark values lie on its
    // straight part. Black stays 0 and white stays 1.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The lighter colour always goes on top, so the order of the arguments does not matter. Equal
// colours give 1, and white on black gives 1.05 / 0.05 = 21.
double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a layout that must fit keeps to spare, in points.
constexpr qreal kFitMargin = 24;

} // namespace

class TestAuthLayout : public QObject {
    Q_OBJECT

private slots:
    // Both languages are measured because their messages differ in length and may wrap
    // differently.
    void signUpWithMessagesFitsTheStandardWindow_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("af") << "af";
    }
    void signUpWithMessagesFitsTheStandardWindow() {
        QFETCH(QString, language);
        QmlTestEnvironment env;
        env.setLanguage(language);
        QQuickItem *screen = showScreen(env, QStringLiteral("SignUpScreen"), QSize(1280, 820));
        QVERIFY2(screen, qPrintable(env.warnings().join('\n')));
        showFieldMessages(screen);
        env.settle(100);
        // Makes sure that the messages really are showing; without them the form is shorter and
        // the measurement below would prove little.
        QVERIFY(findItem(screen, QStringLiteral("inviteCodeField"))->property("errorText").toString() != QString());
        QQuickItem *scroller = findItem(screen, QStringLiteral("signUpScroller"));
        QVERIFY(scroller);
        // With room to spare: a font a few points taller or a message that
        // wraps one word later still fits.
        QVERIFY2(scroller->property("contentHeight").toReal() <= scroller->height() - kFitMargin,
                 qPrintable(QStringLiteral("%1 of %2 points, %3 to spare wanted")
                                .arg(scroller->property("contentHeight").toReal())
                                .arg(scroller->height())
                                .arg(kFitMargin)));
        // The content height alone does not say where the last link lies, so its own rectangle is
        // checked as well, without any scrolling.
        QVERIFY(wholeIn(findItem(screen, QStringLiteral("signInLink")), scroller, &env.window()));
    }

    void lastLineIsReachableInShortWindows_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("scroller");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        // Two sizes, two languages and three screens give twelve rows. The narrow size matters on
        // its own, as text wraps into more lines there.
        for (const QSize size : {QSize(1280, 560), QSize(720, 560)}) {
            for (const char *language : {"en", "af"}) {
                const QString at = QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(language);
                QTest::addRow("sign-up %s", qPrintable(at))
                    << "SignUpScreen" << "signInLink" << "signUpScroller" << size << language;
                QTest::addRow("login %s", qPrintable(at))
                    << "LoginScreen" << "signUpButton" << "loginScroller" << size << language;
                QTest::addRow("waiting %s", qPrintable(at))
                    << "WaitingAccessScreen" << "signOutButton" << "waitingScroller" << size << language;
            }
        }
    }
    void lastLineIsReachableInShortWindows() {
        QFETCH(QString, screen);
        QFETCH(QString, lastLine);
        QFETCH(QString, scroller);
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QmlTestEnvironment env;
        env.setLanguage(language);
        QQuickItem *item = showScreen(env, screen, size);
        QVERIFY2(item, qPrintable(env.warnings().join('\n')));
        // The messages make the form taller, which puts the last line further down. The waiting
        // screen has no fields and is measured as it stands.
        showFieldMessages(item);
        env.settle(100);
        QQuickItem *area = findItem(item, scroller);
        QVERIFY(area);
        QVERIFY2(scrollIntoView(&env.window(), item, area, lastLine), qPrintable(lastLine + " is out of reach"));
    }

    void keyIconTakesTheThemeColour_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Checks the colour twice, first as the icon's property and then in the picture of the window,
    // because a correct property does not prove that the drawing uses it.
    void keyIconTakesTheThemeColour() {
        QFETCH(bool, dark);
        QmlTestEnvironment env;
        env.setDark(dark);
        QQuickItem *screen = showScreen(env, QStringLiteral("SignUpScreen"), QSize(1280, 820));
        QVERIFY(screen);
        // The picture is taken from a rendered frame, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&env.window(), kPatienceMs));
        env.settle(100);
        QQuickItem *icon = findItem(screen, QStringLiteral("inviteCodeIcon"));
        QVERIFY(icon && icon->width() > 0 && icon->height() > 0);
        // Read after `setDark`, so this is the colour of the theme in the current row.
        const QColor wanted = KestrinTheme::instance()->adaptive()->textSecondary();
        QCOMPARE(icon->property("color").value<QColor>(), wanted);

        // The drawn key is in that colour: its strongest pixel is the colour, not the file's black.
        const QImage picture = env.window().grabWindow();
        // Positions in the scene are used directly as pixels of the picture, which holds at a
        // device pixel ratio of 1.
        const QRect r = sceneRect(icon).toAlignedRect();
        QColor strongest;
        // Starts below the smallest possible distance, so the first pixel is taken even when it
        // equals the card.
        int mostAlphaLike = -1;
        // Two pixels outside the icon's top left corner lies the plain card, the ground against
        // which the key is measured.
        const QColor card = picture.pixelColor(r.left() - 2, r.top() - 2);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Pixels at the smoothed edges are a mix of key and card and so lie closer to the
                // card. The pixel farthest from it is the one most fully covered by the key.
                const int distance = std::abs(c.red() - card.red()) + std::abs(c.green() - card.green()) +
                                     std::abs(c.blue() - card.blue());
                if (distance > mostAlphaLike) {
                    mostAlphaLike = distance;
                    strongest = c;
                }
            }
        }
        const int fromWanted = std::abs(strongest.red() - wanted.red()) + std::abs(strongest.green() - wanted.green()) +
                               std::abs(strongest.blue() - wanted.blue());
        // The limit is on the sum over three channels, leaving room for smoothing: 15 off in each
        // makes 45 and passes, 16 in each makes 48 and fails.
        QVERIFY2(fromWanted < 48, qPrintable(QStringLiteral("the key is drawn in %1, the theme asks for %2")
                                                 .arg(strongest.name(), wanted.name())));
    }

    // While signing in, the spinner on the button stands out clearly from it.
    void signInSpinnerStandsOut_data() { keyIconTakesTheThemeColour_data(); }
    void signInSpinnerStandsOut() {
        QFETCH(bool, dark);
        QmlTestEnvironment env;
        env.setDark(dark);
        QQuickItem *screen = showScreen(env, QStringLiteral("LoginScreen"), QSize(1280, 820));
        QVERIFY(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&env.window(), kPatienceMs));
        QQuickItem *button = findItem(screen, QStringLiteral("signInButton"));
        QVERIFY(button);
        // Sets the busy state directly, so no sign-in has to run and the spinner cannot vanish
        // before the picture is taken.
        button->setProperty("busy", true);
        env.settle(300);
        QQuickItem *spinner = findItem(button, QStringLiteral("busyButtonSpinner"));
        QVERIFY(spinner && spinner->isVisible());

        const QImage picture = env.window().grabWindow();
        const QRectF b = sceneRect(button);
        // Takes the button's own colour one button height in from the left edge, halfway down,
        // which keeps clear of the border.
        const QColor face = picture.pixelColor(int(b.left() + b.height()), int(b.center().y()));
        // 1 is the lowest ratio there is, that of two equal colours.
        double strongest = 1;
        const QRect r = sceneRect(spinner).toAlignedRect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                strongest = std::max(strongest, contrast(picture.pixelColor(x, y), face));
        // One pixel reaching the limit is enough, since the spinner's rectangle also holds
        // smoothed edges and bare button. A failure names the best ratio found and the button's
        // colour.
        QVERIFY2(strongest >= 4.5, qPrintable(QStringLiteral("contrast %1 on %2").arg(strongest).arg(face.name())));
    }
};

// These tests show and grab windows, so they need the main with a graphical application.
QTEST_MAIN(TestAuthLayout)
#include "tst_auth_layout.moc"
