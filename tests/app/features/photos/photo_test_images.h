#pragma once

// Pictures for the photo tests: a busy pattern that any blur changes, JPEGs
// that carry an EXIF block (an orientation, a GPS position, a comment), and
// a way to tell whether a region of a decoded picture was blurred.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRect>
#include <QString>
#include <QtEndian>

#include <cmath>

namespace kestrin::testing {

// Squares of 4 pixels in turn black and white, on a tinted ground.
inline QImage checkerImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
            image.setPixel(x, y, dark ? qRgb(10, 20, 40) : qRgb(240, 235, 220));
        }
    return image;
}

// The mean absolute difference of two pictures over `region` (all channels).
inline double meanDifference(const QImage &a, const QImage &b, const QRect &region) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int n = 0;
    for (int row = region.top(); row <= region.bottom(); ++row)
        for (int col = region.left(); col <= region.right(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            n += 3;
        }
    return n ? sum / n : 0;
}

inline QByteArray encoded(const QImage &image, const char *format, int quality = 95, const QString &comment = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!comment.isEmpty())
        writer.setText(QStringLiteral("Description"), comment);
    writer.write(image);
    return bytes;
}

// A JPEG of `image` with an EXIF block right after its start: the
// orientation tag (1 upright, 6 turned a quarter clockwise, ...), a GPS
// latitude reference and a camera make, which no upload may carry on.
inline QByteArray jpegWithExif(const QImage &image, quint16 orientation, const QString &comment = {}) {
    const QByteArray jpeg = encoded(image, "jpeg", 95, comment);
    // TIFF, big-endian: IFD0 with Make, Orientation and a GPS IFD pointer;
    // the GPS IFD with GPSLatitudeRef "S".
    QByteArray tiff;
    auto u16 = [&tiff](quint16 v) { tiff.append(char(v >> 8)).append(char(v & 0xff)); };
    auto u32 = [&tiff](quint32 v) {
        for (int s = 24; s >= 0; s -= 8)
            tiff.append(char((v >> s) & 0xff));
    };
    tiff.append("MM", 2);
    u16(42);
    u32(8);
    const quint32 ifd0Size = 2 + 3 * 12 + 4;
    const quint32 gpsOffset = 8 + ifd0Size;
    const quint32 gpsSize = 2 + 12 + 4;
    const quint32 makeOffset = gpsOffset + gpsSize;
    u16(3);
    u16(0x010F); u16(2); u32(8); u32(makeOffset);             // Make: "Kestrel" + NUL
    u16(0x0112); u16(3); u32(1); u16(orientation); u16(0);    // Orientation
    u16(0x8825); u16(4); u32(1); u32(gpsOffset);              // GPS IFD
    u32(0);
    u16(1);
    u16(0x0001); u16(2); u32(2); tiff.append("S\0\0\0", 4);   // GPSLatitudeRef
    u32(0);
    tiff.append("Kestrel", 8);
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    const quint16 length = quint16(app1.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(app1);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

inline QString writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

} // namespace kestrin::testing
