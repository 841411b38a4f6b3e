#pragma once

// The pictures the app ships (icons and the mascot, under the app's resources
// at :/Kestrin/App/assets/) reach the views as image://asset/<path>, for
// example image://asset/icons/eye.svg.
//
// Qt Quick's own loading of a picture from a file or the resources first asks
// every image-format plugin installed on the machine what it can read: ten
// plugins and their libraries (TIFF, WebP, colour management, ...) loaded at
// start for a few icons, about a megabyte and several milliseconds before the
// first frame. These pictures are SVG and PNG, which the app draws itself
// (SVG with Qt SVG, PNG with Qt's built-in reader), so no plugin loads until
// a picture that needs one (a photo) is shown.

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

class QQmlEngine;

namespace kestrin {

inline constexpr const char *kAssetImageProvider = "asset";

// The size an asset is drawn at, as Qt Quick sizes a picture it reads from a
// file: a drawing (`scalable`, SVG) takes the size asked for (one side given
// keeps its proportions; none asked, its own size); a bitmap keeps its
// proportions and is only made smaller, never larger.
QSize assetDrawSize(QSize natural, QSize requested, bool scalable);

// Draws the asset at `id` ("icons/eye.svg"): a null image when the id is not
// an asset's (only lower-case names of letters, digits, '_' and '-', in
// folders, ending .svg or .png) or the file cannot be read. `naturalSize`
// receives the picture's own size.
QImage drawAsset(const QString &id, QSize requested, QSize *naturalSize = nullptr);

class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// Adds the provider to `engine`, once.
void installAssetImages(QQmlEngine *engine);

} // namespace kestrin
