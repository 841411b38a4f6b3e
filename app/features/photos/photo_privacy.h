#pragma once

// The privacy half of sharing a photo: boxes drawn around children's faces
// as fractions of the shown photo, the pixel boxes they give on a decoded
// photo, the Gaussian blur of a box, and one copy of a photo per boxed child
// in which every other child's box is blurred. Photos are decoded with their
// orientation applied (the way the editor shows them) and every picture that
// leaves the machine is written anew from its pixels alone: no EXIF, no GPS,
// no comments, no colour profile.

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

#include <optional>
#include <stdexcept>

namespace kestrin {

// A tagged child's box: left, top, right and bottom as fractions (0..1) of
// the photo's width and height.
struct ChildBox {
    QString childId;
    QRectF box;
    bool operator==(const ChildBox &) const = default;
};

// A tagged child as the box editor shows it: id and first name.
struct PhotoTaggedChild {
    QString id;
    QString name;
    bool operator==(const PhotoTaggedChild &) const = default;
};

// The radius the other children's boxes are blurred with.
inline constexpr int kPrivacyBlurRadius = 20;
// The JPEG quality of the copies and of re-encoded uploads.
inline constexpr int kPrivacyJpegQuality = 85;

// The 2·radius+1 weights of the Gaussian blur: exp(−i²/(2σ²)) for i from
// −radius to radius with σ = 2/3 of the radius, scaled to sum 1. Computed
// once per radius.
const QVector<double> &gaussianKernel(int radius);

// The pixel box of a normalised box on a photo of `size`: each edge rounded
// to the nearest pixel (halves away from zero), the left and top clamped to
// 0..w−1 and 0..h−1, the right and bottom to 0..w and 0..h.
QRect pixelBox(const QRectF &normalized, const QSize &size);

// Blurs `region` of `image` on its own (pixels outside it are neither read
// nor changed) with the separable Gaussian blur of `radius`. The image is
// converted to a 32-bit format first when it is not one.
void blurRegion(QImage &image, const QRect &region, int radius = kPrivacyBlurRadius);

// The copy of `photo` for the box at `index` of `boxes`: every other box with
// a pixel width and height of at least 1 blurred, in the order of the boxes.
QImage privacyCopy(const QImage &photo, const QList<ChildBox> &boxes, int index);

class PhotoPrivacyError : public std::runtime_error {
public:
    explicit PhotoPrivacyError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Decodes image bytes with their orientation (an EXIF orientation tag)
// applied; throws PhotoPrivacyError when they are no picture.
QImage decodeOrientedPhoto(const QByteArray &bytes);
// The size a photo shows at once its orientation is applied, without
// decoding its pixels; an invalid size when it is no picture.
QSize orientedPhotoSize(const QString &file);

// The pixels alone, composed onto white, in sRGB: nothing of the decoded
// file's metadata is kept.
QImage cleanPixels(const QImage &image);
// A JPEG of the pixels alone (see cleanPixels).
QByteArray encodeCleanJpeg(const QImage &image, int quality = kPrivacyJpegQuality);

// A picture as it is uploaded: decoded with its orientation, written anew as
// a JPEG, with the extension of the type written.
struct EncodedPhoto {
    QByteArray bytes;
    QString fileExt;
};
EncodedPhoto reencodeForUpload(const QByteArray &bytes);

// The same steps on the thread pool. Each fails with PhotoPrivacyError.
QCoro::Task<QImage> decodeOrientedPhotoAsync(QByteArray bytes);
QCoro::Task<QByteArray> privacyCopyJpegAsync(QImage photo, QList<ChildBox> boxes, int index);
QCoro::Task<EncodedPhoto> reencodeForUploadAsync(QByteArray bytes);

} // namespace kestrin
