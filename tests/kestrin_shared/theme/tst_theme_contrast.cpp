// Text in the dark theme reads against what it stands on: every pair of a
// text colour and its ground that the dark theme sets reaches 4.5:1, own
// messages and the green buttons included.
#include "theme/contrast.h"
#include "theme/kestrin_theme.h"

#include <QFloat16>
#include <QTest>

#include <algorithm>

using namespace kestrin;

// fromRgba keeps the alpha byte, which QColor's plain QRgb constructor ignores, so each constant
// has to spell out its leading FF to be opaque.
static QColor argb(QRgb v) { return QColor::fromRgba(v); }
// The alpha given here replaces the one in the constant: withAlpha(0xFFFFFFFF, 0) is a clear
// white.
static QColor withAlpha(QRgb v, qreal a) {
    QColor c = argb(v);
    c.setAlphaF(a);
    return c;
}

// Qt Test runs the private slots, and fills the table for a slot from the one of the same name
// ending in _data, then calls it once per row. The names of such a pair have to change together,
// and each QFETCH has to match its column in name and type.
class TestThemeContrast : public QObject {
    Q_OBJECT
private slots:
    void ratio_data() {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");
        // With luminance 1 for white and 0 for black, the ratio is (1 + 0.05) / (0 + 0.05) = 21.
        // The next row swaps the two colours and expects the same figure, so the order does not
        // matter.
        QTest::newRow("black on white") << argb(0xFF000000) << argb(0xFFFFFFFF) << 21.0;
        QTest::newRow("white on black") << argb(0xFFFFFFFF) << argb(0xFF000000) << 21.0;
        QTest::newRow("same colour") << argb(0xFF9DC49C) << argb(0xFF9DC49C) << 1.0;
        QTest::newRow("grey on white") << argb(0xFF777777) << argb(0xFFFFFFFF) << 4.48;
        QTest::newRow("white on pale green") << argb(0xFFFFFFFF) << argb(0xFFC5DCC0) << 1.46;
        // The text is blended onto its ground first: half black on white is a grey of luminance
        // about 0.214, and 1.05 / 0.264 = 3.98. Rounding that grey to 127 or 128 would give 4.00
        // or 3.95, both outside the tolerance.
        QTest::newRow("half black on white") << QColor::fromRgbF(0, 0, 0, 0.5) << argb(0xFFFFFFFF) << 3.98;
        QTest::newRow("transparent text") << QColor::fromRgbF(0, 0, 0, 0) << argb(0xFFFFFFFF) << 1.0;
    }
    void ratio() {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        // The expected ratios are rounded to two decimals, hence a tolerance instead of an exact
        // comparison.
        QVERIFY2(qAbs(contrastRatio(foreground, background) - ratio) < 0.02,
                 qPrintable(QString::number(contrastRatio(foreground, background))));
    }

    // A translucent background is taken over what it is drawn on.
    void ratioOver_data() {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("under");
        QTest::addColumn<double>("ratio");
        QTest::newRow("opaque background hides what is under")
            << argb(0xFF000000) << argb(0xFFFFFFFF) << argb(0xFF000000) << 21.0;
        QTest::newRow("clear background shows what is under")
            << argb(0xFF000000) << QColor::fromRgbF(0, 0, 0, 0) << argb(0xFFFFFFFF) << 21.0;
        QTest::newRow("green tint on a white card") << argb(0xFF9DC49C) << withAlpha(0xFF9DC49C, 0.12)
                                                    << argb(0xFFFFFFFF) << 1.81;
        // Half white over black is a grey of luminance about 0.214, so black text on it has 0.264
        // / 0.05 = 5.28.
        QTest::newRow("half white on black") << argb(0xFF000000) << withAlpha(0xFFFFFFFF, 0.5) << argb(0xFF000000)
                                             << 5.28;
        // What lies under is itself clear here, and what shows through counts as black: the ground
        // becomes mid grey and white text has 3.98. Had the clear white counted as white, the
        // ratio would be 1.
        QTest::newRow("translucent ground over black") << argb(0xFFFFFFFF) << withAlpha(0xFFFFFFFF, 0.5)
                                                        << withAlpha(0xFFFFFFFF, 0) << 3.98;
    }
    void ratioOver() {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(QColor, under);
        QFETCH(double, ratio);
        const qreal got = contrastRatio(foreground, background, under);
        QVERIFY2(qAbs(got - ratio) < 0.02, qPrintable(QString::number(got)));
    }

