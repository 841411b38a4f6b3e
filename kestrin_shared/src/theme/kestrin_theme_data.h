#pragma once

#include "kestrin_adaptive_colors.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kestrin {

inline const QString kKestrinFontFamily = QStringLiteral("Quicksand");
// The icons drawn as glyphs, by their ligature names ("person", "done_all").
inline const QString kKestrinIconFontFamily = QStringLiteral("Material Icons");
// Codes to read out or type (invite and family codes), one width a character.
// A named family the setup installs, not the generic "monospace", which each
// machine maps to a font of its own.
inline const QString kKestrinCodeFontFamily = QStringLiteral("DejaVu Sans Mono");

// A text style: Quicksand at a size and weight (100-900), in a colour.
struct TextStyle {
    qreal size = 14;
    int weight = 400;
    QColor color;
    std::optional<qreal> letterSpacing;

    // The font for this style. Where Quicksand lacks the weight, the nearest
    // weight it has (the heavier one first for weights above 500).
    QFont font() const;
    QVariantMap toVariantMap() const;
    bool operator==(const TextStyle &) const = default;
};

// The weight of Quicksand that stands in for `weight`.
int nearestAvailableWeight(int weight, const QList<int> &available);
// The weights of Quicksand that are installed (300, 400, 500, 700 in Debian's package).
QList<int> availableFontWeights();

// The colour roles of the material-design scheme the themes set.
struct ColorSchemeData {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, tertiary, onTertiary;
    QColor error, onError;
    QColor background, onBackground; // the toolkit's defaults for the brightness
    QColor surface, onSurface, surfaceContainerLow, surfaceContainerHighest, onSurfaceVariant;
    QColor outline, outlineVariant;
    std::optional<QColor> shadow; // set by the light theme only
    QColor scrim;

    QVariantMap toVariantMap() const;
};

struct KestrinThemeData {
    bool dark = false;
    ColorSchemeData scheme;
    QColor scaffoldBackground;
    qreal iconSize = 24;
    QColor iconColor;
    QColor dividerColor;
    qreal dividerThickness = 1;
    QMap<QString, TextStyle> text; // the fifteen roles of the type scale, by name

    struct AppBar {
        QColor background, foreground, shadowColor, iconColor;
        qreal elevation = 0, scrolledUnderElevation = 0, iconSize = 24;
        bool centerTitle = false;
        TextStyle titleStyle;
    } appBar;
    struct Card {
        QColor color;
        qreal elevation = 0, margin = 0, radius = 24;
    } card;
    struct Input {
        QColor fill;
        qreal paddingHorizontal = 16, paddingVertical = 14, radius = 20;
        QColor focusedBorderColor, errorBorderColor;
        qreal focusedBorderWidth = 2.0, errorBorderWidth = 1.5, focusedErrorBorderWidth = 2.0;
        TextStyle labelStyle, hintStyle;
    } input;
    struct Chip {
        QColor background, selected;
        qreal paddingHorizontal = 12, paddingVertical = 6, radius = 20;
        TextStyle label, secondaryLabel;
        // The chip family: its default accent and the colour on a solid
        // accent; the accent's tint (selected chips, status pills), the
        // border widths at rest and when selected, the height and how long a
        // change of look takes (ms).
        QColor accent, onAccent;
        qreal tintOpacity = 0.12, borderWidth = 1, selectedBorderWidth = 1.5, height = 32, changeDuration = 150;
    } chip;
    struct NavigationBar {
        QColor background, indicator, selectedIcon, icon;
        TextStyle selectedLabel, label;
    } navigationBar;
    struct Button {
        std::optional<QColor> background, foreground, sideColor;
        qreal sideWidth = 0;
        std::optional<qreal> paddingHorizontal, paddingVertical, minimumWidth, minimumHeight;
        qreal radius = 0;
        TextStyle label;
    } outlinedButton, elevatedButton, filledButton, textButton;
    struct Fab {
        QColor background, foreground;
        qreal elevation = 0, highlightElevation = 0, radius = 999;
        qreal extendedPaddingHorizontal = 20, extendedPaddingVertical = 0;
        TextStyle extendedLabel;
    } fab;

    KestrinAdaptiveColors adaptive;

