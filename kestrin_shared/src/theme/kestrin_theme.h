#pragma once

#include "kestrin_theme_data.h"
#include "kestrin_theme_styles.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantAnimation>
#include <QVariantMap>

namespace kestrin {

// The two looks of the app and the theme in force.
//
// C++: KestrinTheme::light() and KestrinTheme::dark() build the theme values;
// KestrinTheme::instance() is the theme in force, which the root view switches
// with setDark (animated over 200 ms, every colour interpolated).
//
// QML (singleton `KestrinTheme` of Kestrin.Shared), all read-only and
// following the animation:
//   isDark, page, fontFamily, animationDuration
//   scheme.<role>            primary, onPrimary, surface, outlineVariant, ...
//   adaptive.<name>          the twelve KestrinAdaptiveColors
//   text.<role>.font/.color  displayLarge ... labelSmall
//   icon.size/.color, divider.color/.thickness
//   appBar, card, input, chip, navigationBar, outlinedButton, elevatedButton,
//   filledButton, textButton, fab: their component values
//   syncBanner, navigationRail: typed (KestrinSyncBannerStyle, KestrinNavigationRailStyle)
//   radius.card/.field/.chip/.button/.full/.shimmer, spacing.xs ... xxl
class KestrinTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark NOTIFY brightnessChanged)
    Q_PROPERTY(bool animating READ isAnimating NOTIFY changed)
    Q_PROPERTY(QColor page READ page NOTIFY changed)
    Q_PROPERTY(QVariantMap scheme READ scheme NOTIFY changed)
    Q_PROPERTY(QVariantMap adaptive READ adaptive NOTIFY changed)
    Q_PROPERTY(QVariantMap text READ text NOTIFY changed)
    Q_PROPERTY(QVariantMap icon READ icon NOTIFY changed)
    Q_PROPERTY(QVariantMap divider READ divider NOTIFY changed)
    Q_PROPERTY(QVariantMap appBar READ appBar NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(QVariantMap input READ input NOTIFY changed)
    Q_PROPERTY(QVariantMap chip READ chip NOTIFY changed)
    Q_PROPERTY(QVariantMap navigationBar READ navigationBar NOTIFY changed)
    Q_PROPERTY(QVariantMap outlinedButton READ outlinedButton NOTIFY changed)
    Q_PROPERTY(QVariantMap elevatedButton READ elevatedButton NOTIFY changed)
    Q_PROPERTY(QVariantMap filledButton READ filledButton NOTIFY changed)
    Q_PROPERTY(QVariantMap textButton READ textButton NOTIFY changed)
    Q_PROPERTY(QVariantMap fab READ fab NOTIFY changed)
    Q_PROPERTY(kestrin::KestrinSyncBannerStyle syncBanner READ syncBanner NOTIFY changed)
    Q_PROPERTY(kestrin::KestrinNavigationRailStyle navigationRail READ navigationRail NOTIFY changed)
    Q_PROPERTY(QVariantMap radius READ radius CONSTANT)
    Q_PROPERTY(QVariantMap spacing READ spacing CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(int animationDuration READ animationDuration CONSTANT)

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
    QVariantMap scheme() const { return group("scheme"); }
    QVariantMap adaptive() const { return group("adaptive"); }
    QVariantMap text() const { return group("text"); }
    QVariantMap icon() const { return group("icon"); }
    QVariantMap divider() const { return group("divider"); }
    QVariantMap appBar() const { return group("appBar"); }
    QVariantMap card() const { return group("card"); }
    QVariantMap input() const { return group("input"); }
    QVariantMap chip() const { return group("chip"); }
    QVariantMap navigationBar() const { return group("navigationBar"); }
    QVariantMap outlinedButton() const { return group("outlinedButton"); }
    QVariantMap elevatedButton() const { return group("elevatedButton"); }
    QVariantMap filledButton() const { return group("filledButton"); }
    QVariantMap textButton() const { return group("textButton"); }
    QVariantMap fab() const { return group("fab"); }
    KestrinSyncBannerStyle syncBanner() const { return KestrinSyncBannerStyle::fromMap(group("syncBanner")); }
    KestrinNavigationRailStyle navigationRail() const {
        return KestrinNavigationRailStyle::fromMap(group("navigationRail"));
    }
    QVariantMap radius() const;
    QVariantMap spacing() const;
    QString fontFamily() const { return kKestrinFontFamily; }
    int animationDuration() const { return kAnimationMs; }

    // A colour with its opacity set to `opacity` (for QML: "c at 0.85").
    Q_INVOKABLE QColor withOpacity(const QColor &color, qreal opacity) const;

signals:
    void changed();
    void brightnessChanged();

private:
    QVariantMap group(const char *name) const { return m_values.value(QLatin1String(name)).toMap(); }

    bool m_dark = false;
    QVariantMap m_values;
    QVariantMap m_from;
    QVariantMap m_to;
    QVariantAnimation m_animation;
};

} // namespace kestrin
