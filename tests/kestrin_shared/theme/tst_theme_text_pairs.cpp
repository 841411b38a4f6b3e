// Every pair of a text colour and what it stands on that the screens draw
// from the theme, in light and in dark: each reads at 4.5:1 or more, except
// the pairs whose two colours the product's design gives as they are (listed
// below with the reason, and kept). Text on a colour the theme does not
// know in advance (a class's colour, a status's accent) goes through the
// theme's readable / onFill, which every accent of the theme is run through.
// The theme's icon colours stand at 3:1 or more where the screens draw them,
// with the same exception for colours the design gives as they are.
#include "theme/contrast.h"
#include "theme/kestrin_theme.h"

#include <QFloat16>
#include <QTest>

#include <tuple>

using namespace kestrin;

namespace {

QColor argb(QRgb v) { return QColor::fromRgba(v); }
QColor withAlpha(const QColor &c, qreal a) {
    QColor out = c;
    out.setAlphaF(a);
    return out;
}

QString describe(const QColor &fg, const QList<QColor> &grounds) {
    QStringList names;
    for (const QColor &g : grounds)
        names << g.name(QColor::HexArgb);
    return QStringLiteral("%1 on %2: %3:1")
        .arg(fg.name(QColor::HexArgb), names.join(u'/'))
        .arg(leastContrast(fg, grounds), 0, 'f', 2);
}

// One theme's pairs; `kept` gives the reason a pair stays as designed.
struct Pair {
    QString name;
    QColor text;
    QList<QColor> grounds;
    QString kept;
};

QList<Pair> pairsOf(const KestrinThemeData &t) {
    QList<Pair> pairs;
    const auto &a = t.adaptive;
    const QList<QColor> surfaces = t.textGrounds(); // page, card (sheets, dialogs), raised panels
    const auto add = [&pairs](const QString &name, const QColor &text, const QList<QColor> &grounds,
                              const QString &kept = {}) { pairs.append({name, text, grounds, kept}); };
    const auto over = [](const QColor &fill, const QList<QColor> &grounds) { return fillOver(fill, grounds); };

    // The theme's own text colours on its surfaces.
    const QString themeText = QStringLiteral("the theme's secondary and muted text colours and its page, card and "
                                             "panel colours are all given as they are");
    add(QStringLiteral("main text on the surfaces"), a.textPrimary, surfaces);
    add(QStringLiteral("main text on the pale panels"), a.textPrimary, {a.surfaceVariant, t.input.fill});
    add(QStringLiteral("secondary text on the surfaces"), a.textSecondary, surfaces, t.dark ? QString() : themeText);
    add(QStringLiteral("muted text on the surfaces"), a.textMuted, surfaces, themeText);
    for (auto it = t.text.cbegin(); it != t.text.cend(); ++it) {
        const bool secondary = it.value().color == a.textSecondary;
        add(QStringLiteral("type scale %1 on the surfaces").arg(it.key()), it.value().color, surfaces,
            secondary && !t.dark ? themeText : QString());
    }
    add(QStringLiteral("app bar title"), t.appBar.titleStyle.color, {t.appBar.background});
    add(QStringLiteral("app bar text"), t.appBar.foreground, {t.appBar.background});
    add(QStringLiteral("stat figure"), t.pieces.statValue.color, surfaces);
    add(QStringLiteral("stat label"), t.pieces.statLabel.color, surfaces, t.dark ? QString() : themeText);
    add(QStringLiteral("section label"), t.pieces.sectionLabel.color, surfaces, t.dark ? QString() : themeText);

    // Fields and chips.
    add(QStringLiteral("typed text in a field"), a.textPrimary, {t.input.fill});
    add(QStringLiteral("field label"), t.input.labelStyle.color, {t.input.fill},
        t.dark ? QString() : QStringLiteral("the field's label colour and fill are given as they are"));
    add(QStringLiteral("field hint"), t.input.hintStyle.color, {t.input.fill},
        QStringLiteral("the field's hint colour and fill are given as they are"));
    add(QStringLiteral("chip label"), t.chip.label.color, {t.chip.background, t.chip.selected});
    add(QStringLiteral("chip second label"), t.chip.secondaryLabel.color, {t.chip.background},
        t.dark ? QString() : QStringLiteral("the chip's second label and background are given as they are"));

    // Buttons.
    add(QStringLiteral("filled button"), *t.filledButton.foreground, {*t.filledButton.background});
    add(QStringLiteral("outlined button"), *t.outlinedButton.foreground, surfaces);
    add(QStringLiteral("text button"), *t.textButton.foreground, surfaces,
        t.dark ? QString() : QStringLiteral("the text button's green is given as it is, on the page and cards"));
    add(QStringLiteral("floating button"), t.fab.foreground, over(t.fab.background, surfaces));
    add(QStringLiteral("floating button label"), t.fab.extendedLabel.color, over(t.fab.background, surfaces));

    // Navigation.
    const QString navBar = QStringLiteral("the navigation bar's label colours and background are given as they are");
    add(QStringLiteral("navigation bar, chosen"), t.navigationBar.selectedLabel.color, {t.navigationBar.background},
        t.dark ? QString() : navBar);
    add(QStringLiteral("navigation bar, others"), t.navigationBar.label.color, {t.navigationBar.background}, navBar);
    add(QStringLiteral("rail name"), t.navigationRail.productName.color, {a.surface});
    add(QStringLiteral("rail chosen"), t.navigationRail.selectedLabel.color, {a.surface});
    add(QStringLiteral("rail others"), t.navigationRail.label.color, {a.surface}, t.dark ? QString() : themeText);

    // The colour scheme's own pairs.
    const auto &c = t.scheme;
    add(QStringLiteral("on primary"), c.onPrimary, {c.primary});
    add(QStringLiteral("on primary container"), c.onPrimaryContainer, {c.primaryContainer});
    add(QStringLiteral("on secondary"), c.onSecondary, {c.secondary});
    add(QStringLiteral("on tertiary"), c.onTertiary, {c.tertiary});
    add(QStringLiteral("on error"), c.onError, {c.error});
    add(QStringLiteral("on surface"), c.onSurface, {c.surface, c.surfaceContainerLow, c.surfaceContainerHighest});

    // Pieces, banners and overlays.
    add(QStringLiteral("own message and green buttons"), t.pieces.onAccentFill, {t.pieces.accentFill},
        t.dark ? QString() : QStringLiteral("white on the app's green, as own messages and the unread count are "
                                            "drawn"));
    add(QStringLiteral("home and profile banners"), t.pieces.onBanner,
        {t.pieces.bannerTop, t.pieces.bannerBottom, composedOver(t.pieces.bannerChip, t.pieces.bannerTop),
         composedOver(t.pieces.bannerChip, t.pieces.bannerBottom)});
    add(QStringLiteral("snack bar"), t.overlay.snackBarForeground, {t.overlay.snackBarBackground});
    add(QStringLiteral("destructive button"), t.overlay.onDestructive, {t.overlay.destructive});
    add(QStringLiteral("sheet and dialog text"), a.textPrimary, {t.overlay.sheetBackground, t.overlay.dialogBackground});
    add(QStringLiteral("failure banner above a form"), t.pieces.onErrorTint, {a.errorTint});
    add(QStringLiteral("a new code on its green panel"), t.pieces.issuedCode, {a.successTint, a.primaryTint});
    add(QStringLiteral("changes waiting"), t.syncBanner.pendingForeground, {t.syncBanner.pendingBackground});
    add(QStringLiteral("offline"), t.syncBanner.offlineForeground, {t.syncBanner.offlineBackground});
    const QString splash = QStringLiteral("the splash screen's white title on its green is given as it is");
    add(QStringLiteral("splash title"), t.splash.foreground, {t.splash.background}, splash);
    add(QStringLiteral("splash tagline"), t.splash.tagline, {t.splash.background}, splash);
    add(QStringLiteral("avatar initials"), t.avatar.tint, over(t.avatar.fill, surfaces),
        t.dark ? QString() : QStringLiteral("the avatar's green initials on its green tint are given as they are"));
    add(QStringLiteral("avatar failure"), t.avatar.failureForeground, {t.avatar.failureBackground});

    // Pickers and the calendar.
    add(QStringLiteral("picker chosen day"), t.pickers.onAccent, {t.pickers.accent});
    add(QStringLiteral("picker title"), t.pickers.title.color, surfaces);
    add(QStringLiteral("picker day"), t.pickers.day.color, surfaces);
    add(QStringLiteral("picker weekday"), t.pickers.weekday.color, surfaces, t.dark ? QString() : themeText);
    return pairs;
}

// Icons need less than text (3:1 to what is behind them, as any drawn shape
// that must be made out); the theme's icon colours where the screens draw them.
constexpr qreal kIconContrast = 3.0;

QList<Pair> iconPairsOf(const KestrinThemeData &t) {
    QList<Pair> pairs;
    const auto &a = t.adaptive;
    const QList<QColor> surfaces = t.textGrounds();
    const auto add = [&pairs](const QString &name, const QColor &icon, const QList<QColor> &grounds,
                              const QString &kept = {}) { pairs.append({name, icon, grounds, kept}); };
    add(QStringLiteral("icons on the surfaces"), t.iconColor, surfaces);
    add(QStringLiteral("secondary icons on the surfaces"), a.textSecondary, surfaces);
    add(QStringLiteral("secondary icons on the pale panels"), a.textSecondary, {a.surfaceVariant, t.input.fill});
    add(QStringLiteral("app bar icons"), t.appBar.iconColor, {t.appBar.background});
    add(QStringLiteral("muted icons on the surfaces"), a.textMuted, surfaces,
        t.dark ? QString() : QStringLiteral("the theme's muted colour for hints and muted icons is given as it is"));
    add(QStringLiteral("navigation bar icons"), t.navigationBar.icon, {t.navigationBar.background},
        t.dark ? QString() : QStringLiteral("the navigation bar's icon colours and background are given as they are"));
    add(QStringLiteral("navigation bar, chosen icon"), t.navigationBar.selectedIcon,
        {composedOver(t.navigationBar.indicator, t.navigationBar.background)});
    add(QStringLiteral("rail icons"), a.textSecondary, {a.surface});
    QColor chosen = t.scheme.primary;
    chosen.setAlphaF(0.18);
    add(QStringLiteral("rail, chosen icon"), a.textPrimary, {composedOver(chosen, a.surface)});
    add(QStringLiteral("floating button icon"), t.fab.foreground, fillOver(t.fab.background, surfaces));
    add(QStringLiteral("filled button icon"), *t.filledButton.foreground, {*t.filledButton.background});
    add(QStringLiteral("icons on a snack bar"), t.overlay.snackBarForeground, {t.overlay.snackBarBackground});
    add(QStringLiteral("failure banner icon"), t.pieces.onErrorTint, {a.errorTint});
    return pairs;
}

// Every colour the theme gives a kind of thing, which the screens draw text
// in on its own tint, or text on as a fill.
QList<std::pair<QString, QColor>> accentsOf(const KestrinThemeData &t) {
    return {{QStringLiteral("sage"), t.accents.sage},
            {QStringLiteral("pale sage"), t.accents.sageLight},
            {QStringLiteral("sky"), t.accents.sky},
            {QStringLiteral("peach"), t.accents.peach},
            {QStringLiteral("yellow"), t.accents.yellow},
            {QStringLiteral("rose"), t.accents.rose},
            {QStringLiteral("mint"), t.accents.mint},
            {QStringLiteral("chip accent"), t.chip.accent},
            {QStringLiteral("primary"), t.scheme.primary},
            {QStringLiteral("error"), t.scheme.error},
            {QStringLiteral("destructive"), t.pieces.destructive},
            {QStringLiteral("purple"), argb(0xFF7B68B5)},
            {QStringLiteral("grey"), argb(0xFF9E9E9E)},
            {QStringLiteral("amber"), argb(0xFFFFB300)},
            {QStringLiteral("blue"), argb(0xFF8FB5DE)}};
}

} // namespace

