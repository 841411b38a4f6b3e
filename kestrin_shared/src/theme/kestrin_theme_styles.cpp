/*
 * Unpacks a theme group, a nested QVariantMap, into the plain style structs handed to QML. Colours
 * sit directly under their key, while fonts lie one level deeper, inside a text style's own map.
 */
#include "kestrin_theme_styles.h"

namespace kestrin {

// Follows group, style, "font". A missing step yields an empty map or variant, so the result is
// then a default QFont and no error is raised.
static QFont fontOf(const QVariantMap &group, const char *style) {
    return group.value(QLatin1String(style)).toMap().value(QStringLiteral("font")).value<QFont>();
}

KestrinSyncBannerStyle KestrinSyncBannerStyle::fromMap(const QVariantMap &group) {
    KestrinSyncBannerStyle s;
    // A missing key gives an invalid QColor, not a fallback colour.
    s.pendingBackground = group.value(QStringLiteral("pendingBackground")).value<QColor>();
    s.pendingForeground = group.value(QStringLiteral("pendingForeground")).value<QColor>();
    s.offlineBackground = group.value(QStringLiteral("offlineBackground")).value<QColor>();
    s.offlineForeground = group.value(QStringLiteral("offlineForeground")).value<QColor>();
    s.messageFont = fontOf(group, "message");
    s.trailingFont = fontOf(group, "trailing");
    return s;
}

KestrinNavigationRailStyle KestrinNavigationRailStyle::fromMap(const QVariantMap &group) {
    KestrinNavigationRailStyle s;
    s.productNameFont = fontOf(group, "productName");
    s.labelFont = fontOf(group, "label");
    s.selectedLabelFont = fontOf(group, "selectedLabel");
    s.extendedLabelFont = fontOf(group, "extendedLabel");
    s.extendedSelectedLabelFont = fontOf(group, "extendedSelectedLabel");
    return s;
}

} // namespace kestrin
