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

#include <array>
#include <memory>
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

// The widths of the three box blurs that together stand for the Gaussian
// blur of `radius` (odd, so that each is centred on its pixel).
std::array<int, 3> boxBlurWidths(int radius);

// Blurs `region` of `image` on its own (pixels outside it are neither read
// nor changed), in place: three integer box blurs across and three down,
// which come close to the Gaussian blur of `radius` (gaussianKernel); a
// region narrower or lower than that blur's 2·radius+1 weights is blurred
// with the weights themselves. The image is converted to a 32-bit format
// first when it is not one.
void blurRegion(QImage &image, const QRect &region, int radius = kPrivacyBlurRadius);

class PhotoPrivacyError : public std::runtime_error {
public:
    explicit PhotoPrivacyError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The copies of one photo, one per box, made one after the other on one
// working image: the photo itself, made clean (see makeClean) when it is
// handed over, or a single copy of it when the caller still holds it. Each
// box's own pixels are kept aside; when no two boxes overlap each is blurred
// once and the copies only trade a box's two versions, otherwise every copy
// blurs the other boxes again from the clean pixels, in the order of the boxes.
class PrivacyCopies {
public:
    // Throws PhotoPrivacyError when the photo cannot be made clean.
    PrivacyCopies(QImage photo, const QList<ChildBox> &boxes);
    int count() const { return int(m_boxes.size()); }
    // The copy for the box at `index`: every other box with a pixel width
    // and height of at least 1 blurred. It stays as it is until the next call.
    const QImage &copyFor(int index);
    // That copy as a JPEG, with nothing but its pixels.
    QByteArray jpegFor(int index, int quality = kPrivacyJpegQuality);

private:
    void keepOriginal(int i);
    void pasteOriginal(int i);

    QImage m_work;
    QList<QRect> m_boxes;    // pixel boxes; empty for a box without a whole pixel
    QList<QImage> m_patches; // a box's other version (its own pixels until first blurred)
    QList<bool> m_blurred;   // whether the working image shows the box blurred
    bool m_overlapping = false;
};

// The copy of `photo` for the box at `index` of `boxes` (see PrivacyCopies).
QImage privacyCopy(const QImage &photo, const QList<ChildBox> &boxes, int index);

// Decodes image bytes with their orientation (an EXIF orientation tag)
// applied; throws PhotoPrivacyError when they are no picture.
QImage decodeOrientedPhoto(const QByteArray &bytes);
// The size a photo shows at once its orientation is applied, without
// decoding its pixels; an invalid size when it is no picture.
QSize orientedPhotoSize(const QString &file);

// Brings an image to opaque 32-bit pixels in sRGB, composed onto white, in
// its own pixels where it can (it is copied only when it is shared).
void makeClean(QImage &image);
// The pixels alone, composed onto white, in sRGB: nothing of the decoded
// file's metadata is kept.
QImage cleanPixels(const QImage &image);
// A JPEG of an image's pixels alone: no text, comment or colour profile it
// carries is written. For images made clean (makeClean).
QByteArray encodeJpeg(const QImage &clean, int quality = kPrivacyJpegQuality);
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
// The copies of a photo handed over (see PrivacyCopies), and then each
// copy's JPEG in turn, one at a time.
QCoro::Task<std::shared_ptr<PrivacyCopies>> privacyCopiesAsync(QImage photo, QList<ChildBox> boxes);
QCoro::Task<QByteArray> privacyCopyJpegAsync(std::shared_ptr<PrivacyCopies> copies, int index);
QCoro::Task<EncodedPhoto> reencodeForUploadAsync(QByteArray bytes);

} // namespace kestrin
