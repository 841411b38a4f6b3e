/*
 * Gives QML typed, read-only access to the theme's nested maps, with a ThemeGroup subclass for
 * each kind of section. The subclasses hold no values of their own: a getter looks its key up in
 * the map kept by the base, so a role works only where the property, the getter and the key in the
 * map agree. setValues on an outer group brings new values in and reaches its text styles too, and
 * changed() then makes QML call the getters again. The style objects are made in the constructors
 * and stay the same for the group's life, so their properties are CONSTANT.
 */
#pragma once

// The theme's groups as QML reads them: `KestrinTheme.scheme.primary`,
// `KestrinTheme.text.bodyMedium.font`, `KestrinTheme.radius.card`. One object
// a group, one typed property a role, so that a misspelt role is an error of
// the tools instead of an `undefined` at run time. Every group shows the
// theme in force, mid-animation included, and tells its bindings of every
// change.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <utility>

namespace kestrin {

// What every group shares: its part of the theme's values (the shape of
// KestrinThemeData::toVariantMap) and the signal its roles notify with.
class ThemeGroup : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QObject::QObject;

    // Takes the group's part of the values shown now; nested groups (text
    // styles) get their own part. Emits changed() when anything differs.
    void setValues(const QVariantMap &values);
    // A reference to the live map, whose content changes with the next setValues. Take a copy to
    // compare an earlier state with a later one.
    const QVariantMap &values() const { return m_values; }

signals:
    // One signal serves all roles of a group, so a change to a single colour makes QML read the
    // group's other bound roles again as well. It carries no values; receivers get them from the
    // getters, which show the new map by then.
    void changed();

protected:
    // Creates a nested group and files it under its key, so that setValues passes that entry of
    // the map on. The constructors call it from their initializer lists, where the base and its
    // list already exist. It hands over no values already held: a group added later would stay
    // empty until a map arrives that differs from the current one. Group has to derive from
    // ThemeGroup and take a parent QObject.
    template <class Group>
    Group *nested(const char *key) {
        // The parent owns the new object, so a style is deleted together with its group and the
        // subclasses need no destructor.
        auto *group = new Group(this);
        // The key becomes a QString once here, ready for the lookup in each setValues. It has to
        // equal the entry's name in the map exactly, upper and lower case included.
        m_nested.append({QString::fromLatin1(key), group});
        return group;
    }

    // A misspelt key in a getter still compiles, and the property then reads as the default of its
    // type, here an invalid colour. The tools check the property names, not these strings.
    QColor colorAt(const char *key) const;
    // Gives 0 for an absent key, so a lost entry cannot be told from a stored 0. Where that
    // difference matters, use optionalNumberAt.
    qreal numberAt(const char *key) const;
    // A size the theme may leave to the toolkit: -1 when it does.
    qreal optionalNumberAt(const char *key) const;
    // QVariant::toInt rounds a fraction to the nearest whole number, so a weight held as 549.6
    // reads as 550.
    int integerAt(const char *key) const;
    // An absent key reads as false.
    bool flagAt(const char *key) const;
    // An absent key gives a default-constructed QFont, which is the application's default font and
    // not Quicksand.
    QFont fontAt(const char *key) const;

private:
    // The single lookup behind all typed readers. QVariantMap::value returns an invalid QVariant
    // for an absent key and adds nothing to the map, so reading never alters what the next
    // setValues compares with.
    QVariant at(const char *key) const { return m_values.value(QLatin1String(key)); }

    // The group's part of the theme, with the maps of its nested groups still inside. A change to
    // one nested style therefore makes this map differ too, and the outer group emits changed()
    // along with the style. The reverse does not hold: a new colour of the outer group leaves its
    // styles silent.
    QVariantMap m_values;
    // Map key and nested group, in the order of creation, which is also the order of updating. The
    // QObject parent owns the groups; these pointers and the typed members of the subclasses only
    // refer to them.
    QList<std::pair<QString, ThemeGroup *>> m_nested;
};

// One style of the type scale or of a component: Quicksand at a size and weight, in a colour.
class ThemeTextStyle : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QFont font READ font NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(qreal size READ size NOTIFY changed)
    Q_PROPERTY(int weight READ weight NOTIFY changed)
    Q_PROPERTY(qreal letterSpacing READ letterSpacing NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // Comes ready-made from the map and is not put together from size and weight below. Those are
    // separate entries, so whoever fills the map has to keep them in step.
    QFont font() const { return fontAt("font"); }
    QColor color() const { return colorAt("color"); }
    // Can differ from the font's own size during a theme switch, because lerpThemeMaps moves
    // numbers linearly but switches fonts at the midpoint. From 14 to 16, a quarter of the way,
    // this reads 14.5 while the font is still the one for 14.
    qreal size() const { return numberAt("size"); }
    // Need not be the weight of the font. With 300, 400, 500 and 700 installed, a style of 600
    // gets a font of 700, as the heavier neighbour goes first above 500.
    int weight() const { return integerAt("weight"); }
    // The spacing is optional in TextStyle. A style without one reads 0 here, which adds no space,
    // so views need no special case.
    qreal letterSpacing() const { return numberAt("letterSpacing"); }
};

