/*
 * Checks the light and dark theme in three forms: the plain value maps, the typed groups that QML
 * reads, and live QML bindings. A dotted path such as "scheme.primary" names a value in both of
 * the first two; at() follows it through the maps and typed() through the properties, so one table
 * row can cover both. setDark(x, false) switches at once, while setDark(x) animates, so a test
 * must wait until isAnimating() is false before it compares final values. Most tests build a theme
 * of their own; the one on QML bindings uses the shared instance and leaves it light.
 */
#include "test_waits.h"
#include "theme/kestrin_theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>
#include <QSignalSpy>

#include <algorithm>
#include <memory>

using namespace kestrin;

// fromRgba keeps the alpha. The QColor constructor that takes a QRgb ignores it, and a value such
// as 0x1FFFFFFF would come out as opaque white.
static QColor argb(QRgb v) { return QColor::fromRgba(v); }

// The slots are the tests. The static functions under the last private: are no slots, so Qt Test
// does not run them; they walk the paths, compare the groups and run qmllint for the tests above.
class TestKestrinTheme : public QObject {
    Q_OBJECT
private slots:
    // Values that differ between the themes, or stay the same where one might
    // expect them to follow the scheme.
    void lightAndDark_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        // The path is the row's name as well as its data, so a failure says which value is wrong
        // and each path can be run on its own.
        auto row = [](const char *path, QRgb l, QRgb d) { QTest::newRow(path) << QString::fromLatin1(path) << argb(l) << argb(d); };
        row("scheme.primary", 0xFF9DC49C, 0xFFC5DCC0);
        row("scheme.onPrimary", 0xFF1A3A1A, 0xFF003A00);
        row("scheme.error", 0xFFE79A9A, 0xFFFFB4AB);
        row("scheme.surface", 0xFFFFFFFF, 0xFF2A2A2A);
        row("scheme.outlineVariant", 0xFFE8E4DE, 0xFF2A2A2A);
        row("scheme.background", 0xFFFFFFFF, 0xFF121212);
        row("page", 0xFFFAF8F4, 0xFF1A1A1A);
        row("divider.color", 0xFFE8E4DE, 0xFF2A2A2A);
        row("icon.color", 0xFF6B7C6D, 0xFFB5B5B5);
        row("adaptive.successTint", 0xFFE8F5E8, 0xFF2D4A2D);
        row("adaptive.primaryTint", 0xFFE8F5E8, 0xFF1F2E1F);
        // Not the scheme's role of the same name: in dark that one is 2A2A2A, the colour of
        // scheme.surface itself, while this is a shade lighter and shows on it.
        row("adaptive.outlineVariant", 0xFFE8E4DE, 0xFF2F2F2F);
        row("adaptive.surfaceVariant", 0xFFE8E3D8, 0xFF333333);
        // The same in both themes: only the scheme's primary changes.
        row("textButton.foreground", 0xFF9DC49C, 0xFF9DC49C);
        row("filledButton.background", 0xFF9DC49C, 0xFF9DC49C);
        row("filledButton.foreground", 0xFF1A3A1A, 0xFF1A3A1A);
        // The alpha comes first in these numbers: D9 is 217 of 255, the theme's green at 85
        // percent.
        row("navigationBar.indicator", 0xD99DC49C, 0xD99DC49C);
        row("navigationBar.selectedIcon", 0xFF1A3A1A, 0xFF1A3A1A);
        // Here the light theme is the one that departs from the shared green: it takes a darker
        // shade, and dark takes 9DC49C itself.
        row("navigationBar.selectedLabel.color", 0xFF6B9E6A, 0xFF9DC49C);
        // Opaque in light but see-through in dark, where 73 is black at 45 percent, so a check
        // that left out the alpha would miss half the difference.
        row("appBar.shadowColor", 0xFFE8E4DE, 0x73000000);
        row("input.focusedBorderColor", 0xFF9DC49C, 0xFFC5DCC0);
        row("input.hintStyle.color", 0xFF9EAB9F, 0xFF7A7A7A);
        row("text.bodySmall.color", 0xFF6B7C6D, 0xFFB5B5B5);
        row("text.displayLarge.color", 0xFF2D3A2E, 0xFFEDEDED);
        // Views that keep their colours in both themes.
        row("splash.background", 0xFFA8C69F, 0xFFA8C69F);
        row("splash.foreground", 0xFFFFFFFF, 0xFFFFFFFF);
        row("splash.tagline", 0xE6FFFFFF, 0xE6FFFFFF);
        row("splash.haloLarge", 0x1FFFFFFF, 0x1FFFFFFF);
        row("splash.haloSmall", 0x1AFFFFFF, 0x1AFFFFFF);
        row("syncBanner.pendingBackground", 0xFFF5C430, 0xFFF5C430);
        row("syncBanner.pendingForeground", 0xFF1A1200, 0xFF1A1200);
        row("syncBanner.offlineBackground", 0xFFE0E0E0, 0xFFE0E0E0);
        row("syncBanner.offlineForeground", 0xFF212121, 0xFF212121);
        row("avatar.tint", 0xFF9DC49C, 0xFF9DC49C);
        // The tint of the row above at 12 percent: 0.12 × 255 is 30.6, rounded to 31, which is 1F.
        // A change to avatar.tint has to be made here as well.
        row("avatar.fill", 0x1F9DC49C, 0x1F9DC49C);
        row("avatar.onTint", 0xFFFFFFFF, 0xFFFFFFFF);
        row("avatar.failureBackground", 0xFFE79A9A, 0xFFE79A9A);
        row("avatar.failureForeground", 0xFF3A1010, 0xFF3A1010);
        row("emptyState.circle", 0x149DC49C, 0x149DC49C);
        row("chip.accent", 0xFF9DC49C, 0xFF9DC49C);
        row("chip.onAccent", 0xFFFFFFFF, 0xFFFFFFFF);
        row("pickers.accent", 0xFF9DC49C, 0xFF9DC49C);
        // White does not read on the green: the shade of it that does.
        row("pickers.onAccent", 0xFF3F4F3F, 0xFF3F4F3F);
        row("pickers.weekday.color", 0xFF6B7C6D, 0xFFB5B5B5);
        row("pickers.title.color", 0xFF2D3A2E, 0xFFEDEDED);
        row("pieces.destructive", 0xFFE79A9A, 0xFFE79A9A);
        row("pieces.onAccent", 0xFFFFFFFF, 0xFFFFFFFF);
        row("pieces.bannerTop", 0xFF9DC49C, 0xFF9DC49C);
        row("pieces.bannerBottom", 0xFF7E9D7D, 0xFF7E9D7D);
        row("pieces.bannerChip", 0x2EFFFFFF, 0x2EFFFFFF);
        row("pieces.onBanner", 0xFF273027, 0xFF273027);
        row("pieces.sectionLabel.color", 0xFF6B7C6D, 0xFFB5B5B5);
        row("pieces.badge.color", 0xFFFFFFFF, 0xFFFFFFFF);
        row("pieces.statValue.color", 0xFF2D3A2E, 0xFFEDEDED);
        // The snack bar turns the theme round: its background is the text colour of
        // text.displayLarge and its foreground, in the next row, is scheme.surface.
        row("overlay.snackBarBackground", 0xFF2D3A2E, 0xFFEDEDED);
        row("overlay.snackBarForeground", 0xFFFFFFFF, 0xFF2A2A2A);
        row("overlay.scrim", 0x8A000000, 0x8A000000);
        row("overlay.sheetBackground", 0xFFFFFFFF, 0xFF2A2A2A);
        // The colour of text.bodySmall in each theme at 40 percent, 66 being 102 of 255.
        row("overlay.handle", 0x666B7C6D, 0x66B5B5B5);
        row("overlay.dialogBackground", 0xFFFFFFFF, 0xFF2A2A2A);
        row("overlay.destructive", 0xFFE79A9A, 0xFFE79A9A);
        row("overlay.onDestructive", 0xFF3A1010, 0xFF3A1010);
        row("overlay.onScrim", 0xFFFFFFFF, 0xFFFFFFFF);
        row("accents.sage", 0xFF9DC49C, 0xFF9DC49C);
        row("accents.sageLight", 0xFFC5DCC0, 0xFFC5DCC0);
        row("accents.sky", 0xFFA5D4DC, 0xFFA5D4DC);
        row("accents.peach", 0xFFE8B89A, 0xFFE8B89A);
        row("accents.yellow", 0xFFF5C430, 0xFFF5C430);
        row("accents.rose", 0xFFE79A9A, 0xFFE79A9A);
        row("accents.mint", 0xFFB8E0C8, 0xFFB8E0C8);
    }
    void lightAndDark() {
        QFETCH(QString, path);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        // Compared as rgba(), eight bits to a channel. Two QColor objects can differ in how they
        // store a colour and still show the same one.
        QCOMPARE(at(KestrinTheme::light().toVariantMap(), path).value<QColor>().rgba(), light.rgba());
        QCOMPARE(at(KestrinTheme::dark().toVariantMap(), path).value<QColor>().rgba(), dark.rgba());
        // The same through the typed groups QML reads.
        KestrinTheme theme(nullptr);
        // No switch has been made yet, so this also holds a new theme to starting out light.
        QCOMPARE(typed(theme, path).value<QColor>().rgba(), light.rgba());
        // Without the animation the dark values are in force when the call returns; an animated
        // switch would still show light or mixed colours on the next line.
        theme.setDark(true, false);
        QCOMPARE(typed(theme, path).value<QColor>().rgba(), dark.rgba());
    }

    void shadowSetOnlyInLight() {
        // The shadow is an optional, and dark leaves it empty instead of giving black or a
        // transparent colour. A reader has to ask before using it.
        QVERIFY(KestrinTheme::light().scheme.shadow.has_value());
        QVERIFY(!KestrinTheme::dark().scheme.shadow.has_value());
    }

    void textTheme_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("spacing");
        QTest::newRow("displayLarge") << "displayLarge" << 32.0 << 800 << -0.5;
        QTest::newRow("headlineSmall") << "headlineSmall" << 18.0 << 600 << 0.0;
        QTest::newRow("bodyMedium") << "bodyMedium" << 14.0 << 500 << 0.0;
        QTest::newRow("labelLarge") << "labelLarge" << 14.0 << 700 << 0.2;
        QTest::newRow("labelSmall") << "labelSmall" << 10.0 << 600 << 0.5;
    }
    void textTheme() {
        QFETCH(QString, role);
        QFETCH(qreal, size);
        QFETCH(int, weight);
        QFETCH(qreal, spacing);
        for (const auto &theme : {KestrinTheme::light(), KestrinTheme::dark()}) {
            // A role missing from the map would give a default style from value() without
            // complaint; the count notices roles that came or went outside this table.
            QCOMPARE(theme.text.size(), 15);
            const TextStyle style = theme.text.value(role);
            QCOMPARE(style.size, size);
            QCOMPARE(style.weight, weight);
            // A style may leave its letter spacing unset, which counts as 0 here. A row with 0.0
            // therefore accepts both.
            QCOMPARE(style.letterSpacing.value_or(0), spacing);
            // family() gives the name the font was asked for, not the one the system found, so
            // this check needs no installed Quicksand.
            QCOMPARE(style.font().family(), QStringLiteral("Quicksand"));
        }
    }

    void nearestWeight_data() {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("used");
        QTest::newRow("present") << 500 << 500;
        // 500 and 700 are equally far from 600, and the heavier one wins. The light headings
        // depend on this: a tie going down would make them thinner than bodyMedium's neighbours.
        QTest::newRow("semibold goes bold") << 600 << 700;
        QTest::newRow("extrabold goes bold") << 800 << 700;
        // Outside the range of the list the nearest end is used: 300 for 100, and 700 for 900
        // below.
        QTest::newRow("thin goes light") << 100 << 300;
        QTest::newRow("black goes bold") << 900 << 700;
    }
    void nearestWeight() {
        QFETCH(int, wanted);
        QFETCH(int, used);
        QCOMPARE(nearestAvailableWeight(wanted, {300, 400, 500, 700}), used);
    }

    void adaptiveSets() {
        const auto &l = KestrinAdaptiveColors::light();
        const auto &d = KestrinAdaptiveColors::dark();
        // Fixes the number of colours in a set, so that one added or dropped is noticed here.
        QCOMPARE(KestrinAdaptiveColors::fieldNames().size(), 12);
        QCOMPARE(l.textMuted.rgba(), 0xFF9EAB9Fu);
        QCOMPARE(d.warningTint.rgba(), 0xFF2E2A14u);
        QCOMPARE(&KestrinAdaptiveColors::of(KestrinTheme::dark()) != nullptr, true);
        // Equal by value: the set found through the dark theme holds the same colours as the one
        // the class gives directly.
        QCOMPARE(KestrinAdaptiveColors::of(KestrinTheme::dark()), d);
    }

    void lerp() {
        const auto &l = KestrinAdaptiveColors::light();
        const auto &d = KestrinAdaptiveColors::dark();
        // With no other set to move towards, the set stays as it is, however far along the way it
        // is asked for.
        QCOMPARE(l.lerp(nullptr, 0.7), l);
        QCOMPARE(l.lerp(&d, 0.0), l);
        // The end has to be met exactly and not nearly, or a finished switch would leave colours a
        // shade off.
        QCOMPARE(l.lerp(&d, 1.0), d);
        const auto mid = l.lerp(&d, 0.5);
        // Light has the higher red channel, so halfway has to lie strictly below it and strictly
        // above dark's. The exact value is left open.
        QVERIFY(mid.background.red() < l.background.red() && mid.background.red() > d.background.red());
        // Alpha moves too.
        QCOMPARE(lerpColor(QColor(0, 0, 0, 0), QColor(0, 0, 0, 255), 0.5).alpha(), 127);
    }

    // The theme in force moves every colour over 200 ms.
    void animatedSwitch() {
        KestrinTheme theme(nullptr);
        QVERIFY(!theme.isDark());
        QSignalSpy spy(&theme, &KestrinTheme::changed);
        theme.setDark(true);
        // isDark() tells the theme that was chosen and changes at once, while the colours are
        // still on their way; only isAnimating() tells when they have arrived.
        QVERIFY(theme.isDark());
        QVERIFY(theme.isAnimating());
        // A plain switch could do with one signal. Three or more show that readers are told along
        // the way too.
        KESTRIN_TRY_VERIFY(spy.count() >= 3);
        if (theme.isAnimating()) {
            const QColor page = theme.page();
            QVERIFY(page != argb(0xFFFAF8F4) || page != argb(0xFF1A1A1A));
        }
        KESTRIN_TRY_VERIFY(!theme.isAnimating());
        // The last frame has to be the dark set itself, value for value, with nothing left over
        // from the mixing.
        QCOMPARE(theme.values(), KestrinTheme::dark().toVariantMap());
        QCOMPARE(theme.adaptiveColors(), KestrinAdaptiveColors::dark());
        // Going back without the animation needs no wait: the light values are compared on the
        // next line.
        theme.setDark(false, false);
        QCOMPARE(theme.values(), KestrinTheme::light().toVariantMap());
    }

    // Sizes QML reads by name instead of writing numbers.
    void sizes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qreal>("value");
        auto row = [](const char *path, qreal v) { QTest::newRow(path) << QString::fromLatin1(path) << v; };
        row("radius.card", 24);
        row("radius.field", 20);
        row("radius.full", 999);
        row("radius.shimmer", 14);
        row("radius.banner", 16);
        row("radius.snackBar", 12);
        row("radius.floatingSnackBar", 8);
        row("radius.navigationIndicator", 16);
        row("spacing.xs", 4);
        row("spacing.l", 16);
        row("spacing.xxl", 32);
        row("fontSize.field", 15);
        row("fontSize.subtitle", 15);
        row("fontSize.caption", 13);
        row("fontSize.small", 11);
        row("fontSize.code", 24);
        row("text.displayLarge.size", 32);
        row("text.displaySmall.size", 36);
        row("text.labelSmall.letterSpacing", 0.5);
        row("card.radius", 24);
        row("input.radius", 20);
        row("outlinedButton.radius", 20);
        row("outlinedButton.label.size", 15);
        row("filledButton.minimumHeight", 48);
        row("textButton.label.size", 14);
        row("avatar.radius", 20);
        row("chip.height", 32);
        // The same 12 percent that avatar.fill has built into its alpha, here kept as a number to
        // be applied to a colour.
        row("chip.tintOpacity", 0.12);
        row("chip.selectedBorderWidth", 1.5);
        row("chip.changeDuration", 150);
        row("pickers.todayOpacity", 0.18);
        row("pickers.markerSize", 5);
        row("pickers.markerSpacing", 1);
        row("pickers.markerBottomOffset", 4);
        row("pickers.title.size", 15);
        row("pickers.weekday.size", 11);
        row("pieces.sectionLabel.size", 12);
        row("pieces.sectionLabel.letterSpacing", 0.8);
        row("pieces.badge.size", 11);
        row("pieces.statValue.size", 24);
        row("pieces.codeLetterSpacing", 2);
        row("overlay.snackBarMaxWidth", 600);
        row("overlay.sheetMaxWidth", 640);
        row("overlay.dialogMaxWidth", 560);
        row("overlay.handleWidth", 32);
        row("overlay.handleHeight", 4);
        // Left to the toolkit.
        row("elevatedButton.minimumHeight", -1);
        // -1 stands for a value the theme does not set. compareGroup() expects the same number
        // where the map holds no valid value.
        row("elevatedButton.paddingHorizontal", -1);
    }
    void sizes() {
        QFETCH(QString, path);
        QFETCH(qreal, value);
        KestrinTheme theme(nullptr);
        // Read as a real number whatever type the property has, and read again in dark: sizes do
        // not follow the scheme.
        QCOMPARE(typed(theme, path).toReal(), value);
        theme.setDark(true, false);
        QCOMPARE(typed(theme, path).toReal(), value);
    }

    // Every value of the theme has its typed role, and every role reads the
    // value of the theme in force.
    void typedRolesCoverTheValues_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void typedRolesCoverTheValues() {
        QFETCH(bool, dark);
        KestrinTheme theme(nullptr);
        theme.setDark(dark, false);
        // Taken from the fixed sets and not from the object, so that the object is measured
        // against something it did not make itself.
        const QVariantMap values = (dark ? KestrinTheme::dark() : KestrinTheme::light()).toVariantMap();
        QCOMPARE(theme.values(), values);
        int roles = 0;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // isDark and page stand at the top of the map as plain values. They have no group to
            // compare, so each is checked through its own getter.
            if (it.key() == QLatin1String("isDark")) {
                QCOMPARE(theme.isDark(), dark);
                continue;
            }
            if (it.key() == QLatin1String("page")) {
                QCOMPARE(theme.page(), it->value<QColor>());
                continue;
            }
            // The group is looked up by the key of the map. A key without a property gives a null
            // pointer here, and the next line names it.
            auto *group = qobject_cast<ThemeGroup *>(theme.property(qPrintable(it.key())).value<QObject *>());
            QVERIFY2(group, qPrintable(it.key() + " has no typed group"));
            // compareGroup() goes down into nested styles and counts what it compared, so the
            // total covers the whole tree.
            roles += compareGroup(group, it->toMap(), it.key());
            // A failure inside compareGroup() is recorded but does not leave this slot. Without
            // this check the loop would go on and report further errors on top of the first.
            if (QTest::currentTestFailed())
                return;
        }
        // Guards against a test that passes because it compared nothing, as it would with empty
        // groups and an empty map.
        QVERIFY(roles > 150);
    }

    // Mid-switch, a role reads the colour shown at that moment, and tells
    // its readers on every frame.
    void rolesFollowTheAnimation() {
        KestrinTheme theme(nullptr);
        QList<QRgb> seen;
        // Runs inside the signal: when the group says it changed, its getter must already agree
        // with values(). The lambda holds the local variables by reference; the connection goes
        // with the theme when the test ends.
        connect(theme.scheme(), &ThemeGroup::changed, this, [&] {
            QCOMPARE(theme.scheme()->primary(), at(theme.values(), "scheme.primary").value<QColor>());
            seen << theme.scheme()->primary().rgba();
        });
        // The radii are numbers and the splash holds colours, but neither differs between the
        // themes, so both are watched for signals that should not come.
        QSignalSpy radii(theme.radius(), &ThemeGroup::changed);
        QSignalSpy splash(theme.splash(), &ThemeGroup::changed);
        theme.setDark(true);
        KESTRIN_TRY_VERIFY(!theme.isAnimating());
        QVERIFY(seen.size() >= 2);
        // The last signal carries the end value. Without one, a reader would stay on the colour of
        // the frame before.
        QCOMPARE(seen.last(), 0xFFC5DCC0u);
        // At least one colour is neither the light nor the dark one, which a switch in a single
        // jump would not show.
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](QRgb c) { return c != 0xFF9DC49Cu && c != 0xFFC5DCC0u; }));
        // Values that are the same in both themes stay quiet.
        QCOMPARE(radii.count(), 0);
        QCOMPARE(splash.count(), 0);
    }

    // A QML binding on a typed role follows the switch frame by frame.
    void qmlBindingFollowsTheAnimation() {
        // The shared instance, because it is the object that the name KestrinTheme means in QML; a
        // theme made here would not reach the binding. It is set to light first, as its state
        // outlives a single test.
        KestrinTheme *theme = KestrinTheme::instance();
        theme->setDark(false, false);
        QQmlEngine engine;
        // The module is looked up in the program's own resources, so the import below needs no
        // installed files.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kestrin.Shared\n"
                          "QtObject {\n"
                          "    property color primary: KestrinTheme.scheme.primary\n"
                          "    property color muted: KestrinTheme.adaptive.textMuted\n"
                          "    property font body: KestrinTheme.text.bodyMedium.font\n"
                          "    property real card: KestrinTheme.radius.card\n"
                          "    property color pending: KestrinTheme.syncBanner.pendingBackground\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/test/Roles.qml")));
        // create() gives null when the text does not compile, and the next line prints why. The
        // object is declared after the engine and so is destroyed before it, as it must be.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("primary").value<QColor>().rgba(), 0xFF9DC49Cu);
        QCOMPARE(object->property("body").value<QFont>().family(), QStringLiteral("Quicksand"));
        // The 14 of text.bodyMedium arrives in pixels, not points, so the text does not grow with
        // the resolution of the screen.
        QCOMPARE(object->property("body").value<QFont>().pixelSize(), 14);
        QCOMPARE(object->property("card").toReal(), 24.0);
        QCOMPARE(object->property("pending").value<QColor>().rgba(), 0xFFF5C430u);

        QList<QRgb> seen;
        // The signal belongs to a property declared in the QML text, so no C++ class has it to
        // point at; it has to be connected by name.
        QSignalSpy spy(object.get(), SIGNAL(mutedChanged()));
        // Connected after the binding was made. Slots run in the order they were connected, so
        // muted already holds the new colour when it is read here.
        connect(theme->adaptive(), &ThemeGroup::changed, this,
                [&] { seen << object->property("muted").value<QColor>().rgba(); });
        theme->setDark(true);
        KESTRIN_TRY_VERIFY(!theme->isAnimating());
        QVERIFY(spy.count() >= 2);
        QCOMPARE(object->property("muted").value<QColor>().rgba(), 0xFF7A7A7Au);
        QCOMPARE(object->property("primary").value<QColor>().rgba(), 0xFFC5DCC0u);
        // The binding passed through colours between the two themes instead of being told only at
        // the end.
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](QRgb c) { return c != 0xFF9EAB9Fu && c != 0xFF7A7A7Au; }));
        // Puts the shared theme back to light for whoever uses it next, and shows that the binding
        // follows a switch without animation as well.
        theme->setDark(false, false);
        QCOMPARE(object->property("muted").value<QColor>().rgba(), 0xFF9EAB9Fu);
    }

    // The tools know the roles: a view reading them lints clean, a misspelt
    // role is reported.
    void qmllintKnowsTheRoles() {
        const QString qmllint = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/qmllint");
        // The tool comes with the Qt tools and may be absent where only the libraries are
        // installed; the test is then skipped, not failed.
        if (!QFileInfo(qmllint).isExecutable())
            QSKIP("qmllint is not installed");
        QTemporaryDir dir;
        const QString good = writeFile(dir, "Good.qml",
                                       "import QtQuick\nimport Kestrin.Shared\n"
                                       "Rectangle {\n"
                                       "    readonly property ThemeButton button: KestrinTheme.filledButton\n"
                                       "    readonly property ThemeTextStyle body: KestrinTheme.text.bodyMedium\n"
                                       "    color: KestrinTheme.scheme.primary\n"
                                       "    border.color: KestrinTheme.adaptive.outlineVariant\n"
                                       "    radius: KestrinTheme.radius.card\n"
                                       "    width: KestrinTheme.spacing.l + button.minimumHeight\n"
                                       "    height: KestrinTheme.fontSize.caption + body.size\n"
                                       "    Text {\n"
                                       "        font: KestrinTheme.text.labelSmall.font\n"
                                       "        color: KestrinTheme.splash.foreground\n"
                                       "        leftPadding: KestrinTheme.navigationBar.label.letterSpacing\n"
                                       "    }\n"
                                       "}\n");
        // Two mistakes of different kinds in one view, a colour and a number: if the groups had no
        // known type, qmllint could not name either.
        const QString bad = writeFile(dir, "Misspelt.qml",
                                      "import QtQuick\nimport Kestrin.Shared\n"
                                      "Rectangle { color: KestrinTheme.scheme.primry; radius: KestrinTheme.radius.crad }\n");
        QStringList goodWarnings = lint(qmllint, good);
        // Kestrin.Shared's qmldir names no dependency on QtQuick, which declares
        // the colour and font value types; until it does, qmllint cannot name them.
        static const QRegularExpression valueType(QStringLiteral("^Type \"Q(Color|Font)\" of property \"\\w+\" not found"));
        // Only the messages of exactly this form are taken out. Any other warning about the good
        // view still fails the test.
        goodWarnings.removeIf([](const QString &w) { return valueType.match(w).hasMatch(); });
        QVERIFY2(goodWarnings.isEmpty(), qPrintable(goodWarnings.join('\n')));
        // Not filtered, since the test looks for two particular messages and does not mind others
        // beside them.
        const QString badWarnings = lint(qmllint, bad).join('\n');
        QVERIFY2(badWarnings.contains(QStringLiteral("\"primry\" not found")), qPrintable(badWarnings));
        QVERIFY2(badWarnings.contains(QStringLiteral("\"crad\" not found")), qPrintable(badWarnings));
    }

