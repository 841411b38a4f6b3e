/*
 * Holds the light and dark sets of adaptive colours and the operations that treat their fields
 * alike. One macro lists the fields, and blending, copying, mapping and naming each expand it with
 * their own X, so they stay in step with each other. The maps use the field names as keys, which
 * lets copyWith() read what toVariantMap() wrote.
 */
#include "kestrin_adaptive_colors.h"
#include "kestrin_theme_data.h"

#include <algorithm>

namespace kestrin {

QColor lerpColor(const QColor &a, const QColor &b, double t) {
    // The cast cuts towards zero: 0 to 255 at 0.5 gives 127. The clamp matters when `t` lies
    // outside 0 … 1.
    auto channel = [t](int x, int y) { return std::clamp(static_cast<int>(x + (y - x) * t), 0, 255); };
    const QRgb ra = a.rgba(), rb = b.rgba();
    return QColor(channel(qRed(ra), qRed(rb)), channel(qGreen(ra), qGreen(rb)), channel(qBlue(ra), qBlue(rb)),
                  channel(qAlpha(ra), qAlpha(rb)));
}

static QColor argbColor(QRgb v) { return QColor::fromRgba(v); }

const KestrinAdaptiveColors &KestrinAdaptiveColors::light() {
    // The values fill the fields in the order of their declaration, so reordering the struct would
    // give colours to the wrong names.
    static const KestrinAdaptiveColors set{
        argbColor(0xFF2D3A2E), argbColor(0xFF6B7C6D), argbColor(0xFF9EAB9F), argbColor(0xFFFAF8F4), argbColor(0xFFF1EDE4), argbColor(0xFFE8E3D8),
        argbColor(0xFFD4CFC8), argbColor(0xFFE8E4DE), argbColor(0xFFE8F5E8), argbColor(0xFFE8F5E8), argbColor(0xFFFFEBEB), argbColor(0xFFFFF3C4),
    };
    return set;
}

const KestrinAdaptiveColors &KestrinAdaptiveColors::dark() {
    static const KestrinAdaptiveColors set{
        argbColor(0xFFEDEDED), argbColor(0xFFB5B5B5), argbColor(0xFF7A7A7A), argbColor(0xFF1A1A1A), argbColor(0xFF2A2A2A), argbColor(0xFF333333),
        argbColor(0xFF3A3A3A), argbColor(0xFF2F2F2F), argbColor(0xFF2D4A2D), argbColor(0xFF1F2E1F), argbColor(0xFF2E1F1F), argbColor(0xFF2E2A14),
    };
    return set;
}

// Refers into `theme`, so the result lives only as long as the theme does.
const KestrinAdaptiveColors &KestrinAdaptiveColors::of(const KestrinThemeData &theme) {
    return theme.adaptive;
}

// A field added to the struct has to be added here too: lerp() starts from an empty set and would
// leave it an invalid colour.
#define KESTRIN_ADAPTIVE_FIELDS(X)                                                                               \
    X(textPrimary) X(textSecondary) X(textMuted) X(background) X(surface) X(surfaceVariant) X(outline)            \
        X(outlineVariant) X(successTint) X(primaryTint) X(errorTint) X(warningTint)

KestrinAdaptiveColors KestrinAdaptiveColors::lerp(const KestrinAdaptiveColors *other, double t) const {
    if (!other)
        return *this;
    KestrinAdaptiveColors out;
#define X(f) out.f = lerpColor(f, other->f, t);
    KESTRIN_ADAPTIVE_FIELDS(X)
#undef X
    return out;
}

// A key that is no field is ignored; a value that is no colour makes its field invalid.
KestrinAdaptiveColors KestrinAdaptiveColors::copyWith(const QVariantMap &changes) const {
    KestrinAdaptiveColors out = *this;
#define X(f)                                                                                                     \
    if (changes.contains(QStringLiteral(#f)))                                                                    \
        out.f = changes.value(QStringLiteral(#f)).value<QColor>();
    KESTRIN_ADAPTIVE_FIELDS(X)
#undef X
    return out;
}

QVariantMap KestrinAdaptiveColors::toVariantMap() const {
    QVariantMap m;
#define X(f) m.insert(QStringLiteral(#f), f);
    KESTRIN_ADAPTIVE_FIELDS(X)
#undef X
    return m;
}

QStringList KestrinAdaptiveColors::fieldNames() {
    QStringList names;
#define X(f) names << QStringLiteral(#f);
    KESTRIN_ADAPTIVE_FIELDS(X)
#undef X
    return names;
}

} // namespace kestrin
