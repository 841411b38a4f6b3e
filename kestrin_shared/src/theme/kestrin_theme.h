#pragma once

#include "kestrin_theme_data.h"
#include "kestrin_theme_groups.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantAnimation>
#include <QVariantMap>

#include <utility>

namespace kestrin {

// The two looks of the app and the theme in force.
//
// C++: KestrinTheme::light() and KestrinTheme::dark() build the theme values;
// KestrinTheme::instance() is the theme in force, which the root view switches
// with setDark (animated over 200 ms, every colour interpolated).
//
// QML (singleton `KestrinTheme` of Kestrin.Shared), all read-only, typed (see
// kestrin_theme_groups.h) and following the animation:
//   isDark, page, fontFamily, iconFontFamily, codeFontFamily, animationDuration
//   scheme.<role>            primary, onPrimary, surface, outlineVariant, ...
//   adaptive.<name>          the twelve KestrinAdaptiveColors
//   text.<role>              displayLarge ... labelSmall, each with
//                            font/color/size/weight/letterSpacing
//   icon.size/.color, divider.color/.thickness
//   appBar, card, input, chip, navigationBar, outlinedButton, elevatedButton,
//   filledButton, textButton, fab: their component values
//   radius.card/.field/.chip/.button/.full/.shimmer/.banner/.sheet/.dialog/
//          .snackBar/.floatingSnackBar/.navigationIndicator
//   spacing.xs ... xxl
//   fontSize.field/.subtitle/.caption/.small/.code: component type sizes
//   navigationRail: the rail's text styles
//   splash, syncBanner, avatar, emptyState: those views' colours (and the
//                            avatar's default radius)
//   pickers: the date and time pickers' and the month calendar's accent,
//                            day cells, markers and texts
//   pieces: the shared fields, list and layout pieces (destructive red,
//                            onAccent, section label, badge, stat and code type)
//   overlay                  snack bar, sheet and dialog colours and widths,
//                            the dim behind them, the destructive button
class KestrinTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark NOTIFY brightnessChanged)
    Q_PROPERTY(bool animating READ isAnimating NOTIFY changed)
    Q_PROPERTY(QColor page READ page NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeColorScheme *scheme READ scheme CONSTANT)
    Q_PROPERTY(kestrin::ThemeAdaptiveColors *adaptive READ adaptive CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextTheme *text READ text CONSTANT)
    Q_PROPERTY(kestrin::ThemeIcon *icon READ icon CONSTANT)
    Q_PROPERTY(kestrin::ThemeDivider *divider READ divider CONSTANT)
    Q_PROPERTY(kestrin::ThemeAppBar *appBar READ appBar CONSTANT)
    Q_PROPERTY(kestrin::ThemeCard *card READ card CONSTANT)
    Q_PROPERTY(kestrin::ThemeInput *input READ input CONSTANT)
    Q_PROPERTY(kestrin::ThemeChip *chip READ chip CONSTANT)
    Q_PROPERTY(kestrin::ThemeNavigationBar *navigationBar READ navigationBar CONSTANT)
    Q_PROPERTY(kestrin::ThemeButton *outlinedButton READ outlinedButton CONSTANT)
    Q_PROPERTY(kestrin::ThemeButton *elevatedButton READ elevatedButton CONSTANT)
    Q_PROPERTY(kestrin::ThemeButton *filledButton READ filledButton CONSTANT)
    Q_PROPERTY(kestrin::ThemeButton *textButton READ textButton CONSTANT)
    Q_PROPERTY(kestrin::ThemeFab *fab READ fab CONSTANT)
    Q_PROPERTY(kestrin::ThemeRadius *radius READ radius CONSTANT)
    Q_PROPERTY(kestrin::ThemeSpacing *spacing READ spacing CONSTANT)
    Q_PROPERTY(kestrin::ThemeFontSize *fontSize READ fontSize CONSTANT)
    Q_PROPERTY(kestrin::ThemeSplash *splash READ splash CONSTANT)
    Q_PROPERTY(kestrin::ThemeSyncBanner *syncBanner READ syncBanner CONSTANT)
    Q_PROPERTY(kestrin::ThemeNavigationRail *navigationRail READ navigationRail CONSTANT)
    Q_PROPERTY(kestrin::ThemeAvatar *avatar READ avatar CONSTANT)
    Q_PROPERTY(kestrin::ThemeEmptyState *emptyState READ emptyState CONSTANT)
    Q_PROPERTY(kestrin::ThemePickers *pickers READ pickers CONSTANT)
    Q_PROPERTY(kestrin::ThemePieces *pieces READ pieces CONSTANT)
    Q_PROPERTY(kestrin::ThemeOverlay *overlay READ overlay CONSTANT)
    Q_PROPERTY(kestrin::ThemeAccents *accents READ accents CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    Q_PROPERTY(QString codeFontFamily READ codeFontFamily CONSTANT)
    Q_PROPERTY(int animationDuration READ animationDuration CONSTANT)
    // What text stands on in the theme shown (see `readable`).
    Q_PROPERTY(QVariantList textGrounds READ textGrounds NOTIFY changed)

public:
    static constexpr int kAnimationMs = 200;

    // A newly built theme on every call.
    static KestrinThemeData light();
    static KestrinThemeData dark();

    // The theme in force (one per process).
    static KestrinTheme *instance();
    static KestrinTheme *create(QQmlEngine *, QJSEngine *);

    // Not default-constructible, so QML uses the instance above.
    explicit KestrinTheme(QObject *parent);

    bool isDark() const { return m_dark; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Switches the theme; animated from the colours shown now unless `animate` is false.
    void setDark(bool dark, bool animate = true);
    // The values shown now (mid-animation included).
    const QVariantMap &values() const { return m_values; }
    KestrinAdaptiveColors adaptiveColors() const;

    QColor page() const { return m_values.value(QStringLiteral("page")).value<QColor>(); }
    ThemeColorScheme *scheme() const { return m_scheme; }
    ThemeAdaptiveColors *adaptive() const { return m_adaptive; }
    ThemeTextTheme *text() const { return m_text; }
    ThemeIcon *icon() const { return m_icon; }
    ThemeDivider *divider() const { return m_divider; }
    ThemeAppBar *appBar() const { return m_appBar; }
    ThemeCard *card() const { return m_card; }
    ThemeInput *input() const { return m_input; }
    ThemeChip *chip() const { return m_chip; }
    ThemeNavigationBar *navigationBar() const { return m_navigationBar; }
    ThemeButton *outlinedButton() const { return m_outlinedButton; }
    ThemeButton *elevatedButton() const { return m_elevatedButton; }
    ThemeButton *filledButton() const { return m_filledButton; }
    ThemeButton *textButton() const { return m_textButton; }
    ThemeFab *fab() const { return m_fab; }
    ThemeRadius *radius() const { return m_radius; }
    ThemeSpacing *spacing() const { return m_spacing; }
    ThemeFontSize *fontSize() const { return m_fontSize; }
    ThemeSplash *splash() const { return m_splash; }
    ThemeSyncBanner *syncBanner() const { return m_syncBanner; }
    ThemeNavigationRail *navigationRail() const { return m_navigationRail; }
    ThemeAvatar *avatar() const { return m_avatar; }
    ThemeEmptyState *emptyState() const { return m_emptyState; }
    ThemePickers *pickers() const { return m_pickers; }
    ThemePieces *pieces() const { return m_pieces; }
    ThemeOverlay *overlay() const { return m_overlay; }
    ThemeAccents *accents() const { return m_accents; }
    QString fontFamily() const { return kKestrinFontFamily; }
    QString iconFontFamily() const { return kKestrinIconFontFamily; }
    QString codeFontFamily() const { return kKestrinCodeFontFamily; }
    int animationDuration() const { return kAnimationMs; }

    // A colour with its opacity set to `opacity` (for QML: "c at 0.85").
    Q_INVOKABLE QColor withOpacity(const QColor &color, qreal opacity) const;

    // Text that reads (see contrast.h). `readable`: `ink` on `fill`, a
    // translucent fill taken over each ground text stands on in the theme
    // shown (the page, cards, raised panels). `readableOver`: on `fill`
    // drawn over `under` (a tint on a coloured header). `onFill`: the text
    // colour on a solid or tinted fill, `preferred` when it reads, else a
    // shade of the fill.
    //
    // QML passes `KestrinTheme.textGrounds` as the last argument, so that
    // its binding follows a switch of the theme (a call alone does not).
    QVariantList textGrounds() const;
    Q_INVOKABLE QColor readable(const QColor &ink, const QColor &fill) const;
    Q_INVOKABLE QColor readable(const QColor &ink, const QColor &fill, const QVariantList &grounds) const;
    Q_INVOKABLE QColor readableOver(const QColor &ink, const QColor &fill, const QColor &under) const;
    Q_INVOKABLE QColor onFill(const QColor &preferred, const QColor &fill) const;
    Q_INVOKABLE QColor onFill(const QColor &preferred, const QColor &fill, const QVariantList &grounds) const;
    // The text colour on several opaque grounds at once (a gradient, its
    // pills): `preferred` when it reads on all, else a shade of the first.
    Q_INVOKABLE QColor onGrounds(const QColor &preferred, const QVariantList &grounds) const;

signals:
    // Anything shown changed (every frame of a switch).
    void changed();
    void brightnessChanged();

private:
    template <class Group>
    Group *group(const char *key);
    // Shows `values`: hands every group its part (each tells its own bindings).
    void show(const QVariantMap &values);

    bool m_dark = false;
    QVariantMap m_values;
    QVariantMap m_from;
    QVariantMap m_to;
    QVariantAnimation m_animation;
    QList<std::pair<QString, ThemeGroup *>> m_groups;
    ThemeColorScheme *m_scheme;
    ThemeAdaptiveColors *m_adaptive;
    ThemeTextTheme *m_text;
    ThemeIcon *m_icon;
    ThemeDivider *m_divider;
    ThemeAppBar *m_appBar;
    ThemeCard *m_card;
    ThemeInput *m_input;
    ThemeChip *m_chip;
    ThemeNavigationBar *m_navigationBar;
    ThemeButton *m_outlinedButton;
    ThemeButton *m_elevatedButton;
    ThemeButton *m_filledButton;
    ThemeButton *m_textButton;
    ThemeFab *m_fab;
    ThemeRadius *m_radius;
    ThemeSpacing *m_spacing;
    ThemeFontSize *m_fontSize;
    ThemeSplash *m_splash;
    ThemeSyncBanner *m_syncBanner;
    ThemeNavigationRail *m_navigationRail;
    ThemeAvatar *m_avatar;
    ThemeEmptyState *m_emptyState;
    ThemePickers *m_pickers;
    ThemePieces *m_pieces;
    ThemeOverlay *m_overlay;
    ThemeAccents *m_accents;
};

} // namespace kestrin
