/*
 * Holds theme styles as copyable gadget values, whose fields QML reads as properties. Each struct
 * is filled in one go by its fromMap and carries no link back to the map. The properties are
 * CONSTANT and have no change signal, so a new theme reaches bindings only when whatever exposes
 * the whole struct announces a new one.
 */
#pragma once

// Typed groups of the theme in force, for views that QML tooling can check:
// KestrinTheme.syncBanner.<colour or font>, KestrinTheme.navigationRail.<font>.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

namespace kestrin {

struct KestrinSyncBannerStyle {
    // Q_GADGET ends in a private section, so the `public:` below is needed even in a struct.
    Q_GADGET
    QML_VALUE_TYPE(kestrinSyncBannerStyle)
    Q_PROPERTY(QColor pendingBackground MEMBER pendingBackground CONSTANT)
    Q_PROPERTY(QColor pendingForeground MEMBER pendingForeground CONSTANT)
    Q_PROPERTY(QColor offlineBackground MEMBER offlineBackground CONSTANT)
    Q_PROPERTY(QColor offlineForeground MEMBER offlineForeground CONSTANT)
    Q_PROPERTY(QFont messageFont MEMBER messageFont CONSTANT)
    Q_PROPERTY(QFont trailingFont MEMBER trailingFont CONSTANT)

public:
    // MEMBER ties each property to a field by name, so renaming one means changing its Q_PROPERTY
    // line too.
    QColor pendingBackground, pendingForeground, offlineBackground, offlineForeground;
    QFont messageFont, trailingFont;

    // From the theme's "syncBanner" group.
    static KestrinSyncBannerStyle fromMap(const QVariantMap &group);
};

struct KestrinNavigationRailStyle {
    Q_GADGET
    QML_VALUE_TYPE(kestrinNavigationRailStyle)
    Q_PROPERTY(QFont productNameFont MEMBER productNameFont CONSTANT)
    Q_PROPERTY(QFont labelFont MEMBER labelFont CONSTANT)
    Q_PROPERTY(QFont selectedLabelFont MEMBER selectedLabelFont CONSTANT)
    Q_PROPERTY(QFont extendedLabelFont MEMBER extendedLabelFont CONSTANT)
    Q_PROPERTY(QFont extendedSelectedLabelFont MEMBER extendedSelectedLabelFont CONSTANT)

public:
    // Every field starts as a default QFont until fromMap assigns it.
    QFont productNameFont, labelFont, selectedLabelFont, extendedLabelFont, extendedSelectedLabelFont;

    // From the theme's "navigationRail" group.
    static KestrinNavigationRailStyle fromMap(const QVariantMap &group);
};

} // namespace kestrin