// The colour roles of the material-design scheme.
class ThemeColorScheme : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // The scheme pairs a fill with the colour for what stands on it, as primary with onPrimary.
    // Take both from the same pair, since a mix of pairs need not be readable.
    QColor primary() const { return colorAt("primary"); }
    QColor onPrimary() const { return colorAt("onPrimary"); }
    QColor primaryContainer() const { return colorAt("primaryContainer"); }
    QColor onPrimaryContainer() const { return colorAt("onPrimaryContainer"); }
    QColor secondary() const { return colorAt("secondary"); }
    QColor onSecondary() const { return colorAt("onSecondary"); }
    QColor tertiary() const { return colorAt("tertiary"); }
    QColor onTertiary() const { return colorAt("onTertiary"); }
    QColor error() const { return colorAt("error"); }
    QColor onError() const { return colorAt("onError"); }
    // Stored apart from KestrinThemeData::scaffoldBackground and from the adaptive background, so
    // the three can differ.
    QColor background() const { return colorAt("background"); }
    QColor onBackground() const { return colorAt("onBackground"); }
    QColor surface() const { return colorAt("surface"); }
    QColor onSurface() const { return colorAt("onSurface"); }
    QColor surfaceContainerLow() const { return colorAt("surfaceContainerLow"); }
    QColor surfaceContainerHighest() const { return colorAt("surfaceContainerHighest"); }
    QColor onSurfaceVariant() const { return colorAt("onSurfaceVariant"); }
    QColor outline() const { return colorAt("outline"); }
    QColor outlineVariant() const { return colorAt("outlineVariant"); }
    // The one optional colour of ColorSchemeData. Where the theme sets none, this is an invalid
    // QColor, whose components are black, so test its validity before painting with it.
    QColor shadow() const { return colorAt("shadow"); }
    // ThemeOverlay has a scrim too, held as an entry of its own.
    QColor scrim() const { return colorAt("scrim"); }
};

// The twelve adaptive colours (KestrinAdaptiveColors) of the theme in force.
class ThemeAdaptiveColors : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor successTint READ successTint NOTIFY changed)
    Q_PROPERTY(QColor primaryTint READ primaryTint NOTIFY changed)
    Q_PROPERTY(QColor errorTint READ errorTint NOTIFY changed)
    Q_PROPERTY(QColor warningTint READ warningTint NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // The values come from KestrinThemeData::adaptive. In a theme switch lerpThemeMaps leaves the
    // blending of these colours to KestrinAdaptiveColors::lerp, unlike those of the other groups,
    // so a role added here has to be known there too.
    QColor textPrimary() const { return colorAt("textPrimary"); }
    QColor textSecondary() const { return colorAt("textSecondary"); }
    QColor textMuted() const { return colorAt("textMuted"); }
    // Shares its name with a role of ThemeColorScheme but not its value, as each group looks in
    // its own map. The same goes for surface, outline and outlineVariant.
    QColor background() const { return colorAt("background"); }
    QColor surface() const { return colorAt("surface"); }
    QColor surfaceVariant() const { return colorAt("surfaceVariant"); }
    QColor outline() const { return colorAt("outline"); }
    QColor outlineVariant() const { return colorAt("outlineVariant"); }
    QColor successTint() const { return colorAt("successTint"); }
    QColor primaryTint() const { return colorAt("primaryTint"); }
    // ThemePieces::onErrorTint is the text colour for this ground. Look at both when changing one,
    // or the text of a failure may become hard to read.
    QColor errorTint() const { return colorAt("errorTint"); }
    QColor warningTint() const { return colorAt("warningTint"); }
};

// The fifteen roles of the type scale.
class ThemeTextTheme : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(kestrin::ThemeTextStyle *displayLarge READ displayLarge CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *displayMedium READ displayMedium CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *displaySmall READ displaySmall CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *headlineLarge READ headlineLarge CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *titleSmall READ titleSmall CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *labelLarge READ labelLarge CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *labelMedium READ labelMedium CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *labelSmall READ labelSmall CONSTANT)

public:
    // Makes the styles of all roles at once, under the role names that key KestrinThemeData::text.
    // A role missing from that map leaves its style empty, with size 0 and an invalid colour.
    explicit ThemeTextTheme(QObject *parent = nullptr);
    // The pointer stays the same when the theme changes. A binding such as text.displayLarge.size
    // is renewed by the changed() of the style, not by that of this group.
    ThemeTextStyle *displayLarge() const { return m_displayLarge; }
    ThemeTextStyle *displayMedium() const { return m_displayMedium; }
    ThemeTextStyle *displaySmall() const { return m_displaySmall; }
    ThemeTextStyle *headlineLarge() const { return m_headlineLarge; }
    ThemeTextStyle *headlineMedium() const { return m_headlineMedium; }
    ThemeTextStyle *headlineSmall() const { return m_headlineSmall; }
    ThemeTextStyle *titleLarge() const { return m_titleLarge; }
    ThemeTextStyle *titleMedium() const { return m_titleMedium; }
    ThemeTextStyle *titleSmall() const { return m_titleSmall; }
    ThemeTextStyle *bodyLarge() const { return m_bodyLarge; }
    ThemeTextStyle *bodyMedium() const { return m_bodyMedium; }
    ThemeTextStyle *bodySmall() const { return m_bodySmall; }
    ThemeTextStyle *labelLarge() const { return m_labelLarge; }
    ThemeTextStyle *labelMedium() const { return m_labelMedium; }
    ThemeTextStyle *labelSmall() const { return m_labelSmall; }