    // The nearest readable shade: unchanged when the ink reads; otherwise a
    // step towards black or white that reads on every ground, the hue kept.
    void readable_data() {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QList<QColor>>("grounds");
        QTest::addColumn<QString>("expect"); // same, darker, lighter, black, white
        const QList<QColor> light{argb(0xFFFAF8F4), argb(0xFFFFFFFF), argb(0xFFF1EDE4)};
        const QList<QColor> dark{argb(0xFF1A1A1A), argb(0xFF2A2A2A)};
        QTest::newRow("dark text on the page") << argb(0xFF2D3A2E) << light << "same";
        QTest::newRow("pale green on white") << argb(0xFF9DC49C) << light << "darker";
        // fillOver gives the tint as it looks on each ground, so the ink is judged against the
        // colours seen and not against the translucent fill.
        QTest::newRow("pale blue on its own tint") << argb(0xFFA5D4DC)
                                                   << fillOver(withAlpha(0xFFA5D4DC, 0.12), light) << "darker";
        QTest::newRow("red on its faint tint") << argb(0xFFE79A9A)
                                               << fillOver(withAlpha(0xFFE79A9A, 0.08), light) << "darker";
        QTest::newRow("dark green on a dark card") << argb(0xFF2D4A2D) << dark << "lighter";
        QTest::newRow("grey on a dark card") << argb(0xFF7A7A7A) << dark << "lighter";
        QTest::newRow("white on pale green") << argb(0xFFFFFFFF) << QList<QColor>{argb(0xFFC5DCC0)} << "darker";
        // At 4.5:1, white allows a luminance of at most 1.05 / 4.5 - 0.05 = 0.183 and black asks
        // for at least 4.5 * 0.05 - 0.05 = 0.175. Greys 117 and 118 fit between; 128, at about
        // 0.216, is too light for the white ground.
        QTest::newRow("mid grey on white and black: the narrow band between")
            << argb(0xFF808080) << QList<QColor>{argb(0xFFFFFFFF), argb(0xFF000000)} << "darker";
        // The worse ratio of each end decides: black has about 3.0 on the darker grey, white about
        // 2.6 on the lighter one, so black wins although neither reads.
        QTest::newRow("two mid greys: none reads, the better end")
            << argb(0xFF808080) << QList<QColor>{argb(0xFF595959), argb(0xFFA0A0A0)} << "black";
        QTest::newRow("translucent ink that reads") << withAlpha(0xFF000000, 0.9) << light << "same";
        // A row without grounds has to expect "same", because the checks for a darker or lighter
        // shade take the first ground.
        QTest::newRow("no ground") << argb(0xFF9DC49C) << QList<QColor>{} << "same";
        QTest::newRow("invalid ink") << QColor() << light << "same";
    }
    void readable() {
        QFETCH(QColor, ink);
        QFETCH(QList<QColor>, grounds);
        QFETCH(QString, expect);
        const QColor got = readableInk(ink, grounds);
        // Asked again (the answer kept), the same colour.
        QCOMPARE(readableInk(ink, grounds), got);
        if (expect == QLatin1String("same")) {
            QCOMPARE(got, ink);
            return;
        }
        if (expect == QLatin1String("black") || expect == QLatin1String("white")) {
            QCOMPARE(got, expect == QLatin1String("black") ? QColor(Qt::black) : QColor(Qt::white));
            return;
        }
        QVERIFY2(leastContrast(got, grounds) >= kReadableContrast,
                 qPrintable(QStringLiteral("%1: %2").arg(got.name()).arg(leastContrast(got, grounds))));
        // The nearest: one step less would not read.
        const QColor start = composedOver(ink, grounds.first());
        // The sign gives the direction of the change. The start is the ink as seen on the first
        // ground, so a translucent ink is compared by its visible colour.
        const qreal shift = expect == QLatin1String("darker") ? -1 : 1;
        QVERIFY(shift < 0 ? relativeLuminance(got) < relativeLuminance(start)
                          : relativeLuminance(got) > relativeLuminance(start));
        // Subtracting the shift goes back towards the start: a darker answer gets 2 added to each
        // channel, a lighter one loses 2. The clamp keeps the channels within 0 to 255, outside
        // which QColor would be invalid.
        const QColor oneLess(std::clamp(got.red() - int(shift) * 2, 0, 255),
                             std::clamp(got.green() - int(shift) * 2, 0, 255),
                             std::clamp(got.blue() - int(shift) * 2, 0, 255));
        // The 0.1 leaves room for the coarse steps of 8-bit channels, while a shade pushed much
        // further than needed still fails.
        QVERIFY2(leastContrast(oneLess, grounds) < kReadableContrast + 0.1, qPrintable(oneLess.name()));
        // The hue stays (a coloured ink stays that colour).
        if (start.hsvSaturation() > 40)
            QVERIFY2(qAbs(got.hsvHue() - start.hsvHue()) <= 12, qPrintable(got.name() + u' ' + start.name()));
    }

