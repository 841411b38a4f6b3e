/*
 * Flattens a typed theme into nested QVariantMaps keyed by the names QML reads, and blends two
 * such maps into the one shown partway through a switch. Text styles become fonts on the way: the
 * requested weight is first matched to one the font database offers, from a list worked out once
 * and kept for the whole process. Blending walks both maps by key and recurses into nested ones,
 * so the key names and the stored value types decide how an entry moves. The colours that text
 * stands on can be read from the typed theme or from a map, a half-blended one included.
 */
#include "kestrin_theme_data.h"

#include "support/emoji_font.h"

#include <QFontDatabase>

namespace kestrin {

// Scores each candidate by its distance from the wanted weight, with a small penalty for the less
// favoured side. With {300, 400, 500, 700}, a wanted 600 scores 201 for 500 and 200 for 700, so
// 700 wins. With {400, 600}, a wanted 500 scores 200 for 400 and 201 for 600, so 400 wins.
int nearestAvailableWeight(int weight, const QList<int> &available) {
    // An empty list says nothing about the font, so the wanted weight passes through unchanged.
    // This return also guarantees that first() below has an element to read.
    if (available.isEmpty() || available.contains(weight))
        return weight;
    // Heavier first above 500, lighter first otherwise; the nearest wins.
    int best = available.first();
    // Larger than any real score, so the first candidate is always taken and later ones have to
    // beat it.
    int bestDistance = INT_MAX;
    for (int w : available) {
        // Doubling makes every distance even and leaves room for the odd penalty below. The extra
        // 1 can then only settle a tie between a lighter and a heavier weight; it can never
        // outrank a weight that is truly nearer.
        int d = std::abs(w - weight) * 2;
        const bool preferred = weight > 500 ? w > weight : w < weight;
        if (!preferred)
            d += 1;
        // Two different weights can't reach the same score: on one side their distances differ,
        // and across sides one score is even and the other odd. The order of the list therefore
        // doesn't affect the result.
        if (d < bestDistance) {
            bestDistance = d;
            best = w;
        }
    }
    return best;
}

// The list is built on the first call and reused after that, so the app's fonts have to be
// registered before any text style is turned into a font. A family added later isn't noticed. The
// result is in ascending order, has no duplicates and is never empty.
QList<int> availableFontWeights() {
    static QList<int> weights = [] {
        QList<int> out;
        for (const QString &style : QFontDatabase::styles(kKestrinFontFamily)) {
            const int w = QFontDatabase::weight(kKestrinFontFamily, style);
            // QFontDatabase::weight gives -1 for a family and style it doesn't know, which the
            // test on zero drops. Upright and italic styles often share a weight, hence the check
            // for one already listed.
            if (w > 0 && !out.contains(w))
                out << w;
        }
        // Light, Medium and the others come as families of their own.
        const QStringList families = QFontDatabase::families();
        // The family name has to match exactly, and a weight already found among the styles above
        // isn't entered twice.
        auto add = [&](const QString &family, int w) {
            if (families.contains(family) && !out.contains(w))
                out << w;
        };
        // These families only serve as evidence that a weight is installed. TextStyle::font()
        // still asks for the base family and sets the weight on it, rather than naming one of
        // these.
        add(kKestrinFontFamily + QStringLiteral(" Light"), 300);
        add(kKestrinFontFamily + QStringLiteral(" Medium"), 500);
        add(kKestrinFontFamily + QStringLiteral(" SemiBold"), 600);
        // With nothing found, this assumed set still steers the matching, so a wanted 600 becomes
        // 700. An empty list would instead let every wanted weight through as it is.
        if (out.isEmpty())
            out = {300, 400, 500, 700};
        std::sort(out.begin(), out.end());
        return out;
    }();
    return weights;
}

// The size is in pixels and is rounded to a whole number, so 14.5 gives a 15 pixel font. It has to
// round to at least 1, because QFont rejects a pixel size of zero or less.
QFont TextStyle::font() const {
    QFont f(kKestrinFontFamily);
    f.setPixelSize(qRound(size));
    // Asking for a weight that is known to exist keeps the choice between neighbours here, instead
    // of leaving it to the font matching of each platform.
    f.setWeight(static_cast<QFont::Weight>(nearestAvailableWeight(weight, availableFontWeights())));
    // An unset spacing leaves the font's own default alone. A set one is an absolute distance in
    // pixels, not a percentage, and may be zero.
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    return withFallbackFonts(f);
}

// The weight entry holds the requested value, while the font entry carries the one matched to the
// installed fonts, so the two can differ. Likewise, the size entry isn't rounded but the font's
// size is. An unset letter spacing is written as 0 so that a reader always gets a number.
QVariantMap TextStyle::toVariantMap() const {
    return {
        {QStringLiteral("font"), font()},
        {QStringLiteral("color"), color},
        {QStringLiteral("size"), size},
        {QStringLiteral("weight"), weight},
        {QStringLiteral("letterSpacing"), letterSpacing.value_or(0)},
    };
}

// Every role is written on every call, the optional shadow included, so two schemes always yield
// the same keys. Blending them then pairs each colour with its counterpart and never falls into
// the case of a key that only one side has.
QVariantMap ColorSchemeData::toVariantMap() const {
    QVariantMap m{
        {QStringLiteral("primary"), primary},
        {QStringLiteral("onPrimary"), onPrimary},
        {QStringLiteral("primaryContainer"), primaryContainer},
        {QStringLiteral("onPrimaryContainer"), onPrimaryContainer},
        {QStringLiteral("secondary"), secondary},
        {QStringLiteral("onSecondary"), onSecondary},
        {QStringLiteral("tertiary"), tertiary},
        {QStringLiteral("onTertiary"), onTertiary},
        {QStringLiteral("error"), error},
        {QStringLiteral("onError"), onError},
        {QStringLiteral("background"), background},
        {QStringLiteral("onBackground"), onBackground},
        {QStringLiteral("surface"), surface},
        {QStringLiteral("onSurface"), onSurface},
        {QStringLiteral("surfaceContainerLow"), surfaceContainerLow},
        {QStringLiteral("surfaceContainerHighest"), surfaceContainerHighest},
        {QStringLiteral("onSurfaceVariant"), onSurfaceVariant},
        {QStringLiteral("outline"), outline},
        {QStringLiteral("outlineVariant"), outlineVariant},
        {QStringLiteral("scrim"), scrim},
    };
    // Where the theme sets no shadow colour, the toolkit's black.
    m.insert(QStringLiteral("shadow"), shadow.value_or(QColor(Qt::black)));
    return m;
}

// An unset value becomes an invalid QVariant under its key, so a reader can tell "not set" from a
// real colour. When only one of the two themes sets it, there is nothing to mix, and lerpValue
// switches from one to the other at the halfway point.
static QVariant opt(const std::optional<QColor> &c) { return c ? QVariant(*c) : QVariant(); }
// A set zero stays a valid 0 here and is not confused with an unset measure.
static QVariant opt(const std::optional<qreal> &v) { return v ? QVariant(*v) : QVariant(); }

// Apart from the text roles, which come from the `text` container, the keys are fixed, so light
// and dark line up when they are blended. Some names are also read elsewhere in this code:
// textGroundsOf looks up page, card.color and adaptive.surface, and lerpThemeMaps treats
// "adaptive" specially. Renaming one of these only here raises no error; the lookup just comes
// back empty.
QVariantMap KestrinThemeData::toVariantMap() const {
    QVariantMap textMap;
    for (auto it = text.cbegin(); it != text.cend(); ++it)
        textMap.insert(it.key(), it->toVariantMap());
    // One builder for all four buttons keeps their keys identical. Parts a button may leave unset
    // go through opt, while the border width, radius and label always have a value.
    auto button = [](const Button &b) {
        return QVariantMap{
            {QStringLiteral("background"), opt(b.background)},
            {QStringLiteral("foreground"), opt(b.foreground)},
            {QStringLiteral("sideColor"), opt(b.sideColor)},
            {QStringLiteral("sideWidth"), b.sideWidth},
            {QStringLiteral("paddingHorizontal"), opt(b.paddingHorizontal)},
            {QStringLiteral("paddingVertical"), opt(b.paddingVertical)},
            {QStringLiteral("minimumWidth"), opt(b.minimumWidth)},
            {QStringLiteral("minimumHeight"), opt(b.minimumHeight)},
            {QStringLiteral("radius"), b.radius},
            {QStringLiteral("label"), b.label.toVariantMap()},
        };
    };
    return {
        {QStringLiteral("isDark"), dark},
        {QStringLiteral("scheme"), scheme.toVariantMap()},
        {QStringLiteral("page"), scaffoldBackground},
        {QStringLiteral("icon"), QVariantMap{{QStringLiteral("size"), iconSize}, {QStringLiteral("color"), iconColor}}},
        {QStringLiteral("divider"),
         QVariantMap{{QStringLiteral("color"), dividerColor}, {QStringLiteral("thickness"), dividerThickness}}},
        {QStringLiteral("text"), textMap},
        {QStringLiteral("appBar"),
         QVariantMap{
             {QStringLiteral("background"), appBar.background},
             {QStringLiteral("foreground"), appBar.foreground},
             {QStringLiteral("elevation"), appBar.elevation},
             {QStringLiteral("scrolledUnderElevation"), appBar.scrolledUnderElevation},
             {QStringLiteral("shadowColor"), appBar.shadowColor},
             {QStringLiteral("iconSize"), appBar.iconSize},
             {QStringLiteral("iconColor"), appBar.iconColor},
             {QStringLiteral("centerTitle"), appBar.centerTitle},
             {QStringLiteral("titleStyle"), appBar.titleStyle.toVariantMap()},
         }},
        {QStringLiteral("card"),
         QVariantMap{
             {QStringLiteral("color"), card.color},
             {QStringLiteral("elevation"), card.elevation},
             {QStringLiteral("margin"), card.margin},
             {QStringLiteral("radius"), card.radius},
         }},
        {QStringLiteral("input"),
         QVariantMap{
             {QStringLiteral("fill"), input.fill},
             {QStringLiteral("paddingHorizontal"), input.paddingHorizontal},
             {QStringLiteral("paddingVertical"), input.paddingVertical},
             {QStringLiteral("radius"), input.radius},
             {QStringLiteral("focusedBorderColor"), input.focusedBorderColor},
             {QStringLiteral("focusedBorderWidth"), input.focusedBorderWidth},
             {QStringLiteral("errorBorderColor"), input.errorBorderColor},
             {QStringLiteral("errorBorderWidth"), input.errorBorderWidth},
             {QStringLiteral("focusedErrorBorderWidth"), input.focusedErrorBorderWidth},
             {QStringLiteral("labelStyle"), input.labelStyle.toVariantMap()},
             {QStringLiteral("hintStyle"), input.hintStyle.toVariantMap()},
         }},
        {QStringLiteral("chip"),
         QVariantMap{
             {QStringLiteral("background"), chip.background},
             {QStringLiteral("selected"), chip.selected},
             {QStringLiteral("paddingHorizontal"), chip.paddingHorizontal},
             {QStringLiteral("paddingVertical"), chip.paddingVertical},
             {QStringLiteral("radius"), chip.radius},
             {QStringLiteral("label"), chip.label.toVariantMap()},
             {QStringLiteral("secondaryLabel"), chip.secondaryLabel.toVariantMap()},
             {QStringLiteral("accent"), chip.accent},
             {QStringLiteral("onAccent"), chip.onAccent},
             {QStringLiteral("tintOpacity"), chip.tintOpacity},
             {QStringLiteral("borderWidth"), chip.borderWidth},
             {QStringLiteral("selectedBorderWidth"), chip.selectedBorderWidth},
             {QStringLiteral("height"), chip.height},
             {QStringLiteral("changeDuration"), chip.changeDuration},
         }},
        {QStringLiteral("navigationBar"),
         QVariantMap{
             {QStringLiteral("background"), navigationBar.background},
             {QStringLiteral("indicator"), navigationBar.indicator},
             {QStringLiteral("selectedIcon"), navigationBar.selectedIcon},
             {QStringLiteral("icon"), navigationBar.icon},
             {QStringLiteral("selectedLabel"), navigationBar.selectedLabel.toVariantMap()},
             {QStringLiteral("label"), navigationBar.label.toVariantMap()},
         }},
        {QStringLiteral("outlinedButton"), button(outlinedButton)},
        {QStringLiteral("elevatedButton"), button(elevatedButton)},
        {QStringLiteral("filledButton"), button(filledButton)},
        {QStringLiteral("textButton"), button(textButton)},
        {QStringLiteral("fab"),
         QVariantMap{
             {QStringLiteral("background"), fab.background},
             {QStringLiteral("foreground"), fab.foreground},
             {QStringLiteral("elevation"), fab.elevation},
             {QStringLiteral("highlightElevation"), fab.highlightElevation},
             {QStringLiteral("radius"), fab.radius},
             {QStringLiteral("extendedPaddingHorizontal"), fab.extendedPaddingHorizontal},
             {QStringLiteral("extendedPaddingVertical"), fab.extendedPaddingVertical},
             {QStringLiteral("extendedLabel"), fab.extendedLabel.toVariantMap()},
         }},
        {QStringLiteral("adaptive"), adaptive.toVariantMap()},
        {QStringLiteral("radius"),
         QVariantMap{
             {QStringLiteral("card"), radius.card},
             {QStringLiteral("field"), radius.field},
             {QStringLiteral("chip"), radius.chip},
             {QStringLiteral("button"), radius.button},
             {QStringLiteral("full"), radius.full},
             {QStringLiteral("shimmer"), radius.shimmer},
             {QStringLiteral("banner"), radius.banner},
             {QStringLiteral("sheet"), radius.sheet},
             {QStringLiteral("dialog"), radius.dialog},
             {QStringLiteral("snackBar"), radius.snackBar},
             {QStringLiteral("floatingSnackBar"), radius.floatingSnackBar},
             {QStringLiteral("navigationIndicator"), radius.navigationIndicator},
         }},
        {QStringLiteral("spacing"),
         QVariantMap{
             {QStringLiteral("xs"), spacing.xs},
             {QStringLiteral("s"), spacing.s},
             {QStringLiteral("m"), spacing.m},
             {QStringLiteral("l"), spacing.l},
             {QStringLiteral("xl"), spacing.xl},
             {QStringLiteral("xxl"), spacing.xxl},
         }},
        {QStringLiteral("fontSize"),
         QVariantMap{
             {QStringLiteral("field"), fontSize.field},
             {QStringLiteral("subtitle"), fontSize.subtitle},
             {QStringLiteral("caption"), fontSize.caption},
             {QStringLiteral("small"), fontSize.small},
             {QStringLiteral("code"), fontSize.code},
             {QStringLiteral("issuedCode"), fontSize.issuedCode},
         }},
        {QStringLiteral("splash"),
         QVariantMap{
             {QStringLiteral("background"), splash.background},
             {QStringLiteral("foreground"), splash.foreground},
             {QStringLiteral("tagline"), splash.tagline},
             {QStringLiteral("haloLarge"), splash.haloLarge},
             {QStringLiteral("haloSmall"), splash.haloSmall},
         }},
        {QStringLiteral("syncBanner"),
         QVariantMap{
             {QStringLiteral("pendingBackground"), syncBanner.pendingBackground},
             {QStringLiteral("pendingForeground"), syncBanner.pendingForeground},
             {QStringLiteral("offlineBackground"), syncBanner.offlineBackground},
             {QStringLiteral("offlineForeground"), syncBanner.offlineForeground},
             {QStringLiteral("message"), syncBanner.message.toVariantMap()},
             {QStringLiteral("trailing"), syncBanner.trailing.toVariantMap()},
         }},
        {QStringLiteral("navigationRail"),
         QVariantMap{
             {QStringLiteral("productName"), navigationRail.productName.toVariantMap()},
             {QStringLiteral("label"), navigationRail.label.toVariantMap()},
             {QStringLiteral("selectedLabel"), navigationRail.selectedLabel.toVariantMap()},
             {QStringLiteral("extendedLabel"), navigationRail.extendedLabel.toVariantMap()},
             {QStringLiteral("extendedSelectedLabel"), navigationRail.extendedSelectedLabel.toVariantMap()},
         }},
        {QStringLiteral("avatar"),
         QVariantMap{
             {QStringLiteral("radius"), avatar.radius},
             {QStringLiteral("tint"), avatar.tint},
             {QStringLiteral("fill"), avatar.fill},
             {QStringLiteral("onTint"), avatar.onTint},
             {QStringLiteral("failureBackground"), avatar.failureBackground},
             {QStringLiteral("failureForeground"), avatar.failureForeground},
         }},
        {QStringLiteral("emptyState"), QVariantMap{{QStringLiteral("circle"), emptyState.circle}}},
        {QStringLiteral("pickers"),
         QVariantMap{
             {QStringLiteral("accent"), pickers.accent},
             {QStringLiteral("onAccent"), pickers.onAccent},
             {QStringLiteral("todayOpacity"), pickers.todayOpacity},
             {QStringLiteral("disabledOpacity"), pickers.disabledOpacity},
             {QStringLiteral("dayCellSize"), pickers.dayCellSize},
             {QStringLiteral("markerSize"), pickers.markerSize},
             {QStringLiteral("markerSpacing"), pickers.markerSpacing},
             {QStringLiteral("markerBottomOffset"), pickers.markerBottomOffset},
             {QStringLiteral("title"), pickers.title.toVariantMap()},
             {QStringLiteral("weekday"), pickers.weekday.toVariantMap()},
             {QStringLiteral("day"), pickers.day.toVariantMap()},
             {QStringLiteral("wheel"), pickers.wheel.toVariantMap()},
         }},
        {QStringLiteral("pieces"),
         QVariantMap{
             {QStringLiteral("destructive"), pieces.destructive},
             {QStringLiteral("onAccent"), pieces.onAccent},
             {QStringLiteral("accentFill"), pieces.accentFill},
             {QStringLiteral("onAccentFill"), pieces.onAccentFill},
             {QStringLiteral("bannerTop"), pieces.bannerTop},
             {QStringLiteral("bannerBottom"), pieces.bannerBottom},
             {QStringLiteral("bannerChip"), pieces.bannerChip},
             {QStringLiteral("onBanner"), pieces.onBanner},
             {QStringLiteral("onErrorTint"), pieces.onErrorTint},
             {QStringLiteral("issuedCode"), pieces.issuedCode},
             {QStringLiteral("sectionLabel"), pieces.sectionLabel.toVariantMap()},
             {QStringLiteral("badge"), pieces.badge.toVariantMap()},
             {QStringLiteral("statValue"), pieces.statValue.toVariantMap()},
             {QStringLiteral("statLabel"), pieces.statLabel.toVariantMap()},
             {QStringLiteral("codeLetterSpacing"), pieces.codeLetterSpacing},
         }},
        {QStringLiteral("overlay"),
         QVariantMap{
             {QStringLiteral("snackBarBackground"), overlay.snackBarBackground},
             {QStringLiteral("snackBarForeground"), overlay.snackBarForeground},
             {QStringLiteral("scrim"), overlay.scrim},
             {QStringLiteral("sheetBackground"), overlay.sheetBackground},
             {QStringLiteral("handle"), overlay.handle},
             {QStringLiteral("dialogBackground"), overlay.dialogBackground},
             {QStringLiteral("destructive"), overlay.destructive},
             {QStringLiteral("onDestructive"), overlay.onDestructive},
             {QStringLiteral("onScrim"), overlay.onScrim},
             {QStringLiteral("snackBarMaxWidth"), overlay.snackBarMaxWidth},
             {QStringLiteral("sheetMaxWidth"), overlay.sheetMaxWidth},
             {QStringLiteral("dialogMaxWidth"), overlay.dialogMaxWidth},
             {QStringLiteral("handleWidth"), overlay.handleWidth},
             {QStringLiteral("handleHeight"), overlay.handleHeight},
         }},
        {QStringLiteral("accents"),
         QVariantMap{
             {QStringLiteral("sage"), accents.sage},
             {QStringLiteral("sageLight"), accents.sageLight},
             {QStringLiteral("sky"), accents.sky},
             {QStringLiteral("peach"), accents.peach},
             {QStringLiteral("yellow"), accents.yellow},
             {QStringLiteral("rose"), accents.rose},
             {QStringLiteral("mint"), accents.mint},
         }},
    };
}

static QVariant lerpValue(const QVariant &a, const QVariant &b, double t) {
    if (a == b) // kept exactly, so views of what both themes share are not told of a change
        return a;
    if (a.typeId() == QMetaType::QColor && b.typeId() == QMetaType::QColor)
        return lerpColor(a.value<QColor>(), b.value<QColor>(), t);
    // Nested groups are blended entry by entry, which takes the same rules down to the colours
    // inside a button's label style, for instance.
    if (a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap)
        return lerpThemeMaps(a.toMap(), b.toMap(), t);
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
        return a.toDouble() + (b.toDouble() - a.toDouble()) * t;
    // Whatever can't be mixed switches at the middle, with exactly 0.5 already giving the target.
    // This covers fonts, booleans, integers and pairs of different types, such as an unset value
    // against a colour. A text style's colour therefore fades while its font changes in one step.
    return t < 0.5 ? a : b;
}

// Goes back from the map form to the typed colours by laying the entries over a
// default-constructed value, because the blending of these colours is a method of the type.
static KestrinAdaptiveColors adaptiveFromMap(const QVariantMap &m) {
    return KestrinAdaptiveColors{}.copyWith(m);
}

// Lists the same three colours, in the same order, as textGroundsOf reads from a map. A ground
// added to one has to be added to the other, or the two will judge text against different
// backgrounds. Unlike the map version, this one doesn't filter out invalid colours.
QList<QColor> KestrinThemeData::textGrounds() const { return {scaffoldBackground, card.color, adaptive.surface}; }

// Works on any map of the shape toVariantMap produces, including one in mid-blend, so the grounds
// can follow what is on screen. The result holds up to three colours, and since absent ones are
// skipped, a position in the list doesn't identify a particular ground.
QList<QColor> textGroundsOf(const QVariantMap &theme) {
    QList<QColor> grounds;
    const auto add = [&grounds](const QVariant &v) {
        // A key or group that isn't there yields an invalid QVariant, then an empty map, and in
        // the end an invalid colour. Such an entry is left out here instead of being passed on as
        // a background.
        if (const QColor c = v.value<QColor>(); c.isValid())
            grounds.append(c);
    };
    add(theme.value(QStringLiteral("page")));
    add(theme.value(QStringLiteral("card")).toMap().value(QStringLiteral("color")));
    add(theme.value(QStringLiteral("adaptive")).toMap().value(QStringLiteral("surface")));
    return grounds;
}

// The result has every key found in either map. The first pass covers all of `a`, and the second
// adds what only `b` has. It calls itself through lerpValue for nested maps, so these rules hold
// at every depth.
QVariantMap lerpThemeMaps(const QVariantMap &a, const QVariantMap &b, double t) {
    QVariantMap out;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!b.contains(it.key())) {
            // An entry that only `a` has keeps its value up to the halfway point and then turns
            // into an invalid QVariant. The key itself stays: at t = 0.3 the old value is there,
            // at 0.6 the key is present but empty.
            out.insert(it.key(), t < 0.5 ? it.value() : QVariant());
            continue;
        }
        // This has to come before the general case, which would otherwise blend the group as an
        // ordinary nested map and bypass the lerp that KestrinAdaptiveColors defines for itself.
        // It also means the group is rebuilt even when both sides are equal.
        if (it.key() == QLatin1String("adaptive")) {
            const KestrinAdaptiveColors from = adaptiveFromMap(it->toMap());
            const KestrinAdaptiveColors to = adaptiveFromMap(b.value(it.key()).toMap());
            out.insert(it.key(), from.lerp(&to, t).toVariantMap());
            continue;
        }
        out.insert(it.key(), lerpValue(it.value(), b.value(it.key()), t));
    }
    // Mirrors the rule for keys found only in `a`: the entry is empty before the halfway point and
    // has its value from 0.5 on. Shared keys are skipped, so the blended values from the first
    // pass aren't overwritten.
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            out.insert(it.key(), t < 0.5 ? QVariant() : it.value());
    return out;
}

} // namespace kestrin