private:
    // C++ initialises members in the order of their declaration, whatever the order of the
    // initializer list, so this is also the order in which the styles are filed and updated.
    ThemeTextStyle *m_displayLarge;
    ThemeTextStyle *m_displayMedium;
    ThemeTextStyle *m_displaySmall;
    ThemeTextStyle *m_headlineLarge;
    ThemeTextStyle *m_headlineMedium;
    ThemeTextStyle *m_headlineSmall;
    ThemeTextStyle *m_titleLarge;
    ThemeTextStyle *m_titleMedium;
    ThemeTextStyle *m_titleSmall;
    ThemeTextStyle *m_bodyLarge;
    ThemeTextStyle *m_bodyMedium;
    ThemeTextStyle *m_bodySmall;
    ThemeTextStyle *m_labelLarge;
    ThemeTextStyle *m_labelMedium;
    ThemeTextStyle *m_labelSmall;
};

// Icons: their size and colour.
class ThemeIcon : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(qreal size READ size NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // KestrinThemeData holds this flat, as iconSize and iconColor, while the group looks for size
    // and color in a map of its own. The map has to carry the short names.
    qreal size() const { return numberAt("size"); }
    QColor color() const { return colorAt("color"); }
};

// Dividers: their colour and thickness.
class ThemeDivider : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(qreal thickness READ thickness NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // Flat in KestrinThemeData as well, as dividerColor and dividerThickness, and read here by the
    // short names.
    QColor color() const { return colorAt("color"); }
    // The theme's default is 1. An absent key reads 0, which leaves a line without height.
    qreal thickness() const { return numberAt("thickness"); }
};

// The app bar.
class ThemeAppBar : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(qreal elevation READ elevation NOTIFY changed)
    Q_PROPERTY(qreal scrolledUnderElevation READ scrolledUnderElevation NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY changed)
    Q_PROPERTY(qreal iconSize READ iconSize NOTIFY changed)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY changed)
    Q_PROPERTY(bool centerTitle READ centerTitle NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeTextStyle *titleStyle READ titleStyle CONSTANT)

public:
    explicit ThemeAppBar(QObject *parent = nullptr);
    QColor background() const { return colorAt("background"); }
    // The foreground, iconColor and the colour of titleStyle are three separate entries. Changing
    // this one alone recolours neither the icons nor the title.
    QColor foreground() const { return colorAt("foreground"); }
    qreal elevation() const { return numberAt("elevation"); }
    // A second elevation beside the resting one. The group knows nothing of scrolling, so the view
    // has to decide which of the two applies.
    qreal scrolledUnderElevation() const { return numberAt("scrolledUnderElevation"); }
    QColor shadowColor() const { return colorAt("shadowColor"); }
    // Not tied to ThemeIcon::size, though both default to 24, so the bar's icons do not follow a
    // change to the general icon size.
    qreal iconSize() const { return numberAt("iconSize"); }
    QColor iconColor() const { return colorAt("iconColor"); }
    // The only flag among the groups. It has no middle values to animate through, so in a theme
    // switch it flips at the midpoint.
    bool centerTitle() const { return flagAt("centerTitle"); }
    ThemeTextStyle *titleStyle() const { return m_titleStyle; }

private:
    ThemeTextStyle *m_titleStyle;
};

// Cards.
class ThemeCard : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(qreal elevation READ elevation NOTIFY changed)
    Q_PROPERTY(qreal margin READ margin NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    QColor color() const { return colorAt("color"); }
    qreal elevation() const { return numberAt("elevation"); }
    qreal margin() const { return numberAt("margin"); }
    // ThemeRadius::card has the same default of 24 but is a separate entry. Set both when the
    // corner of cards changes, or views that read different ones stop matching.
    qreal radius() const { return numberAt("radius"); }
};

// Filled input fields.
class ThemeInput : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    Q_PROPERTY(qreal paddingHorizontal READ paddingHorizontal NOTIFY changed)
    Q_PROPERTY(qreal paddingVertical READ paddingVertical NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius NOTIFY changed)
    Q_PROPERTY(QColor focusedBorderColor READ focusedBorderColor NOTIFY changed)
    Q_PROPERTY(qreal focusedBorderWidth READ focusedBorderWidth NOTIFY changed)
    Q_PROPERTY(QColor errorBorderColor READ errorBorderColor NOTIFY changed)
    Q_PROPERTY(qreal errorBorderWidth READ errorBorderWidth NOTIFY changed)
    Q_PROPERTY(qreal focusedErrorBorderWidth READ focusedErrorBorderWidth NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeTextStyle *labelStyle READ labelStyle CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *hintStyle READ hintStyle CONSTANT)

public:
    explicit ThemeInput(QObject *parent = nullptr);
    // Only the fill is a colour of the field's body. The colours of label and hint belong to their
    // two styles, and those of the borders follow below.
    QColor fill() const { return colorAt("fill"); }
    qreal paddingHorizontal() const { return numberAt("paddingHorizontal"); }
    qreal paddingVertical() const { return numberAt("paddingVertical"); }
    // Separate from ThemeRadius::field, which also defaults to 20.
    qreal radius() const { return numberAt("radius"); }
    QColor focusedBorderColor() const { return colorAt("focusedBorderColor"); }
    qreal focusedBorderWidth() const { return numberAt("focusedBorderWidth"); }
    QColor errorBorderColor() const { return colorAt("errorBorderColor"); }
    qreal errorBorderWidth() const { return numberAt("errorBorderWidth"); }
    // A field with focus and an error at once has a width but no border colour of its own in this
    // group. By the defaults a focused field stays at 2.0 when an error appears, while one without
    // focus is drawn at 1.5.
    qreal focusedErrorBorderWidth() const { return numberAt("focusedErrorBorderWidth"); }
    ThemeTextStyle *labelStyle() const { return m_labelStyle; }
    ThemeTextStyle *hintStyle() const { return m_hintStyle; }

