#pragma once

#include <QColor>
#include <QVariantMap>

namespace kestrin {

struct KestrinThemeData;

// The linear interpolation of two colours, channel by channel (alpha
// included), at `t` (0 gives `a`, 1 gives `b`).
QColor lerpColor(const QColor &a, const QColor &b, double t);

// Twelve named colours that every theme carries, so that a screen asks the
// theme in force for "muted text" or "red tint" instead of naming a colour.
struct KestrinAdaptiveColors {
    QColor textPrimary;
    QColor textSecondary;
    QColor textMuted;
    QColor background;
    QColor surface;
    QColor surfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor successTint;
    QColor primaryTint;
    QColor errorTint;
    QColor warningTint;

    static const KestrinAdaptiveColors &light();
    static const KestrinAdaptiveColors &dark();

    // The set carried by `theme`.
    static const KestrinAdaptiveColors &of(const KestrinThemeData &theme);

    // Each colour interpolated towards `other` at `t`; without another set,
    // this set unchanged.
    KestrinAdaptiveColors lerp(const KestrinAdaptiveColors *other, double t) const;

    // A copy with the given colours replaced (keys as the field names).
    KestrinAdaptiveColors copyWith(const QVariantMap &changes) const;

    QVariantMap toVariantMap() const;
    static QStringList fieldNames();

    bool operator==(const KestrinAdaptiveColors &) const = default;
};

} // namespace kestrin