    // Text on a fill: white where it reads, else a shade of the fill.
    void onFill_data() {
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QList<QColor>>("grounds");
        QTest::addColumn<bool>("keepsPreferred");
        const QList<QColor> page{argb(0xFFFAF8F4), argb(0xFFFFFFFF)};
        QTest::newRow("white on dark green") << argb(0xFFFFFFFF) << argb(0xFF1A3A1A) << page << true;
        QTest::newRow("white on pale blue") << argb(0xFFFFFFFF) << argb(0xFFA5D4DC) << page << false;
        QTest::newRow("white on the app's green") << argb(0xFFFFFFFF) << argb(0xFF9DC49C) << page << false;
        QTest::newRow("white on red") << argb(0xFFFFFFFF) << argb(0xFFE79A9A) << page << false;
        QTest::newRow("white on a green tint") << argb(0xFFFFFFFF) << withAlpha(0xFF9DC49C, 0.16) << page << false;
        QTest::newRow("black on yellow") << argb(0xFF000000) << argb(0xFFF5C430) << page << true;
        // The same tint as on the light page, where white has to give way; over dark grounds white
        // stays. The answer thus depends on the grounds as well as the fill.
        QTest::newRow("tint on dark grounds") << argb(0xFFFFFFFF) << withAlpha(0xFF9DC49C, 0.16)
                                              << QList<QColor>{argb(0xFF1A1A1A), argb(0xFF2A2A2A)} << true;
    }
    void onFill() {
        QFETCH(QColor, preferred);
        QFETCH(QColor, fill);
        QFETCH(QList<QColor>, grounds);
        QFETCH(bool, keepsPreferred);
        const QColor got = inkOnFill(preferred, fill, grounds);
        // An opaque fill hides the grounds, while a tint gives a different colour on each, and the
        // ink has to read on the worst of them.
        const QList<QColor> shown = fillOver(fill, grounds);
        QVERIFY2(leastContrast(got, shown) >= kReadableContrast,
                 qPrintable(QStringLiteral("%1: %2").arg(got.name()).arg(leastContrast(got, shown))));
        // This fails both ways: when a readable preferred colour is replaced, and when an
        // unreadable one is kept.
        QCOMPARE(got == preferred, keepsPreferred);
        // Hue means little in a near grey, so faint fills are left out: the 0.16 green tint on the
        // page has a saturation of about 10 out of 255, the solid pale blue about 64.
        if (!keepsPreferred && shown.first().hsvSaturation() > 40)
            QVERIFY2(qAbs(got.hsvHue() - shown.first().hsvHue()) <= 12, qPrintable(got.name()));
    }

    // The dark theme's pairs of text and ground.
    void darkPairsRead_data() {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        const KestrinThemeData d = KestrinTheme::dark();
        auto row = [](const char *name, const QColor &fg, const QColor &bg) { QTest::newRow(name) << fg << bg; };
        row("own message", d.pieces.onAccentFill, d.pieces.accentFill);
        QColor foot = d.pieces.onAccentFill;
        // The time is drawn at 80% opacity, which pulls it towards the fill and lowers its
        // contrast, so it needs a row besides the full-strength text.
        foot.setAlphaF(0.8);
        row("own message's time", foot, d.pieces.accentFill);
        row("green button (New Message)", d.pieces.onAccentFill, d.pieces.accentFill);
        row("main text on the page", d.adaptive.textPrimary, d.adaptive.background);
        row("main text on a card", d.adaptive.textPrimary, d.card.color);
        row("main text on a panel", d.adaptive.textPrimary, d.adaptive.surface);
        row("secondary text on the page", d.adaptive.textSecondary, d.adaptive.background);
        row("secondary text on a card", d.adaptive.textSecondary, d.card.color);
        row("field text", d.adaptive.textPrimary, d.input.fill);
        row("field label", d.input.labelStyle.color, d.input.fill);
        row("chip", d.chip.label.color, d.chip.background);
        row("chip chosen", d.chip.label.color, d.chip.selected);
        row("app bar title", d.appBar.titleStyle.color, d.appBar.background);
        // The button colours are dereferenced, so the dark theme has to supply them before this
        // row can be built.
        row("filled button", *d.filledButton.foreground, *d.filledButton.background);
        row("text button on a card", *d.textButton.foreground, d.card.color);
        row("scheme primary pair", d.scheme.onPrimary, d.scheme.primary);
        row("snack bar", d.overlay.snackBarForeground, d.overlay.snackBarBackground);
        row("sync banner", d.syncBanner.pendingForeground, d.syncBanner.pendingBackground);
    }
    void darkPairsRead() {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        const qreal ratio = contrastRatio(foreground, background);
        // The limit is written out here, so changing kReadableContrast does not move it, and no
        // tolerance is allowed below it.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(foreground.name(QColor::HexArgb), background.name(QColor::HexArgb))
                                              .arg(ratio, 0, 'f', 2)));
    }

    // In light, own messages keep white on the app's green, as drawn.
    void lightOwnMessagesAsDrawn() {
        const KestrinThemeData l = KestrinTheme::light();
        // White on this green is only about 1.94:1, so the light pair is held to its exact colours
        // instead of a ratio.
        QCOMPARE(l.pieces.accentFill, argb(0xFF9DC49C));
        QCOMPARE(l.pieces.onAccentFill, argb(0xFFFFFFFF));
    }
};

QTEST_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"