private:
    ThemeTextStyle *m_labelStyle;
    ThemeTextStyle *m_hintStyle;
};

// Chips.
class ThemeChip : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor selected READ selected NOTIFY changed)
    Q_PROPERTY(qreal paddingHorizontal READ paddingHorizontal NOTIFY changed)
    Q_PROPERTY(qreal paddingVertical READ paddingVertical NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeTextStyle *label READ label CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *secondaryLabel READ secondaryLabel CONSTANT)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(qreal tintOpacity READ tintOpacity NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth NOTIFY changed)
    Q_PROPERTY(qreal selectedBorderWidth READ selectedBorderWidth NOTIFY changed)
    Q_PROPERTY(qreal height READ height NOTIFY changed)
    Q_PROPERTY(qreal changeDuration READ changeDuration NOTIFY changed)

public:
    explicit ThemeChip(QObject *parent = nullptr);
    QColor background() const { return colorAt("background"); }
    // A finished colour, whereas accent and tintOpacity are only the parts of a tint that the view
    // has to mix itself.
    QColor selected() const { return colorAt("selected"); }
    qreal paddingHorizontal() const { return numberAt("paddingHorizontal"); }
    // Applied above and below, the default 6 leaves 32 - 2 * 6 = 20 of the default height for the
    // label. Padding, height and label size therefore have to change together.
    qreal paddingVertical() const { return numberAt("paddingVertical"); }
    // The default 20 is more than half the default height of 32. Where corners are capped at half
    // the height, here 16, the chip gets fully round ends.
    qreal radius() const { return numberAt("radius"); }
    ThemeTextStyle *label() const { return m_label; }
    ThemeTextStyle *secondaryLabel() const { return m_secondaryLabel; }
    QColor accent() const { return colorAt("accent"); }
    // ThemePickers and ThemePieces have an onAccent too. Each is read from its own group's map, so
    // they can differ.
    QColor onAccent() const { return colorAt("onAccent"); }
    // A share from 0 to 1, not an alpha from 0 to 255: the default 0.12 is an alpha of about 31 on
    // that scale.
    qreal tintOpacity() const { return numberAt("tintOpacity"); }
    qreal borderWidth() const { return numberAt("borderWidth"); }
    // By the defaults 0.5 wider than the border at rest, 1.5 against 1. A view that places its
    // label inside the border has to allow for this, or the label shifts when the chip is
    // selected.
    qreal selectedBorderWidth() const { return numberAt("selectedBorderWidth"); }
    qreal height() const { return numberAt("height"); }
    // In milliseconds, as a qreal like the sizes. An absent key reads 0, which makes the change
    // immediate.
    qreal changeDuration() const { return numberAt("changeDuration"); }

private:
    ThemeTextStyle *m_label;
    ThemeTextStyle *m_secondaryLabel;
};

// The navigation bar.
class ThemeNavigationBar : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor indicator READ indicator NOTIFY changed)
    Q_PROPERTY(QColor selectedIcon READ selectedIcon NOTIFY changed)
    Q_PROPERTY(QColor icon READ icon NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeTextStyle *selectedLabel READ selectedLabel CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *label READ label CONSTANT)

public:
    explicit ThemeNavigationBar(QObject *parent = nullptr);
    QColor background() const { return colorAt("background"); }
    QColor indicator() const { return colorAt("indicator"); }
    QColor selectedIcon() const { return colorAt("selectedIcon"); }
    QColor icon() const { return colorAt("icon"); }
    // Selected and other destinations have a style object each. A view switches between the two
    // and does not alter one, because every view that reads a style shares the same object.
    ThemeTextStyle *selectedLabel() const { return m_selectedLabel; }
    ThemeTextStyle *label() const { return m_label; }

private:
    ThemeTextStyle *m_selectedLabel;
    ThemeTextStyle *m_label;
};

// One kind of button (outlined, elevated, filled, text). Where the theme leaves a value to the toolkit, a colour reads as invalid and a size as -1.
class ThemeButton : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor sideColor READ sideColor NOTIFY changed)
    Q_PROPERTY(qreal sideWidth READ sideWidth NOTIFY changed)
    Q_PROPERTY(qreal paddingHorizontal READ paddingHorizontal NOTIFY changed)
    Q_PROPERTY(qreal paddingVertical READ paddingVertical NOTIFY changed)
    Q_PROPERTY(qreal minimumWidth READ minimumWidth NOTIFY changed)
    Q_PROPERTY(qreal minimumHeight READ minimumHeight NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeTextStyle *label READ label CONSTANT)

