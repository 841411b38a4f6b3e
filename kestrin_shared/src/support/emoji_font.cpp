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
    if (overridden())
        return *overridden();
    static const bool installed = hasEmojiFamily(QFontDatabase::families());
    return installed;
}

void overrideEmojiFontInstalled(std::optional<bool> installed) { overridden() = installed; }

} // namespace kestrin
