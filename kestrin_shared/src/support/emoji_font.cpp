/*
 * Searches font family names for emoji fonts and builds a font's fallback list from the result.
 * The installed families are read on first use and the answers kept in function statics for the
 * rest of the run. The override changes only what emojiFontInstalled() answers, not emojiFamily()
 * or withFallbackFonts().
 */
#include "emoji_font.h"

#include <QFontDatabase>
#include <QString>

namespace kestrin {

namespace {
std::optional<bool> &overridden() {
    static std::optional<bool> value;
    return value;
}
} // namespace

bool hasEmojiFamily(const QStringList &families) {
    for (const QString &family : families)
        if (family.contains(QLatin1String("emoji"), Qt::CaseInsensitive))
            return true;
    return false;
}

bool emojiFontInstalled() {
    // Tested ahead of the static, so an override takes effect even after the installed fonts were
    // read.
    if (overridden())
        return *overridden();
    static const bool installed = hasEmojiFamily(QFontDatabase::families());
    return installed;
}

QString emojiFamilyAmong(const QStringList &families) {
    QString any;
    for (const QString &family : families) {
        if (family.contains(QLatin1String("color emoji"), Qt::CaseInsensitive) ||
            family.contains(QLatin1String("colour emoji"), Qt::CaseInsensitive))
            return family;
        // Keeps the first plain match while the search for a colour one goes on: "Noto Emoji"
        // before "Noto Color Emoji" still gives the latter.
        if (any.isEmpty() && family.contains(QLatin1String("emoji"), Qt::CaseInsensitive))
            any = family;
    }
    return any;
}

QString emojiFamily() {
    static const QString family = emojiFamilyAmong(QFontDatabase::families());
    return family;
}

QFont withFallbackFonts(QFont font) {
    QStringList families = font.families();
    // setFamilies() replaces the whole list, so the font's own family must lead it or the
    // fallbacks would draw all text.
    if (families.isEmpty())
        families << font.family();
    const QString emoji = emojiFamily();
    if (!emoji.isEmpty() && !families.contains(emoji))
        families << emoji;
    if (!families.contains(kTextFallbackFamily))
        families << kTextFallbackFamily;
    font.setFamilies(families);
    return font;
}

void overrideEmojiFontInstalled(std::optional<bool> installed) { overridden() = installed; }

} // namespace kestrin