public:
    // Serves all four kinds of button in KestrinThemeData. They share these keys, so one kind
    // differs from another only in the map it is given.
    explicit ThemeButton(QObject *parent = nullptr);
    // Optional in the theme, as are foreground and sideColor. Check the colour's validity first:
    // an unset one has black components and would paint as a real colour.
    QColor background() const { return colorAt("background"); }
    QColor foreground() const { return colorAt("foreground"); }
    QColor sideColor() const { return colorAt("sideColor"); }
    // Not optional, unlike the paddings and minimum sizes, so 0 is a real value here and means no
    // outline.
    qreal sideWidth() const { return numberAt("sideWidth"); }
    // The -1 of an unset padding has to be caught before any arithmetic: a content width of 100
    // plus twice -1 would give 98. It is made on reading and never stored, so theme blending does
    // not meet it.
    qreal paddingHorizontal() const { return optionalNumberAt("paddingHorizontal"); }
    qreal paddingVertical() const { return optionalNumberAt("paddingVertical"); }
    // In a plain maximum with the content's width an unset -1 does no harm, since any real width
    // is greater. Used directly as a width it has no meaning.
    qreal minimumWidth() const { return optionalNumberAt("minimumWidth"); }
    qreal minimumHeight() const { return optionalNumberAt("minimumHeight"); }
    // Defaults to 0, while ThemeRadius::button defaults to 20. A kind of button is therefore
    // square-cornered here unless the theme sets its radius.
    qreal radius() const { return numberAt("radius"); }
    ThemeTextStyle *label() const { return m_label; }

private:
    ThemeTextStyle *m_label;
};

// The floating action button.
class ThemeFab : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(qreal elevation READ elevation NOTIFY changed)
    Q_PROPERTY(qreal highlightElevation READ highlightElevation NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius NOTIFY changed)
    Q_PROPERTY(qreal extendedPaddingHorizontal READ extendedPaddingHorizontal NOTIFY changed)
    Q_PROPERTY(qreal extendedPaddingVertical READ extendedPaddingVertical NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeTextStyle *extendedLabel READ extendedLabel CONSTANT)

public:
    explicit ThemeFab(QObject *parent = nullptr);
    QColor background() const { return colorAt("background"); }
    QColor foreground() const { return colorAt("foreground"); }
    qreal elevation() const { return numberAt("elevation"); }
    qreal highlightElevation() const { return numberAt("highlightElevation"); }
    // The same default of 999 as ThemeRadius::full, but its own entry. On a button of 56 by 56 a
    // cap at half the side brings it down to 28, which is a circle.
    qreal radius() const { return numberAt("radius"); }
    qreal extendedPaddingHorizontal() const { return numberAt("extendedPaddingHorizontal"); }
    // Defaults to 0, against 20 for the horizontal one, so by default this padding adds nothing to
    // the height of the extended button.
    qreal extendedPaddingVertical() const { return numberAt("extendedPaddingVertical"); }
    ThemeTextStyle *extendedLabel() const { return m_extendedLabel; }

private:
    ThemeTextStyle *m_extendedLabel;
};

// Corner radii.
class ThemeRadius : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(qreal card READ card NOTIFY changed)
    Q_PROPERTY(qreal field READ field NOTIFY changed)
    Q_PROPERTY(qreal chip READ chip NOTIFY changed)
    Q_PROPERTY(qreal button READ button NOTIFY changed)
    Q_PROPERTY(qreal full READ full NOTIFY changed)
    Q_PROPERTY(qreal shimmer READ shimmer NOTIFY changed)
    Q_PROPERTY(qreal banner READ banner NOTIFY changed)
    Q_PROPERTY(qreal sheet READ sheet NOTIFY changed)
    Q_PROPERTY(qreal dialog READ dialog NOTIFY changed)
    Q_PROPERTY(qreal snackBar READ snackBar NOTIFY changed)
    Q_PROPERTY(qreal floatingSnackBar READ floatingSnackBar NOTIFY changed)
    Q_PROPERTY(qreal navigationIndicator READ navigationIndicator NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // The radii here are entries of their own, not links to the radius of a component's group. A
    // view should keep to one of the two sources for the same shape.
    qreal card() const { return numberAt("card"); }
    qreal field() const { return numberAt("field"); }
    // Defaults to 20, as ThemeChip::radius does, without following it.
    qreal chip() const { return numberAt("chip"); }
    qreal button() const { return numberAt("button"); }
    // Large enough to reach the cap at ordinary sizes. Where corners are capped at half the
    // shorter side, 999 on a shape of 80 by 40 becomes 20 and gives a pill. Drawing code without
    // such a cap has to work out the half itself.
    qreal full() const { return numberAt("full"); }
    qreal shimmer() const { return numberAt("shimmer"); }
    qreal banner() const { return numberAt("banner"); }
    qreal sheet() const { return numberAt("sheet"); }
    qreal dialog() const { return numberAt("dialog"); }
    // Snack bars have two radii, by default 12 here and 8 for floatingSnackBar. The view chooses
    // by how it shows the bar.
    qreal snackBar() const { return numberAt("snackBar"); }
    qreal floatingSnackBar() const { return numberAt("floatingSnackBar"); }
    // Belongs to the navigation rail, whose own group holds nothing but text styles, so its corner
    // is found here.
    qreal navigationIndicator() const { return numberAt("navigationIndicator"); }
};