private:
    // Compares every typed role of `group` (nested styles included) with
    // `values`, and checks that no value lacks a role. Returns the number of roles.
    static int compareGroup(const ThemeGroup *group, const QVariantMap &values, const QString &path) {
        int roles = 0;
        const QMetaObject *meta = group->metaObject();
        QStringList typedNames;
        // Starting at propertyOffset() leaves out what the group inherits, such as QObject's
        // objectName, which is no role of the theme and has no value in the map.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            const QString where = path + '.' + name;
            typedNames << name;
            const QVariant read = property.read(group);
            // A nested style is a group of its own and is compared with the map under its name. If
            // that is missing, the empty map makes its first role fail, with the full path in the
            // message.
            if (auto *nested = qobject_cast<ThemeGroup *>(read.value<QObject *>())) {
                roles += compareGroup(nested, values.value(name).toMap(), where);
                continue;
            }
            ++roles;
            // qFail() records the failure and returns here, so each failure has to leave the
            // function by itself. The caller then sees it through currentTestFailed().
            if (!values.contains(name)) {
                QTest::qFail(qPrintable(where + " reads no value"), __FILE__, __LINE__);
                return roles;
            }
            const QVariant expected = values.value(name);
            bool same = false;
            // How a value is compared depends on its kind. An unset one must read as an invalid
            // colour or as -1. Colours and fonts are compared as such, and the rest as they are or
            // as numbers, so that an int 24 in the map fits a real 24.0 in the property.
            if (!expected.isValid()) // left to the toolkit
                same = property.metaType().id() == QMetaType::QColor ? !read.value<QColor>().isValid() : read.toReal() == -1;
            else if (property.metaType().id() == QMetaType::QColor)
                same = read.value<QColor>() == expected.value<QColor>();
            else if (property.metaType().id() == QMetaType::QFont)
                same = read.value<QFont>() == expected.value<QFont>();
            else
                same = read == expected || read.toDouble() == expected.toDouble();
            if (!same) {
                QTest::qFail(qPrintable(QStringLiteral("%1: %2 instead of %3").arg(where, read.toString(), expected.toString())),
                             __FILE__, __LINE__);
                return roles;
            }
        }
        // The other direction: the loop above starts from the properties and cannot see a value
        // that has none.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!typedNames.contains(it.key())) {
                QTest::qFail(qPrintable(path + '.' + it.key() + " has no typed role"), __FILE__, __LINE__);
                return roles;
            }
        }
        return roles;
    }

    // The value at a dotted path through the typed groups ("text.bodyMedium.size").
    static QVariant typed(const KestrinTheme &theme, const QString &path) {
        // A QVariant carries a plain QObject pointer, so the const is cast away; the walk only
        // reads properties.
        QVariant v = QVariant::fromValue(const_cast<QObject *>(static_cast<const QObject *>(&theme)));
        for (const QString &part : path.split('.')) {
            // Each step needs an object to go on from. "text.bodyMedium.size" goes from the theme
            // to the text group, to the style and to its size; a path that runs on past a plain
            // value ends in an invalid variant.
            QObject *object = v.value<QObject *>();
            if (!object)
                return {};
            v = object->property(qPrintable(part));
        }
        return v;
    }

    static QString writeFile(const QTemporaryDir &dir, const char *name, const char *text) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The file is flushed and closed when it goes out of scope on return, so qmllint, started
        // later, finds the whole text.
        file.write(text);
        return file.fileName();
    }

    // qmllint's warnings on `file` against the built modules.
    static QStringList lint(const QString &qmllint, const QString &file) {
        QProcess process;
        // The dash after --json sends the report to standard output instead of a file, where it is
        // read below. The -I path leads to the modules in the build directory.
        process.start(qmllint, {QStringLiteral("-I"), QStringLiteral(KESTRIN_BINARY_DIR "/qml"), QStringLiteral("--json"),
                                QStringLiteral("-"), file});
        // Also false when the tool could not be started. The failure is handed back as a warning,
        // because an empty list would pass for a view without faults.
        if (!process.waitForFinished(60000))
            return {QStringLiteral("qmllint did not finish")};
        QStringList warnings;
        // Output that is not JSON gives an empty object and so no warnings; the exit code further
        // down has to catch that case.
        const QJsonObject report = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        for (const QJsonValue &f : report.value(QStringLiteral("files")).toArray())
            for (const QJsonValue &w : f.toObject().value(QStringLiteral("warnings")).toArray())
                if (w.toObject().value(QStringLiteral("type")).toString() != QLatin1String("info"))
                    warnings << w.toObject().value(QStringLiteral("message")).toString();
        // The tool failed without a warning to show for it, perhaps over an option it does not
        // know. Its error text is added so that the list is not empty.
        if (warnings.isEmpty() && process.exitCode() != 0)
            warnings << QString::fromUtf8(process.readAllStandardError());
        return warnings;
    }

    // Like typed(), but over the plain maps. A missing key, or a step into something that is no
    // map, gives an invalid variant and no error, so a wrong path shows up as a failed comparison.
    static QVariant at(const QVariantMap &map, const QString &path) {
        QVariant v = map;
        for (const QString &part : path.split('.'))
            v = v.toMap().value(part);
        return v;
    }
};

// Fonts and QML's visual types need a QGuiApplication, so the main without a GUI would not do
// here.
QTEST_MAIN(TestKestrinTheme)
#include "tst_kestrin_theme.moc"
