/*
 * Turns a JSON window description into a WindowNib, or throws std::runtime_error when it cannot be
 * used. load reads the file and passes its bytes to fromJson, which checks and fills the record.
 * Errors from fromJson get the path put in front on their way out through load.
 */
#include "window_nib.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace kestrin {

WindowNib WindowNib::fromJson(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject())
        throw std::runtime_error("not a window description: " + error.errorString().toStdString());
    const QJsonObject window = doc.object().value(QStringLiteral("window")).toObject();
    const QJsonObject frame = window.value(QStringLiteral("frame")).toObject();
    WindowNib nib;
    nib.title = window.value(QStringLiteral("title")).toString();
    // A missing or non-numeric value reads as 0. An absent x or y therefore means 0, while a frame
    // with a width of 900 and no height is refused by the check below.
    nib.frame = QRect(frame.value(QStringLiteral("x")).toInt(), frame.value(QStringLiteral("y")).toInt(),
                      frame.value(QStringLiteral("width")).toInt(), frame.value(QStringLiteral("height")).toInt());
    if (nib.frame.width() <= 0 || nib.frame.height() <= 0)
        throw std::runtime_error("the window description has no frame");
    // A missing style counts as normal, but the match is exact: "Hidden" with a capital is
    // refused.
    const QString style = window.value(QStringLiteral("titleBarStyle")).toString(QStringLiteral("normal"));
    if (style == QLatin1String("hidden"))
        nib.titleBarStyle = TitleBarStyle::Hidden;
    else if (style != QLatin1String("normal"))
        throw std::runtime_error("unknown title bar style: " + style.toStdString());
    return nib;
}

WindowNib WindowNib::load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    try {
        return fromJson(file.readAll());
    } catch (const std::exception &e) {
        throw std::runtime_error(path.toStdString() + ": " + e.what());
    }
}

} // namespace kestrin