// Spaces between and around things.
class ThemeSpacing : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(qreal xs READ xs NOTIFY changed)
    Q_PROPERTY(qreal s READ s NOTIFY changed)
    Q_PROPERTY(qreal m READ m NOTIFY changed)
    Q_PROPERTY(qreal l READ l NOTIFY changed)
    Q_PROPERTY(qreal xl READ xl NOTIFY changed)
    Q_PROPERTY(qreal xxl READ xxl NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // The default steps rise by 4 from 4 to 16, which is l, and then by 8 to 24 for xl and 32 for
    // xxl. Nothing enforces the order, so a theme that changes one step has to keep the sequence
    // rising.
    qreal xs() const { return numberAt("xs"); }
    qreal s() const { return numberAt("s"); }
    qreal m() const { return numberAt("m"); }
    qreal l() const { return numberAt("l"); }
    qreal xl() const { return numberAt("xl"); }
    qreal xxl() const { return numberAt("xxl"); }
};

// Type sizes of components that no role of the type scale fits.
class ThemeFontSize : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(qreal field READ field NOTIFY changed)
    Q_PROPERTY(qreal subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(qreal caption READ caption NOTIFY changed)
    Q_PROPERTY(qreal small READ small NOTIFY changed)
    Q_PROPERTY(qreal code READ code NOTIFY changed)
    Q_PROPERTY(qreal issuedCode READ issuedCode NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // Only a number. Family, weight and colour have to come from elsewhere, unlike with a
    // ThemeTextStyle, which brings them along.
    qreal field() const { return numberAt("field"); }
    qreal subtitle() const { return numberAt("subtitle"); }
    qreal caption() const { return numberAt("caption"); }
    qreal small() const { return numberAt("small"); }
    qreal code() const { return numberAt("code"); }
    // ThemePieces has an issuedCode as well, but that one is a colour. This is the size, by
    // default 28 against 24 for a code being typed.
    qreal issuedCode() const { return numberAt("issuedCode"); }
};

// The splash screen's colours.
class ThemeSplash : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor tagline READ tagline NOTIFY changed)
    Q_PROPERTY(QColor haloLarge READ haloLarge NOTIFY changed)
    Q_PROPERTY(QColor haloSmall READ haloSmall NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    QColor background() const { return colorAt("background"); }
    QColor foreground() const { return colorAt("foreground"); }
    QColor tagline() const { return colorAt("tagline"); }
    // The circle's translucency has to be in the alpha of this colour, as no opacity role goes
    // with it. An opaque value would hide the background beneath.
    QColor haloLarge() const { return colorAt("haloLarge"); }
    QColor haloSmall() const { return colorAt("haloSmall"); }
};

// The sync banner's colours.
class ThemeSyncBanner : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor pendingBackground READ pendingBackground NOTIFY changed)
    Q_PROPERTY(QColor pendingForeground READ pendingForeground NOTIFY changed)
    Q_PROPERTY(QColor offlineBackground READ offlineBackground NOTIFY changed)
    Q_PROPERTY(QColor offlineForeground READ offlineForeground NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeTextStyle *message READ message CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *trailing READ trailing CONSTANT)

public:
    explicit ThemeSyncBanner(QObject *parent = nullptr);
    // The pending and the offline colours are two pairs. Take background and foreground from the
    // same one, so that the text stays readable.
    QColor pendingBackground() const { return colorAt("pendingBackground"); }
    QColor pendingForeground() const { return colorAt("pendingForeground"); }
    QColor offlineBackground() const { return colorAt("offlineBackground"); }
    QColor offlineForeground() const { return colorAt("offlineForeground"); }
    // One style serves both states of the banner, so its own colour cannot follow the state. The
    // text takes the foreground of the state shown, and the style supplies the font.
    ThemeTextStyle *message() const { return m_message; }
    ThemeTextStyle *trailing() const { return m_trailing; }

private:
    ThemeTextStyle *m_message;
    ThemeTextStyle *m_trailing;
};

// The navigation rail's texts: the product name and the destination labels.
class ThemeNavigationRail : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(kestrin::ThemeTextStyle *productName READ productName CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *label READ label CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *selectedLabel READ selectedLabel CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *extendedLabel READ extendedLabel CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *extendedSelectedLabel READ extendedSelectedLabel CONSTANT)

public:
    // The group has no single values, only nested styles. Like ThemeTextTheme it still emits
    // changed(), but none of its properties notifies with it; bindings follow the styles' own
    // signals.
    explicit ThemeNavigationRail(QObject *parent = nullptr);
    ThemeTextStyle *productName() const { return m_productName; }
    // The labels form two pairs, label with selectedLabel and extendedLabel with
    // extendedSelectedLabel. The form of the rail picks the pair and the selection picks the style
    // in it, so the 2 * 2 cases have a style each.
    ThemeTextStyle *label() const { return m_label; }
    ThemeTextStyle *selectedLabel() const { return m_selectedLabel; }
    ThemeTextStyle *extendedLabel() const { return m_extendedLabel; }
    ThemeTextStyle *extendedSelectedLabel() const { return m_extendedSelectedLabel; }

private:
    ThemeTextStyle *m_productName;
    ThemeTextStyle *m_label;
    ThemeTextStyle *m_selectedLabel;
    ThemeTextStyle *m_extendedLabel;
    ThemeTextStyle *m_extendedSelectedLabel;
};

