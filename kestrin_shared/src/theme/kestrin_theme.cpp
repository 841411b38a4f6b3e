/*
 * Builds the light and the dark theme as plain data and shows one of them through a single QObject
 * made of groups. light() and dark() set the scheme and the adaptive colours before the helpers
 * that derive rail, pickers, pieces and overlay from them. The object keeps the theme on show as a
 * variant map in m_values, and show() hands each group its part. setDark() swaps that map at once
 * or blends towards it step by step. The colour questions at the end are answered from m_values
 * too, so during a change they follow the blended colours.
 */
#include "kestrin_theme.h"

#include "contrast.h"

#include <QPointer>

namespace kestrin {

// Keeps the alpha byte, which the QColor constructor taking a QRgb would drop, so each literal
// needs its leading FF to be opaque.
static QColor argb(QRgb v) { return QColor::fromRgba(v); }
// `opacity` replaces the alpha byte of `v` and is not multiplied with it: 0xFF9DC49C at 0.85 is
// the green at 85 %.
static QColor withAlpha(QRgb v, qreal opacity) {
    QColor c = argb(v);
    c.setAlphaF(opacity);
    return c;
}

// The type scale in the theme's two text colours; display small keeps the
// toolkit's default size and weight.
static QMap<QString, TextStyle> buildTextTheme(const QColor &primary, const QColor &secondary) {
    auto s = [](qreal size, int weight, const QColor &c, std::optional<qreal> spacing = std::nullopt) {
        return TextStyle{size, weight, c, spacing};
    };
    return {
        {QStringLiteral("displayLarge"), s(32, 800, primary, -0.5)},
        {QStringLiteral("displayMedium"), s(28, 700, primary)},
        {QStringLiteral("displaySmall"), s(36, 400, primary)},
        {QStringLiteral("headlineLarge"), s(24, 700, primary)},
        {QStringLiteral("headlineMedium"), s(20, 700, primary)},
        {QStringLiteral("headlineSmall"), s(18, 600, primary)},
        {QStringLiteral("titleLarge"), s(16, 700, primary)},
        {QStringLiteral("titleMedium"), s(14, 700, primary)},
        {QStringLiteral("titleSmall"), s(12, 600, secondary)},
        {QStringLiteral("bodyLarge"), s(16, 500, primary)},
        {QStringLiteral("bodyMedium"), s(14, 500, primary)},
        {QStringLiteral("bodySmall"), s(12, 500, secondary)},
        {QStringLiteral("labelLarge"), s(14, 700, primary, 0.2)},
        {QStringLiteral("labelMedium"), s(12, 600, secondary)},
        {QStringLiteral("labelSmall"), s(10, 600, secondary, 0.5)},
    };
}

static KestrinThemeData::Button elevatedButtonTheme() {
    KestrinThemeData::Button b;
    b.radius = 999;
    // QColor() is an invalid colour: this label names none. Background and foreground are not set
    // here either and keep the defaults of Button.
    b.label = TextStyle{15, 700, QColor(), std::nullopt};
    return b;
}

static KestrinThemeData::Button filledButtonTheme() {
    KestrinThemeData::Button b;
    b.background = argb(0xFF9DC49C);
    b.foreground = argb(0xFF1A3A1A);
    b.radius = 999;
    b.minimumWidth = 0;
    b.minimumHeight = 48;
    b.label = TextStyle{15, 700, argb(0xFF1A3A1A), std::nullopt};
    return b;
}

static KestrinThemeData::Button textButtonTheme() {
    KestrinThemeData::Button b;
    b.foreground = argb(0xFF9DC49C);
    b.paddingHorizontal = 16;
    b.paddingVertical = 10;
    b.radius = 20;
    b.label = TextStyle{14, 700, argb(0xFF9DC49C), std::nullopt};
    return b;
}

static KestrinThemeData::Button outlinedButtonTheme(QRgb foreground, QRgb side) {
    KestrinThemeData::Button b;
    b.foreground = argb(foreground);
    b.sideColor = argb(side);
    b.sideWidth = 1.5;
    b.paddingHorizontal = 24;
    b.paddingVertical = 14;
    b.radius = 20;
    b.minimumWidth = 0;
    b.minimumHeight = 48;
    b.label = TextStyle{15, 700, argb(foreground), std::nullopt};
    return b;
}

static KestrinThemeData::Fab fabTheme() {
    KestrinThemeData::Fab f;
    f.background = withAlpha(0xFF9DC49C, 0.85);
    f.foreground = argb(0xFF1A3A1A);
    f.extendedLabel = TextStyle{14, 700, argb(0xFF1A3A1A), std::nullopt};
    return f;
}

// The components that look the same in both themes.
// The rail's texts; their colours come from the adaptive text colours.
static KestrinThemeData::NavigationRail navigationRailTheme(const QColor &primary, const QColor &secondary) {
    KestrinThemeData::NavigationRail r;
    r.productName = TextStyle{20, 800, primary, std::nullopt};
    // Selected and plain labels share a size, 11 or 14 when extended, so selecting one changes
    // weight and colour only.
    r.label = TextStyle{11, 500, secondary, std::nullopt};
    r.selectedLabel = TextStyle{11, 700, primary, std::nullopt};
    r.extendedLabel = TextStyle{14, 500, secondary, std::nullopt};
    r.extendedSelectedLabel = TextStyle{14, 700, primary, std::nullopt};
    return r;
}

// The shared fields, list and layout pieces; their text colours follow the theme.
static KestrinThemeData::Pieces piecesTheme(const KestrinAdaptiveColors &adaptive, const ColorSchemeData &scheme) {
    KestrinThemeData::Pieces p;
    // Red on the red tint and green on the green tint, as their looks are
    // named, in the shade of each that reads on its tint.
    p.onErrorTint = readableInk(scheme.error, {adaptive.errorTint});
    // One shade has to do for both tints. In the light theme they are the same colour, E8F5E8; in
    // the dark one they differ, 2D4A2D and 1F2E1F, and the worse of the two decides.
    p.issuedCode = readableInk(scheme.primary, {adaptive.successTint, adaptive.primaryTint});
    p.destructive = argb(0xFFE79A9A);
    p.onAccent = argb(0xFFFFFFFF);
    p.sectionLabel = TextStyle{12, 700, adaptive.textSecondary, 0.8};
    p.badge = TextStyle{11, 700, argb(0xFFFFFFFF), std::nullopt};
    p.statValue = TextStyle{24, 800, adaptive.textPrimary, std::nullopt};
    p.statLabel = TextStyle{12, 600, adaptive.textSecondary, std::nullopt};
    p.codeLetterSpacing = 2;
    // The banners' green runs a quarter darker to the bottom; white reads on
    // neither end, so their texts take the shade of the green that reads on
    // both ends and on the chips.
    p.bannerTop = argb(0xFF9DC49C);
    // darker(125) divides the HSV value by 1.25, so the green channel falls from 196 to about 157
    // while hue and saturation stay.
    p.bannerBottom = p.bannerTop.darker(125);
    p.bannerChip = withAlpha(0xFFFFFFFF, 0.18);
    // The four grounds a banner text can stand on: each end bare and each end under the chip. The
    // chip is composed over the green here because contrastRatio() would otherwise take its 18 %
    // white over black and measure a dark grey ground.
    const QList<QColor> banner{p.bannerTop, p.bannerBottom, composedOver(p.bannerChip, p.bannerTop),
                               composedOver(p.bannerChip, p.bannerBottom)};
    // White reaches only about 1.9 on the top green, below 4.5, so the second branch runs with
    // these colours.
    p.onBanner = leastContrast(argb(0xFFFFFFFF), banner) >= kReadableContrast ? argb(0xFFFFFFFF)
                                                                             : readableInk(p.bannerTop, banner);
    return p;
}

// Fills what does not differ between the themes. Of the chip group it sets only the two accent
// colours; background, selected colour and labels come from light() and dark(), so the group must
// not be assigned as a whole here.
static void setSharedComponents(KestrinThemeData &t) {
    t.accents.sage = argb(0xFF9DC49C);
    t.accents.sageLight = argb(0xFFC5DCC0);
    t.accents.sky = argb(0xFFA5D4DC);
    t.accents.peach = argb(0xFFE8B89A);
    t.accents.yellow = argb(0xFFF5C430);
    t.accents.rose = argb(0xFFE79A9A);
    t.accents.mint = argb(0xFFB8E0C8);

    t.splash.background = argb(0xFFA8C69F);
    t.splash.foreground = argb(0xFFFFFFFF);
    t.splash.tagline = withAlpha(0xFFFFFFFF, 0.9);
    t.splash.haloLarge = withAlpha(0xFFFFFFFF, 0.12);
    t.splash.haloSmall = withAlpha(0xFFFFFFFF, 0.10);

    t.syncBanner.pendingBackground = argb(0xFFF5C430);
    t.syncBanner.pendingForeground = argb(0xFF1A1200);
    t.syncBanner.offlineBackground = argb(0xFFE0E0E0);
    t.syncBanner.offlineForeground = argb(0xFF212121);
    // No colour in the two styles: the text colour depends on the state, pending or offline, and
    // each has its foreground above.
    t.syncBanner.message = TextStyle{13, 700, QColor(), std::nullopt};
    t.syncBanner.trailing = TextStyle{11, 500, QColor(), std::nullopt};

    t.avatar.tint = argb(0xFF9DC49C);
    t.avatar.fill = withAlpha(0xFF9DC49C, 0.12);
    t.avatar.onTint = argb(0xFFFFFFFF);
    t.avatar.failureBackground = argb(0xFFE79A9A);
    t.avatar.failureForeground = argb(0xFF3A1010);

    t.emptyState.circle = withAlpha(0xFF9DC49C, 0.08);

    t.chip.accent = argb(0xFF9DC49C);
    t.chip.onAccent = argb(0xFFFFFFFF);
}

// The pickers' texts in the theme's text colours; the accent is the app's
// green in both themes.
static KestrinThemeData::Pickers pickersTheme(const QColor &primary, const QColor &secondary) {
    KestrinThemeData::Pickers p;
    // Opaque, so inkOnFill() below needs no grounds: what lies under the selected day does not
    // show through.
    p.accent = argb(0xFF9DC49C);
    // White does not read on the green: the selected day takes the shade of
    // the green that does.
    p.onAccent = inkOnFill(argb(0xFFFFFFFF), p.accent);
    p.title = TextStyle{15, 700, primary, std::nullopt};
    p.weekday = TextStyle{11, 600, secondary, std::nullopt};
    p.day = TextStyle{14, 500, primary, std::nullopt};
    p.wheel = TextStyle{22, 600, primary, std::nullopt};
    return p;
}

// Snack bars on the inverse of the surface, sheets and dialogs on the
// surface, black at 0.54 behind them.
static KestrinThemeData::Overlay overlayTheme(const ColorSchemeData &c) {
    KestrinThemeData::Overlay o;
    o.snackBarBackground = c.onSurface;
    o.snackBarForeground = c.surface;
    o.scrim = withAlpha(0xFF000000, 0.54);
    o.sheetBackground = c.surface;
    o.handle = c.onSurfaceVariant;
    o.handle.setAlphaF(0.4);
    o.dialogBackground = c.surface;
    o.destructive = argb(0xFFE79A9A);
    o.onDestructive = argb(0xFF3A1010);
    o.onScrim = argb(0xFFFFFFFF);
    return o;
}

// The colours are literals repeated in several groups, so changing one, such as 2D3A2E for text,
// means changing it in each of them and in KestrinAdaptiveColors::light().
KestrinThemeData KestrinTheme::light() {
    KestrinThemeData t;
    t.dark = false;
    auto &c = t.scheme;
    c.dark = false;
    c.primary = argb(0xFF9DC49C);
    c.onPrimary = argb(0xFF1A3A1A);
    c.primaryContainer = argb(0xFFE8F5E8);
    c.onPrimaryContainer = argb(0xFF1A3A1A);
    c.secondary = argb(0xFFF5C430);
    c.onSecondary = argb(0xFF1A1200);
    c.tertiary = argb(0xFFB8E0C8);
    c.onTertiary = argb(0xFF00201A);
    c.error = argb(0xFFE79A9A);
    c.onError = argb(0xFF3A1010);
    c.background = argb(0xFFFFFFFF);
    c.onBackground = argb(0xFF000000);
    c.surface = argb(0xFFFFFFFF);
    c.onSurface = argb(0xFF2D3A2E);
    c.surfaceContainerLow = argb(0xFFFAF8F4);
    c.surfaceContainerHighest = argb(0xFFF2EFE9);
    c.onSurfaceVariant = argb(0xFF6B7C6D);
    c.outline = argb(0xFFD4CFC8);
    c.outlineVariant = argb(0xFFE8E4DE);
    c.shadow = argb(0xFF000000);
    c.scrim = argb(0xFF000000);

    t.scaffoldBackground = argb(0xFFFAF8F4);
    t.iconSize = 24;
    t.iconColor = argb(0xFF6B7C6D);
    t.dividerColor = argb(0xFFE8E4DE);
    t.dividerThickness = 1;
    const QColor primaryText = argb(0xFF2D3A2E), secondaryText = argb(0xFF6B7C6D);
    t.text = buildTextTheme(primaryText, secondaryText);

    t.appBar.background = argb(0xFFFAF8F4);
    t.appBar.foreground = argb(0xFF2D3A2E);
    t.appBar.shadowColor = argb(0xFFE8E4DE);
    t.appBar.iconColor = argb(0xFF6B7C6D);
    t.appBar.titleStyle = TextStyle{20, 700, primaryText, std::nullopt};

    t.card.color = argb(0xFFFFFFFF);

    t.input.fill = argb(0xFFF2EFE9);
    t.input.focusedBorderColor = argb(0xFF9DC49C);
    t.input.errorBorderColor = argb(0xFFE79A9A);
    t.input.labelStyle = TextStyle{14, 400, argb(0xFF6B7C6D), std::nullopt};
    t.input.hintStyle = TextStyle{14, 400, argb(0xFF9EAB9F), std::nullopt};

    t.chip.background = argb(0xFFF2EFE9);
    t.chip.selected = argb(0xFFE8F5E8);
    t.chip.label = TextStyle{12, 600, argb(0xFF2D3A2E), std::nullopt};
    t.chip.secondaryLabel = TextStyle{12, 600, argb(0xFF9DC49C), std::nullopt};

    t.navigationBar.background = argb(0xFFFFFFFF);
    t.navigationBar.indicator = withAlpha(0xFF9DC49C, 0.85);
    t.navigationBar.selectedIcon = argb(0xFF1A3A1A);
    t.navigationBar.icon = argb(0xFF9EAB9F);
    t.navigationBar.selectedLabel = TextStyle{11, 700, argb(0xFF6B9E6A), std::nullopt};
    t.navigationBar.label = TextStyle{11, 500, argb(0xFF9EAB9F), std::nullopt};

    t.outlinedButton = outlinedButtonTheme(0xFF2D3A2E, 0xFFD4CFC8);
    t.elevatedButton = elevatedButtonTheme();
    t.filledButton = filledButtonTheme();
    t.textButton = textButtonTheme();
    t.fab = fabTheme();
    // From here on order counts: the rail, the pickers and the pieces below read t.adaptive.
    t.adaptive = KestrinAdaptiveColors::light();
    setSharedComponents(t);
    t.navigationRail = navigationRailTheme(t.adaptive.textPrimary, t.adaptive.textSecondary);
    t.pickers = pickersTheme(t.adaptive.textPrimary, t.adaptive.textSecondary);
    // Assigns the whole group, so the accent pair must be set after it or it would be lost.
    t.pieces = piecesTheme(t.adaptive, t.scheme);
    // White on the app's green, as drawn.
    t.pieces.accentFill = argb(0xFF9DC49C);
    t.pieces.onAccentFill = argb(0xFFFFFFFF);
    t.overlay = overlayTheme(t.scheme);
    return t;
}

// Fills the same groups as light(), in the same order, so a field added to one has to be added to
// the other. Surfaces grow lighter from the scaffold (1A1A1A) over the card (2A2A2A) to the input
// fill (333333).
KestrinThemeData KestrinTheme::dark() {
    KestrinThemeData t;
    t.dark = true;
    auto &c = t.scheme;
    c.dark = true;
    c.primary = argb(0xFFC5DCC0);
    c.onPrimary = argb(0xFF003A00);
    c.primaryContainer = argb(0xFF2D4A2D);
    c.onPrimaryContainer = argb(0xFFC5DCC0);
    c.secondary = argb(0xFFF5C430);
    c.onSecondary = argb(0xFF1A1200);
    c.tertiary = argb(0xFFB8E0C8);
    c.onTertiary = argb(0xFF00201A);
    c.error = argb(0xFFFFB4AB);
    c.onError = argb(0xFF690005);
    c.background = argb(0xFF121212);
    c.onBackground = argb(0xFFFFFFFF);
    c.surface = argb(0xFF2A2A2A);
    c.onSurface = argb(0xFFEDEDED);
    c.surfaceContainerLow = argb(0xFF1A1A1A);
    c.surfaceContainerHighest = argb(0xFF333333);
    c.onSurfaceVariant = argb(0xFFB5B5B5);
    c.outline = argb(0xFF3A3A3A);
    c.outlineVariant = argb(0xFF2A2A2A);
    // The dark scheme carries no shadow colour at all, where the light one has opaque black; a
    // reader has to expect the empty value.
    c.shadow.reset();
    c.scrim = argb(0xFF000000);

    t.scaffoldBackground = argb(0xFF1A1A1A);
    t.iconSize = 24;
    t.iconColor = argb(0xFFB5B5B5);
    t.dividerColor = argb(0xFF2A2A2A);
    t.dividerThickness = 1;
    const QColor primaryText = argb(0xFFEDEDED), secondaryText = argb(0xFFB5B5B5);
    t.text = buildTextTheme(primaryText, secondaryText);

    t.appBar.background = argb(0xFF1A1A1A);
    t.appBar.foreground = argb(0xFFEDEDED);
    // The leading 73 is the alpha byte: 115 of 255, black at about 45 %.
    t.appBar.shadowColor = QColor::fromRgba(0x73000000);
    t.appBar.iconColor = argb(0xFFB5B5B5);
    t.appBar.titleStyle = TextStyle{20, 700, primaryText, std::nullopt};

    t.card.color = argb(0xFF2A2A2A);

    t.input.fill = argb(0xFF333333);
    t.input.focusedBorderColor = argb(0xFFC5DCC0);
    t.input.errorBorderColor = argb(0xFFFFB4AB);
    t.input.labelStyle = TextStyle{14, 400, argb(0xFFB5B5B5), std::nullopt};
    t.input.hintStyle = TextStyle{14, 400, argb(0xFF7A7A7A), std::nullopt};

    t.chip.background = argb(0xFF333333);
    t.chip.selected = argb(0xFF2D4A2D);
    t.chip.label = TextStyle{12, 600, argb(0xFFEDEDED), std::nullopt};
    t.chip.secondaryLabel = TextStyle{12, 600, argb(0xFFC5DCC0), std::nullopt};

    t.navigationBar.background = argb(0xFF2A2A2A);
    t.navigationBar.indicator = withAlpha(0xFF9DC49C, 0.85);
    t.navigationBar.selectedIcon = argb(0xFF1A3A1A);
    t.navigationBar.icon = argb(0xFF7A7A7A);
    t.navigationBar.selectedLabel = TextStyle{11, 700, argb(0xFF9DC49C), std::nullopt};
    t.navigationBar.label = TextStyle{11, 500, argb(0xFF7A7A7A), std::nullopt};

    t.outlinedButton = outlinedButtonTheme(0xFFEDEDED, 0xFF3A3A3A);
    t.elevatedButton = elevatedButtonTheme();
    t.filledButton = filledButtonTheme();
    t.textButton = textButtonTheme();
    t.fab = fabTheme();
    t.adaptive = KestrinAdaptiveColors::dark();
    setSharedComponents(t);
    t.navigationRail = navigationRailTheme(t.adaptive.textPrimary, t.adaptive.textSecondary);
    t.pickers = pickersTheme(t.adaptive.textPrimary, t.adaptive.textSecondary);
    t.pieces = piecesTheme(t.adaptive, t.scheme);
    // The dark scheme's own primary pair: white on its pale green would be
    // unreadable (1.4:1); its dark green reads at more than 4.5:1.
    t.pieces.accentFill = c.primary;
    t.pieces.onAccentFill = c.onPrimary;
    t.overlay = overlayTheme(t.scheme);
    return t;
}

// Becomes null if the object is destroyed, so instance() would make a new one instead of returning
// a dangling pointer.
static QPointer<KestrinTheme> s_instance;

KestrinTheme *KestrinTheme::instance() {
    if (!s_instance)
        s_instance = new KestrinTheme(nullptr); // lives as long as the process
    return s_instance;
}

// QML gets the same object that C++ code gets from instance(). Without CppOwnership an engine
// could delete it on its way down, while other engines and C++ code still use it.
KestrinTheme *KestrinTheme::create(QQmlEngine *, QJSEngine *) {
    KestrinTheme *theme = instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

// Makes a group as a child of the theme and lists it under `key`, the entry of the theme map it
// will read. It is called from the constructor's initialiser list, so m_groups has to be declared
// ahead of the group members: otherwise it would be appended to before it exists.
template <class Group>
Group *KestrinTheme::group(const char *key) {
    auto *g = new Group(this);
    m_groups.append({QString::fromLatin1(key), g});
    return g;
}

// A key misspelt here raises no error: show() finds no entry for it and gives that group an empty
// map.
KestrinTheme::KestrinTheme(QObject *parent)
    : QObject(parent),
      m_scheme(group<ThemeColorScheme>("scheme")),
      m_adaptive(group<ThemeAdaptiveColors>("adaptive")),
      m_text(group<ThemeTextTheme>("text")),
      m_icon(group<ThemeIcon>("icon")),
      m_divider(group<ThemeDivider>("divider")),
      m_appBar(group<ThemeAppBar>("appBar")),
      m_card(group<ThemeCard>("card")),
      m_input(group<ThemeInput>("input")),
      m_chip(group<ThemeChip>("chip")),
      m_navigationBar(group<ThemeNavigationBar>("navigationBar")),
      m_outlinedButton(group<ThemeButton>("outlinedButton")),
      m_elevatedButton(group<ThemeButton>("elevatedButton")),
      m_filledButton(group<ThemeButton>("filledButton")),
      m_textButton(group<ThemeButton>("textButton")),
      m_fab(group<ThemeFab>("fab")),
      m_radius(group<ThemeRadius>("radius")),
      m_spacing(group<ThemeSpacing>("spacing")),
      m_fontSize(group<ThemeFontSize>("fontSize")),
      m_splash(group<ThemeSplash>("splash")),
      m_syncBanner(group<ThemeSyncBanner>("syncBanner")),
      m_navigationRail(group<ThemeNavigationRail>("navigationRail")),
      m_avatar(group<ThemeAvatar>("avatar")),
      m_emptyState(group<ThemeEmptyState>("emptyState")),
      m_pickers(group<ThemePickers>("pickers")),
      m_pieces(group<ThemePieces>("pieces")),
      m_overlay(group<ThemeOverlay>("overlay")),
      m_accents(group<ThemeAccents>("accents")) {
    // Shows the light theme before any signal is connected, so the groups hold values from the
    // start.
    show(light().toVariantMap());
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) {
                show(lerpThemeMaps(m_from, m_to, v.toDouble()));
                emit changed();
            });
    // Ends on the exact target, free of any rounding in the blend. stop() does not send
    // finished(), so a change cut short by another one does not jump here.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        show(m_to);
        emit changed();
    });
}

