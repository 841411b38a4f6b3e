/*
 * Stores the theme's values in the groups and turns single entries into typed ones for the QML
 * properties. A map enters through setValues, is kept whole, and is passed on in parts to the
 * nested groups before the change is announced. The typed readers all look in that stored map,
 * where an absent key gives the type's default value instead of an error. The constructors build
 * the nested text styles once; these stay empty until a map reaches them through their parent.
 */
#include "kestrin_theme_groups.h"

namespace kestrin {

void ThemeGroup::setValues(const QVariantMap &values) {
    // A deep comparison, nested maps included, so setting the same theme twice stays silent. An
    // empty map given to a new group emits nothing either.
    if (values == m_values)
        return;
    // Stored before any signal goes out, because bindings answer a signal by calling the getters,
    // and those read m_values.
    m_values = values;
    // as_const keeps the loop from detaching the list. A key absent from the new map yields an
    // empty map, which clears that nested group instead of leaving its old values.
    for (const auto &[key, group] : std::as_const(m_nested))
        group->setValues(m_values.value(key).toMap());
    // Comes after the nested groups have emitted theirs, so a listener of this group finds its
    // styles already updated.
    emit changed();
}

QColor ThemeGroup::colorAt(const char *key) const {
    return at(key).value<QColor>();
}

qreal ThemeGroup::numberAt(const char *key) const {
    return at(key).toReal();
}

qreal ThemeGroup::optionalNumberAt(const char *key) const {
    const QVariant v = at(key);
    // Only an absent or invalid entry becomes -1. A stored 0 stays 0, so a theme can still ask for
    // no padding.
    return v.isValid() ? v.toReal() : -1;
}

int ThemeGroup::integerAt(const char *key) const {
    return at(key).toInt();
}

bool ThemeGroup::flagAt(const char *key) const {
    return at(key).toBool();
}

QFont ThemeGroup::fontAt(const char *key) const {
    return at(key).value<QFont>();
}

ThemeTextTheme::ThemeTextTheme(QObject *parent)
    : ThemeGroup(parent),
      m_displayLarge(nested<ThemeTextStyle>("displayLarge")),
      m_displayMedium(nested<ThemeTextStyle>("displayMedium")),
      m_displaySmall(nested<ThemeTextStyle>("displaySmall")),
      m_headlineLarge(nested<ThemeTextStyle>("headlineLarge")),
      m_headlineMedium(nested<ThemeTextStyle>("headlineMedium")),
      m_headlineSmall(nested<ThemeTextStyle>("headlineSmall")),
      m_titleLarge(nested<ThemeTextStyle>("titleLarge")),
      m_titleMedium(nested<ThemeTextStyle>("titleMedium")),
      m_titleSmall(nested<ThemeTextStyle>("titleSmall")),
      m_bodyLarge(nested<ThemeTextStyle>("bodyLarge")),
      m_bodyMedium(nested<ThemeTextStyle>("bodyMedium")),
      m_bodySmall(nested<ThemeTextStyle>("bodySmall")),
      m_labelLarge(nested<ThemeTextStyle>("labelLarge")),
      m_labelMedium(nested<ThemeTextStyle>("labelMedium")),
      m_labelSmall(nested<ThemeTextStyle>("labelSmall")) {}

ThemeAppBar::ThemeAppBar(QObject *parent)
    : ThemeGroup(parent),
      m_titleStyle(nested<ThemeTextStyle>("titleStyle")) {}

ThemeInput::ThemeInput(QObject *parent)
    : ThemeGroup(parent),
      m_labelStyle(nested<ThemeTextStyle>("labelStyle")),
      m_hintStyle(nested<ThemeTextStyle>("hintStyle")) {}

ThemeChip::ThemeChip(QObject *parent)
    : ThemeGroup(parent),
      m_label(nested<ThemeTextStyle>("label")),
      m_secondaryLabel(nested<ThemeTextStyle>("secondaryLabel")) {}

ThemeNavigationBar::ThemeNavigationBar(QObject *parent)
    : ThemeGroup(parent),
      m_selectedLabel(nested<ThemeTextStyle>("selectedLabel")),
      m_label(nested<ThemeTextStyle>("label")) {}

ThemeSyncBanner::ThemeSyncBanner(QObject *parent)
    : ThemeGroup(parent), m_message(nested<ThemeTextStyle>("message")),
      m_trailing(nested<ThemeTextStyle>("trailing")) {}

ThemeNavigationRail::ThemeNavigationRail(QObject *parent)
    : ThemeGroup(parent), m_productName(nested<ThemeTextStyle>("productName")),
      m_label(nested<ThemeTextStyle>("label")), m_selectedLabel(nested<ThemeTextStyle>("selectedLabel")),
      m_extendedLabel(nested<ThemeTextStyle>("extendedLabel")),
      m_extendedSelectedLabel(nested<ThemeTextStyle>("extendedSelectedLabel")) {}

ThemeButton::ThemeButton(QObject *parent)
    : ThemeGroup(parent),
      m_label(nested<ThemeTextStyle>("label")) {}

ThemeFab::ThemeFab(QObject *parent)
    : ThemeGroup(parent),
      m_extendedLabel(nested<ThemeTextStyle>("extendedLabel")) {}

ThemePickers::ThemePickers(QObject *parent)
    : ThemeGroup(parent), m_title(nested<ThemeTextStyle>("title")), m_weekday(nested<ThemeTextStyle>("weekday")),
      m_day(nested<ThemeTextStyle>("day")), m_wheel(nested<ThemeTextStyle>("wheel")) {}
ThemePieces::ThemePieces(QObject *parent)
    : ThemeGroup(parent), m_sectionLabel(nested<ThemeTextStyle>("sectionLabel")),
      m_badge(nested<ThemeTextStyle>("badge")), m_statValue(nested<ThemeTextStyle>("statValue")),
      m_statLabel(nested<ThemeTextStyle>("statLabel")) {}

} // namespace kestrin

#include "moc_kestrin_theme_groups.cpp"