class TestThemeTextPairs : public QObject {
    Q_OBJECT

private slots:
    // Text at 4.5:1, icons at 3:1.
    void pairs_data() {
        QTest::addColumn<QColor>("drawn");
        QTest::addColumn<QList<QColor>>("grounds");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<qreal>("minimum");
        for (const bool dark : {false, true}) {
            const KestrinThemeData t = dark ? KestrinTheme::dark() : KestrinTheme::light();
            for (const auto &[kind, list, minimum] : {std::tuple{u"text", pairsOf(t), kReadableContrast},
                                                      std::tuple{u"icon", iconPairsOf(t), kIconContrast}})
                for (const Pair &p : list)
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2: %3").arg(dark ? u"dark" : u"light", kind, p.name)))
                        << p.text << p.grounds << p.kept << minimum;
        }
    }
    void pairs() {
        QFETCH(QColor, drawn);
        QFETCH(QList<QColor>, grounds);
        QFETCH(QString, kept);
        QFETCH(qreal, minimum);
        QVERIFY(drawn.isValid());
        QVERIFY(!grounds.isEmpty());
        if (!kept.isEmpty())
            QSKIP(qPrintable(QStringLiteral("kept as designed (%1): %2").arg(kept, describe(drawn, grounds))));
        QVERIFY2(leastContrast(drawn, grounds) >= minimum, qPrintable(describe(drawn, grounds)));
    }