void KestrinTheme::show(const QVariantMap &values) {
    // Stored first, so that whoever reacts to a group's update reads the new m_values.
    m_values = values;
    for (const auto &[key, g] : std::as_const(m_groups))
        g->setValues(m_values.value(key).toMap());
}

void KestrinTheme::setDark(bool dark, bool animate) {
    // A repeated call does nothing when at rest. During an animation it goes on: without `animate`
    // the target is shown at once, with it the blend starts again from the present colours.
    if (dark == m_dark && !isAnimating())
        return;
    const bool brightnessChange = dark != m_dark;
    m_dark = dark;
    m_to = (dark ? KestrinTheme::dark() : KestrinTheme::light()).toVariantMap();
    m_animation.stop();
    if (animate) {
        // Starts from what is on show, not from the other theme. Turned back halfway, the blend
        // begins at the half-mixed colours without a jump.
        m_from = m_values;
        m_animation.start();
    } else {
        show(m_to);
    }
    // Sent when the choice flips, at the start of the blend; a restart towards the same theme
    // sends only changed().
    if (brightnessChange)
        emit brightnessChanged();
    emit changed();
}

// Reads the values on show back into a set, starting from invalid colours, so a field missing from
// the map stays invalid.
KestrinAdaptiveColors KestrinTheme::adaptiveColors() const {
    return KestrinAdaptiveColors{}.copyWith(m_values.value(QStringLiteral("adaptive")).toMap());
}