    // The app's own components, the same in both themes.
    struct Radius {
        qreal card = 24, field = 20, chip = 20, button = 20, full = 999, shimmer = 14;
        qreal banner = 16, sheet = 16, dialog = 16, snackBar = 12, floatingSnackBar = 8;
        qreal navigationIndicator = 16; // the rail's selected destination
    } radius;
    struct Spacing {
        qreal xs = 4, s = 8, m = 12, l = 16, xl = 24, xxl = 32;
    } spacing;
    // Type sizes of components that no role of the type scale fits.
    struct FontSize {
        qreal field = 15;    // text typed into a form field
        qreal subtitle = 15; // the line under a form's title
        qreal caption = 13;  // a short explanation under a title
        qreal small = 11;    // counts and notes beside a caption
        qreal code = 24;     // a code typed character by character
        qreal issuedCode = 28; // a code just issued, shown to be passed on
    } fontSize;
    // The splash screen: white on sage, with two translucent white circles.
    struct Splash {
        QColor background, foreground, tagline, haloLarge, haloSmall;
    } splash;
    // The strip above the shell while changes wait to be sent or while offline.
    struct SyncBanner {
        QColor pendingBackground, pendingForeground, offlineBackground, offlineForeground;
        TextStyle message, trailing; // their colour is the banner's foreground
    } syncBanner;
    // The navigation rail's texts; their colours come from the adaptive text colours.
    struct NavigationRail {
        TextStyle productName, label, selectedLabel, extendedLabel, extendedSelectedLabel;
    } navigationRail;
    // A person's round picture and its upload flow; `radius` is the circle's
    // radius where its owner gives none.
    struct Avatar {
        qreal radius = 20;
        QColor tint, fill, onTint, failureBackground, failureForeground;
    } avatar;
    // A list that has no entries.
    struct EmptyState {
        QColor circle;
    } emptyState;
    // The date and time pickers and the month calendar: the accent of a
    // selected day and the colour on it, today's tint, how faint a day that
    // cannot be picked is, the picker's day cell, the calendar's day markers
    // (dots of `markerSize` with `markerSpacing` on either side, their row
    // centred `markerBottomOffset` above a cell's bottom), and the texts of
    // the month title, the weekday row, the days and the time wheels.
    struct Pickers {
        QColor accent, onAccent;
        qreal todayOpacity = 0.18, disabledOpacity = 0.38;
        qreal dayCellSize = 40, markerSize = 5, markerSpacing = 1, markerBottomOffset = 4;
        TextStyle title, weekday, day, wheel;
    } pickers;
    // The shared fields, list and layout pieces: the red of destructive
    // entries, what stands on an accent fill (badges, floating buttons), the
    // green fill of one's own things (own messages, the buttons that start a
    // message or a notice) with the colour on it, and the type of section
    // labels, badges, stat figures and codes.
    struct Pieces {
        QColor destructive, onAccent;
        QColor accentFill, onAccentFill;
        // The green banners of the home and profile screens: a gradient from
        // `bannerTop` to `bannerBottom`, pale chips (`bannerChip` over it)
        // and the texts and icons on both.
        QColor bannerTop, bannerBottom, bannerChip, onBanner;
        // Text and icons on the error tint (a failure shown above a form):
        // the error colour, or its nearest shade that reads there.
        QColor onErrorTint;
        // A code just made, in green on the green tint of its panel (either
        // of the theme's two green tints): the primary colour, or its
        // nearest shade that reads there.
        QColor issuedCode;
        TextStyle sectionLabel, badge, statValue, statLabel;
        qreal codeLetterSpacing = 2;
    } pieces;
    // Overlays: the snack bar, bottom sheets, dialogs and the dim behind
    // them; `destructive` fills the confirm button of an action that deletes.
    struct Overlay {
        QColor snackBarBackground, snackBarForeground, scrim, sheetBackground, handle;
        QColor dialogBackground, destructive, onDestructive;
        // Text and icons over photos and the dim (a photo's badge, a photo shown large).
        QColor onScrim;
        qreal snackBarMaxWidth = 600, sheetMaxWidth = 640, dialogMaxWidth = 560;
        qreal handleWidth = 32, handleHeight = 4;
    } overlay;
    // The product's named accent colours, the same in both themes: the
    // colour a screen gives a kind of thing (a notice, an age group, a
    // capacity, a note box, a button at work).
    struct Accents {
        QColor sage, sageLight, sky, peach, yellow, rose, mint;
    } accents;

    // Everything above as nested maps (colours as colours, fonts as fonts),
    // the shape in which views read the theme.
    QVariantMap toVariantMap() const;

    // What text and its pills stand on: the page, cards (sheets and dialogs
    // too) and raised panels.
    QList<QColor> textGrounds() const;
};

// The same grounds read from a theme map (`toVariantMap`, mid-switch included).
QList<QColor> textGroundsOf(const QVariantMap &theme);

// Interpolates two theme maps of the same shape: colours and numbers move
// linearly, the adaptive colours by KestrinAdaptiveColors::lerp, every other
// value switches at the midpoint.
QVariantMap lerpThemeMaps(const QVariantMap &a, const QVariantMap &b, double t);

} // namespace kestrin