    // A kept pair is kept only while it does not read: once it does, it
    // leaves the list.
    void keptPairsAreNeeded() {
        for (const bool dark : {false, true}) {
            const KestrinThemeData t = dark ? KestrinTheme::dark() : KestrinTheme::light();
            for (const Pair &p : pairsOf(t))
                if (!p.kept.isEmpty())
                    QVERIFY2(leastContrast(p.text, p.grounds) < kReadableContrast,
                             qPrintable(p.name + u' ' + describe(p.text, p.grounds)));
            for (const Pair &p : iconPairsOf(t))
                if (!p.kept.isEmpty())
                    QVERIFY2(leastContrast(p.text, p.grounds) < kIconContrast,
                             qPrintable(p.name + u' ' + describe(p.text, p.grounds)));
        }
    }

    // Text in an accent on the accent's tint (status pills, role pills,
    // class chips, old and new values, letter badges) and text on a solid
    // accent (count badges, filled pills), through the theme in force, as
    // the views ask for them.
    void accentsRead_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<double>("opacity"); // 1: solid fill
        for (const bool dark : {false, true}) {
            const KestrinThemeData t = dark ? KestrinTheme::dark() : KestrinTheme::light();
            for (const auto &[name, accent] : accentsOf(t))
                for (const double opacity : {0.08, t.chip.tintOpacity, 0.16, 0.2, 1.0})
                    QTest::newRow(qPrintable(QStringLiteral("%1: %2 at %3").arg(dark ? u"dark" : u"light", name).arg(opacity)))
                        << dark << accent << opacity;
        }
    }
    void accentsRead() {
        QFETCH(bool, dark);
        QFETCH(QColor, accent);
        QFETCH(double, opacity);
        KestrinTheme *theme = KestrinTheme::instance();
        theme->setDark(dark, false);
        const KestrinThemeData t = dark ? KestrinTheme::dark() : KestrinTheme::light();
        const QColor fill = withAlpha(accent, opacity);
        const QList<QColor> shown = fillOver(fill, t.textGrounds());
        if (opacity < 1) {
            const QColor ink = theme->readable(accent, fill);
            QVERIFY2(leastContrast(ink, shown) >= kReadableContrast, qPrintable(describe(ink, shown)));
        }
        const QColor onIt = theme->onFill(t.pieces.onAccent, fill);
        QVERIFY2(leastContrast(onIt, shown) >= kReadableContrast, qPrintable(describe(onIt, shown)));
    }

    // QML hands the grounds it read (so that its bindings follow a switch):
    // the same grounds, the same answers.
    void groundsHandedFromQml() {
        KestrinTheme *theme = KestrinTheme::instance();
        for (const bool dark : {false, true}) {
            theme->setDark(dark, false);
            const KestrinThemeData t = dark ? KestrinTheme::dark() : KestrinTheme::light();
            QVariantList expected;
            for (const QColor &c : t.textGrounds())
                expected.append(c);
            QCOMPARE(theme->textGrounds(), expected);
            const QColor accent = argb(0xFFE8B89A);
            const QColor tint = withAlpha(accent, 0.12);
            QCOMPARE(theme->readable(accent, tint, theme->textGrounds()), theme->readable(accent, tint));
            QCOMPARE(theme->onFill(argb(0xFFFFFFFF), accent, theme->textGrounds()),
                     theme->onFill(argb(0xFFFFFFFF), accent));
            QCOMPARE(theme->readable(accent, tint, {}), theme->readable(accent, tint));
        }
        theme->setDark(false, false);
    }

    // The banners' texts on a gradient and chips given as a list.
    void onGroundsReadsOnAll() {
        KestrinTheme *theme = KestrinTheme::instance();
        theme->setDark(false, false);
        const QVariantList grounds{argb(0xFF9DC49C), argb(0xFF7E9D7D)};
        const QColor ink = theme->onGrounds(argb(0xFFFFFFFF), grounds);
        QVERIFY2(leastContrast(ink, {argb(0xFF9DC49C), argb(0xFF7E9D7D)}) >= kReadableContrast, qPrintable(ink.name()));
        QCOMPARE(theme->onGrounds(argb(0xFFFFFFFF), {argb(0xFF1A3A1A)}), argb(0xFFFFFFFF));
        QCOMPARE(theme->onGrounds(argb(0xFFFFFFFF), {}), argb(0xFFFFFFFF));
    }

    // Mid-switch, the grounds are those shown: a tint's text reads at every
    // frame's end points.
    void readableFollowsTheTheme() {
        KestrinTheme *theme = KestrinTheme::instance();
        const QColor accent = argb(0xFFA5D4DC);
        const QColor fill = withAlpha(accent, 0.12);
        theme->setDark(false, false);
        const QColor inLight = theme->readable(accent, fill);
        theme->setDark(true, false);
        const QColor inDark = theme->readable(accent, fill);
        QVERIFY(relativeLuminance(inLight) < relativeLuminance(accent));
        QVERIFY(relativeLuminance(inDark) >= relativeLuminance(accent) - 1e-9);
        theme->setDark(false, false);
    }
};

QTEST_MAIN(TestThemeTextPairs)
#include "tst_theme_text_pairs.moc"