// A person's round picture: its default radius and its colours.
class ThemeAvatar : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(qreal radius READ radius NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    Q_PROPERTY(QColor onTint READ onTint NOTIFY changed)
    Q_PROPERTY(QColor failureBackground READ failureBackground NOTIFY changed)
    Q_PROPERTY(QColor failureForeground READ failureForeground NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // Half the width of the picture, so the default 20 draws one that is 40 across.
    qreal radius() const { return numberAt("radius"); }
    QColor tint() const { return colorAt("tint"); }
    QColor fill() const { return colorAt("fill"); }
    QColor onTint() const { return colorAt("onTint"); }
    // A pair with failureForeground, stored apart from error and onError of the scheme, so a
    // change to those does not reach the avatar by itself.
    QColor failureBackground() const { return colorAt("failureBackground"); }
    QColor failureForeground() const { return colorAt("failureForeground"); }
};

// A list that has no entries.
class ThemeEmptyState : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor circle READ circle NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // The group's only role. The texts of an empty list have no styles here and need theirs from
    // another group.
    QColor circle() const { return colorAt("circle"); }
};

// The date and time pickers and the month calendar.
class ThemePickers : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(qreal todayOpacity READ todayOpacity NOTIFY changed)
    Q_PROPERTY(qreal disabledOpacity READ disabledOpacity NOTIFY changed)
    Q_PROPERTY(qreal dayCellSize READ dayCellSize NOTIFY changed)
    Q_PROPERTY(qreal markerSize READ markerSize NOTIFY changed)
    Q_PROPERTY(qreal markerSpacing READ markerSpacing NOTIFY changed)
    Q_PROPERTY(qreal markerBottomOffset READ markerBottomOffset NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeTextStyle *title READ title CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *weekday READ weekday CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *day READ day CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *wheel READ wheel CONSTANT)

public:
    explicit ThemePickers(QObject *parent = nullptr);
    QColor accent() const { return colorAt("accent"); }
    QColor onAccent() const { return colorAt("onAccent"); }
    // A share of the accent from 0 to 1. The default 0.18 is an alpha of about 46 on a scale of
    // 255.
    qreal todayOpacity() const { return numberAt("todayOpacity"); }
    // A day can be today and still not be open to picking. The group gives both opacities and no
    // order between them, so the view has to settle that case.
    qreal disabledOpacity() const { return numberAt("disabledOpacity"); }
    // A week takes at least seven cells side by side, by default 7 * 40 = 280 without gaps, which
    // sets the least width of the day grid.
    qreal dayCellSize() const { return numberAt("dayCellSize"); }
    qreal markerSize() const { return numberAt("markerSize"); }
    // Counted on either side of a marker, so three markers take 3 * (5 + 2 * 1) = 21 by the
    // defaults. Compare that with the cell's width before showing more of them.
    qreal markerSpacing() const { return numberAt("markerSpacing"); }
    // Measured to the centre of the markers, not to their lower edge. By the defaults a marker
    // reaches from 1.5 to 6.5 above the cell's bottom; one larger than 8 would stick out below it.
    qreal markerBottomOffset() const { return numberAt("markerBottomOffset"); }
    ThemeTextStyle *title() const { return m_title; }
    ThemeTextStyle *weekday() const { return m_weekday; }
    ThemeTextStyle *day() const { return m_day; }
    ThemeTextStyle *wheel() const { return m_wheel; }

private:
    ThemeTextStyle *m_title;
    ThemeTextStyle *m_weekday;
    ThemeTextStyle *m_day;
    ThemeTextStyle *m_wheel;
};

// The shared fields, list and layout pieces (section labels, badges, stat
// cards, codes, destructive menu entries).
class ThemePieces : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor accentFill READ accentFill NOTIFY changed)
    Q_PROPERTY(QColor onAccentFill READ onAccentFill NOTIFY changed)
    Q_PROPERTY(QColor bannerTop READ bannerTop NOTIFY changed)
    Q_PROPERTY(QColor bannerBottom READ bannerBottom NOTIFY changed)
    Q_PROPERTY(QColor bannerChip READ bannerChip NOTIFY changed)
    Q_PROPERTY(QColor onBanner READ onBanner NOTIFY changed)
    Q_PROPERTY(QColor onErrorTint READ onErrorTint NOTIFY changed)
    Q_PROPERTY(QColor issuedCode READ issuedCode NOTIFY changed)
    Q_PROPERTY(kestrin::ThemeTextStyle *sectionLabel READ sectionLabel CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *badge READ badge CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *statValue READ statValue CONSTANT)
    Q_PROPERTY(kestrin::ThemeTextStyle *statLabel READ statLabel CONSTANT)
    Q_PROPERTY(qreal codeLetterSpacing READ codeLetterSpacing NOTIFY changed)