QColor KestrinTheme::withOpacity(const QColor &color, qreal opacity) const {
    QColor c = color;
    // Replaces the alpha the colour had: 0.5 on a half-transparent colour gives 0.5, not 0.25. The
    // clamp keeps the value within the range setAlphaF() accepts.
    c.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return c;
}

namespace {

// Entries that are no colour are dropped without a word. A list of nothing else comes out empty,
// and the callers treat it like no list.
QList<QColor> coloursIn(const QVariantList &list) {
    QList<QColor> colours;
    for (const QVariant &v : list)
        if (const QColor c = v.value<QColor>(); c.isValid())
            colours.append(c);
    return colours;
}

} // namespace

QVariantList KestrinTheme::textGrounds() const {
    QVariantList list;
    for (const QColor &c : textGroundsOf(m_values))
        list.append(c);
    return list;
}

QColor KestrinTheme::readable(const QColor &ink, const QColor &fill) const {
    return readableInk(ink, fillOver(fill, textGroundsOf(m_values)));
}

// `grounds` replaces the theme's own grounds instead of adding to them; an empty list falls back
// to these.
QColor KestrinTheme::readable(const QColor &ink, const QColor &fill, const QVariantList &grounds) const {
    const QList<QColor> given = coloursIn(grounds);
    return readableInk(ink, fillOver(fill, given.isEmpty() ? textGroundsOf(m_values) : given));
}

QColor KestrinTheme::onFill(const QColor &preferred, const QColor &fill, const QVariantList &grounds) const {
    const QList<QColor> given = coloursIn(grounds);
    return inkOnFill(preferred, fill, given.isEmpty() ? textGroundsOf(m_values) : given);
}

// For a fill on one known ground: the theme's grounds play no part, and a translucent `under` is
// taken over black.
QColor KestrinTheme::readableOver(const QColor &ink, const QColor &fill, const QColor &under) const {
    return readableInk(ink, fillOver(fill, {under}));
}

QColor KestrinTheme::onFill(const QColor &preferred, const QColor &fill) const {
    return inkOnFill(preferred, fill, textGroundsOf(m_values));
}

// Has no fill and no fallback to the theme's grounds: with nothing to measure, `preferred` is
// returned. When it does not read, the search starts from the first ground's own colour and not
// from `preferred`.
QColor KestrinTheme::onGrounds(const QColor &preferred, const QVariantList &grounds) const {
    const QList<QColor> shown = coloursIn(grounds);
    if (shown.isEmpty() || leastContrast(preferred, shown) >= kReadableContrast)
        return preferred;
    return readableInk(shown.first(), shown);
}

} // namespace kestrin

#include "moc_kestrin_theme.cpp"
