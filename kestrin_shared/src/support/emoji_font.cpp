#include "emoji_font.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace kestrin {

bool emojiFontInstalled() {
    static const bool installed = [] {
        for (const QString &family : QFontDatabase::families())
            if (family.contains(QLatin1String("emoji"), Qt::CaseInsensitive))
                return true;
        return false;
    }();
    return installed;
}

} // namespace kestrin
