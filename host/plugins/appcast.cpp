/*
 * Reads an update feed as a stream of XML tokens and picks the item with the highest version.
 * Fields are gathered into a scratch record while an item is open and judged when it closes. The
 * same version order that ranks the items also lets the updater compare the winner with the
 * running program. No state is kept between calls.
 */
#include "appcast.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <stdexcept>

namespace kestrin {

// The first differing part decides: "1.10.2" beats "1.9" because 10 > 9 as numbers, and "1.2"
// beats "1.2-beta" because the missing third part becomes "0", a number against a word.
int compareVersions(const QString &a, const QString &b) {
    static const QRegularExpression sep(QStringLiteral("[.+\\-_ ]"));
    // Skipping empty parts makes "1..2" equal to "1.2"; an empty string has no parts and so equals
    // "0".
    const QStringList pa = a.trimmed().split(sep, Qt::SkipEmptyParts);
    const QStringList pb = b.trimmed().split(sep, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const QString x = i < pa.size() ? pa[i] : QStringLiteral("0");
        const QString y = i < pb.size() ? pb[i] : QStringLiteral("0");
        bool okX = false, okY = false;
        const qulonglong nx = x.toULongLong(&okX), ny = y.toULongLong(&okY);
        if (okX && okY) {
            if (nx != ny)
                return nx < ny ? -1 : 1;
        } else if (okX != okY) {
            return okX ? 1 : -1; // a number is newer than a pre-release word
        } else if (const int c = QString::compare(x, y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

// Gives an empty QUrl for anything but a strictly valid http or https address, so a feed cannot
// hand on a link of another scheme.
static QUrl webUrl(const QString &text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) ? url
                                                                                                              : QUrl();
}

std::optional<UpdateInfo> newestAppcastItem(const QByteArray &feed) {
    QXmlStreamReader xml(feed);
    std::optional<UpdateInfo> newest;
    // Set only between an item's start and end tags, so a version element outside an item is
    // ignored.
    std::optional<UpdateInfo> item;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The local name, without its namespace prefix, whichever prefix the feed binds.
            const auto name = xml.name();
            if (name == QLatin1String("item")) {
                item.emplace();
            } else if (item && name == QLatin1String("enclosure")) {
                for (const auto &attr : xml.attributes()) {
                    // An attribute only fills a gap, while the elements below overwrite, so the
                    // element wins whichever comes first.
                    if (attr.name() == QLatin1String("version") && item->version.isEmpty())
                        item->version = attr.value().toString().trimmed();
                    else if (attr.name() == QLatin1String("shortVersionString") && item->displayVersion.isEmpty())
                        item->displayVersion = attr.value().toString().trimmed();
                }
            } else if (item && name == QLatin1String("version")) {
                // This also consumes the closing tag, so the loop goes on after the element.
                item->version = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (item && name == QLatin1String("shortVersionString")) {
                item->displayVersion = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (item && name == QLatin1String("releaseNotesLink")) {
                item->releaseNotes = webUrl(xml.readElementText(QXmlStreamReader::SkipChildElements));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("item") && item) {
            if (!item->version.isEmpty()) {
                if (item->displayVersion.isEmpty())
                    item->displayVersion = item->version;
                // Strictly greater, so of two items with equal versions the earlier one stays.
                if (!newest || compareVersions(item->version, newest->version) > 0)
                    newest = *item;
            }
            item.reset();
        }
    }
    // A feed cut off partway throws even if complete items were already read.
    if (xml.hasError())
        throw std::runtime_error("the update feed is not readable: " + xml.errorString().toStdString());
    return newest;
}

} // namespace kestrin
