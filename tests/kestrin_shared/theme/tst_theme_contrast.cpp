// Text in the dark theme reads against what it stands on: every pair of a
// text colour and its ground that the dark theme sets reaches 4.5:1, own
// messages and the green buttons included.
#include "theme/contrast.h"
#include "theme/kestrin_theme.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;

static QColor argb(QRgb v) { return QColor::fromRgba(v); }

class TestThemeContrast : public QObject {
    Q_OBJECT
private slots:
    void ratio_data() {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << argb(0xFF000000) << argb(0xFFFFFFFF) << 21.0;
        QTest::newRow("white on black") << argb(0xFFFFFFFF) << argb(0xFF000000) << 21.0;
        QTest::newRow("same colour") << argb(0xFF9DC49C) << argb(0xFF9DC49C) << 1.0;
        QTest::newRow("grey on white") << argb(0xFF777777) << argb(0xFFFFFFFF) << 4.48;
        QTest::newRow("white on pale green") << argb(0xFFFFFFFF) << argb(0xFFC5DCC0) << 1.46;
        QTest::newRow("half black on white") << QColor::fromRgbF(0, 0, 0, 0.5) << argb(0xFFFFFFFF) << 3.98;
        QTest::newRow("transparent text") << QColor::fromRgbF(0, 0, 0, 0) << argb(0xFFFFFFFF) << 1.0;
    }
    void ratio() {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(contrastRatio(foreground, background) - ratio) < 0.02,
                 qPrintable(QString::number(contrastRatio(foreground, background))));
    }

    // The dark theme's pairs of text and ground.
    void darkPairsRead_data() {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        const KestrinThemeData d = KestrinTheme::dark();
        auto row = [](const char *name, const QColor &fg, const QColor &bg) { QTest::newRow(name) << fg << bg; };
        row("own message", d.pieces.onAccentFill, d.pieces.accentFill);
        QColor foot = d.pieces.onAccentFill;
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
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(foreground.name(QColor::HexArgb), background.name(QColor::HexArgb))
                                              .arg(ratio, 0, 'f', 2)));
    }

    // In light, own messages keep white on the app's green, as drawn.
    void lightOwnMessagesAsDrawn() {
        const KestrinThemeData l = KestrinTheme::light();
        QCOMPARE(l.pieces.accentFill, argb(0xFF9DC49C));
        QCOMPARE(l.pieces.onAccentFill, argb(0xFFFFFFFF));
    }
};

QTEST_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"
