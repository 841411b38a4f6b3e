/*
 * Serves the pictures in the app's resources to Qt Quick. An id is checked against a strict
 * pattern, looked up under one resource folder and sent to the SVG or the PNG path by its ending.
 * Both paths take their final size from assetDrawSize() and report the picture's own size. An id
 * that fails a check, or a picture that cannot be read, ends as a null image.
 */
#include "asset_images.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>

namespace kestrin {

namespace {

constexpr auto kAssetRoot = ":/Kestrin/App/assets/";

bool isAssetId(const QString &id) {
    // A dot is accepted only before the extension, so an id cannot climb out of the asset folder:
    // "icons/eye.svg" passes, "../eye.svg" does not.
    static const QRegularExpression pattern(QStringLiteral("^(?:[a-z0-9_-]+/)*[a-z0-9_-]+\\.(?:svg|png)$"));
    return pattern.match(id).hasMatch();
}

QImage drawSvg(const QString &path, QSize requested, QSize *naturalSize) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize natural = renderer.defaultSize();
    if (naturalSize)
        *naturalSize = natural;
    const QSize size = assetDrawSize(natural, requested, true);
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

QImage drawPng(const QString &path, QSize requested, QSize *naturalSize) {
    // Named as PNG, the reader takes Qt's own handler without asking plugins.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QSize natural = reader.size();
    if (naturalSize)
        *naturalSize = natural;
    const QSize size = assetDrawSize(natural, requested, false);
    // An unreadable header leaves the size invalid; no scaling is set then, and read() returns the
    // null image.
    if (size.isValid() && size != natural)
        reader.setScaledSize(size);
    return reader.read();
}

} // namespace

QSize assetDrawSize(QSize natural, QSize requested, bool scalable) {
    if (natural.isEmpty())
        return {};
    // Qt marks a side that was not asked for with zero or a negative number; both become 0 here.
    const int w = qMax(0, requested.width());
    const int h = qMax(0, requested.height());
    if (w == 0 && h == 0)
        return natural;
    if (scalable && w > 0 && h > 0)
        return {w, h};
    // The smaller ratio wins, so the result fits both sides. A 200x100 bitmap asked for at 100x80
    // has ratios 0.5 and 0.8 and becomes 100x50; asked for at 400 wide, it keeps its size.
    double ratio = 0.0;
    if (w > 0 && (scalable || w < natural.width()))
        ratio = double(w) / natural.width();
    if (h > 0 && (scalable || h < natural.height())) {
        const double byHeight = double(h) / natural.height();
        if (ratio == 0.0 || byHeight < ratio)
            ratio = byHeight;
    }
    if (ratio <= 0.0)
        return natural;
    // A very flat picture keeps at least one pixel: 1000x2 at width 100 gives a height of 0.2,
    // which rounds to 0.
    return {qMax(1, int(std::lround(natural.width() * ratio))), qMax(1, int(std::lround(natural.height() * ratio)))};
}

QImage drawAsset(const QString &id, QSize requested, QSize *naturalSize) {
    if (naturalSize)
        *naturalSize = QSize();
    if (!isAssetId(id))
        return {};
    const QString path = QLatin1String(kAssetRoot) + id;
    if (!QFile::exists(path))
        return {};
    return id.endsWith(QLatin1String(".svg")) ? drawSvg(path, requested, naturalSize)
                                              : drawPng(path, requested, naturalSize);
}

AssetImageProvider::AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    QSize natural;
    QImage image = drawAsset(id, requestedSize, &natural);
    if (size)
        *size = natural;
    return image;
}

void installAssetImages(QQmlEngine *engine) {
    // The engine owns the provider it is given. The check keeps a second call from replacing one
    // already in use.
    if (engine && !engine->imageProvider(QLatin1String(kAssetImageProvider)))
        engine->addImageProvider(QLatin1String(kAssetImageProvider), new AssetImageProvider);
}

} // namespace kestrin