public:
    explicit ThemePieces(QObject *parent = nullptr);
    // Colours the destructive entries themselves, so it has to be readable as text. The colour of
    // the same name in ThemeOverlay is a fill and is paired with onDestructive.
    QColor destructive() const { return colorAt("destructive"); }
    // Goes on accent fills such as badges. The green accentFill has its own partner, onAccentFill,
    // so the two similar names are not interchangeable.
    QColor onAccent() const { return colorAt("onAccent"); }
    QColor accentFill() const { return colorAt("accentFill"); }
    QColor onAccentFill() const { return colorAt("onAccentFill"); }
    // The gradient runs through the shades between this and bannerBottom, and onBanner is used on
    // all of it and on bannerChip. Check the text against both ends and the chip when one of them
    // changes.
    QColor bannerTop() const { return colorAt("bannerTop"); }
    QColor bannerBottom() const { return colorAt("bannerBottom"); }
    QColor bannerChip() const { return colorAt("bannerChip"); }
    QColor onBanner() const { return colorAt("onBanner"); }
    // Can be another shade than the scheme's error, picked to be readable on the tint. Putting the
    // plain error colour there instead can lose that contrast.
    QColor onErrorTint() const { return colorAt("onErrorTint"); }
    QColor issuedCode() const { return colorAt("issuedCode"); }
    ThemeTextStyle *sectionLabel() const { return m_sectionLabel; }
    ThemeTextStyle *badge() const { return m_badge; }
    ThemeTextStyle *statValue() const { return m_statValue; }
    ThemeTextStyle *statLabel() const { return m_statLabel; }
    // Separate from the letterSpacing of the text styles. At the default 2, a code of six
    // characters becomes 6 * 2 = 12 wider where the space follows each character.
    qreal codeLetterSpacing() const { return numberAt("codeLetterSpacing"); }

private:
    ThemeTextStyle *m_sectionLabel;
    ThemeTextStyle *m_badge;
    ThemeTextStyle *m_statValue;
    ThemeTextStyle *m_statLabel;
};

// The product's named accent colours, the same in both themes.
class ThemeAccents : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor sage READ sage NOTIFY changed)
    Q_PROPERTY(QColor sageLight READ sageLight NOTIFY changed)
    Q_PROPERTY(QColor sky READ sky NOTIFY changed)
    Q_PROPERTY(QColor peach READ peach NOTIFY changed)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY changed)
    Q_PROPERTY(QColor rose READ rose NOTIFY changed)
    Q_PROPERTY(QColor mint READ mint NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    // As long as both themes give the same accents, a switch between them leaves this group's map
    // unchanged. setValues then returns early and bindings on the accents do not run again.
    QColor sage() const { return colorAt("sage"); }
    QColor sageLight() const { return colorAt("sageLight"); }
    QColor sky() const { return colorAt("sky"); }
    QColor peach() const { return colorAt("peach"); }
    QColor yellow() const { return colorAt("yellow"); }
    QColor rose() const { return colorAt("rose"); }
    QColor mint() const { return colorAt("mint"); }
};

// Overlays: the snack bar, bottom sheets and dialogs, and the dim behind them.
class ThemeOverlay : public kestrin::ThemeGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of KestrinTheme")
    Q_PROPERTY(QColor snackBarBackground READ snackBarBackground NOTIFY changed)
    Q_PROPERTY(QColor snackBarForeground READ snackBarForeground NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
    Q_PROPERTY(QColor sheetBackground READ sheetBackground NOTIFY changed)
    Q_PROPERTY(QColor handle READ handle NOTIFY changed)
    Q_PROPERTY(QColor dialogBackground READ dialogBackground NOTIFY changed)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QColor onDestructive READ onDestructive NOTIFY changed)
    Q_PROPERTY(QColor onScrim READ onScrim NOTIFY changed)
    Q_PROPERTY(qreal snackBarMaxWidth READ snackBarMaxWidth NOTIFY changed)
    Q_PROPERTY(qreal sheetMaxWidth READ sheetMaxWidth NOTIFY changed)
    Q_PROPERTY(qreal dialogMaxWidth READ dialogMaxWidth NOTIFY changed)
    Q_PROPERTY(qreal handleWidth READ handleWidth NOTIFY changed)
    Q_PROPERTY(qreal handleHeight READ handleHeight NOTIFY changed)

public:
    using ThemeGroup::ThemeGroup;
    QColor snackBarBackground() const { return colorAt("snackBarBackground"); }
    QColor snackBarForeground() const { return colorAt("snackBarForeground"); }
    QColor scrim() const { return colorAt("scrim"); }
    // KestrinThemeData::textGrounds counts sheets and dialogs with the cards. A sheet or dialog
    // colour far from that of the cards could make text chosen for those grounds hard to read.
    QColor sheetBackground() const { return colorAt("sheetBackground"); }
    QColor handle() const { return colorAt("handle"); }
    QColor dialogBackground() const { return colorAt("dialogBackground"); }
    QColor destructive() const { return colorAt("destructive"); }
    QColor onDestructive() const { return colorAt("onDestructive"); }
    // Has to be readable on photos, which no theme controls, so onSurface is no substitute: that
    // one is meant for a plain surface.
    QColor onScrim() const { return colorAt("onScrim"); }
    // The maximum widths are limits for the view to apply, not widths to set. With the default
    // 600, a window 400 wide leaves the snack bar at most 400, and one 1200 wide still gives it
    // 600.
    qreal snackBarMaxWidth() const { return numberAt("snackBarMaxWidth"); }
    qreal sheetMaxWidth() const { return numberAt("sheetMaxWidth"); }
    qreal dialogMaxWidth() const { return numberAt("dialogMaxWidth"); }
    // By default the handle is 32 by 4. The group gives no corner for it; half the height, here 2,
    // rounds its ends fully.
    qreal handleWidth() const { return numberAt("handleWidth"); }
    qreal handleHeight() const { return numberAt("handleHeight"); }
};
} // namespace kestrin
