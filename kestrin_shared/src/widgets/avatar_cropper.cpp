/*
 * Holds a picture, a zoom and an offset, and works out from them which square of pixels lies under
 * the frame. A new picture or frame size centres the view again; pan and zoomAt change the offset
 * and then clamp it, so that no edge of the picture comes inside the frame. cropRect maps the
 * frame back to picture pixels through the same scale, and croppedJpeg encodes that square.
 */
#include "avatar_cropper.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace kestrin {

AvatarCropper::AvatarCropper(QObject *parent) : QObject(parent) {}

void AvatarCropper::setSource(const QUrl &source) {
    if (source == m_source)
        return;
    m_source = source;
    QImage image;
    if (!source.isEmpty()) {
        QImageReader reader(source.isLocalFile() ? source.toLocalFile() : source.toString());
        // Applies the orientation stored in the file, so that phone photos stand upright before
        // their width and height are used.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    setImage(image);
}

void AvatarCropper::setImage(const QImage &image) {
    m_image = image;
    if (!m_image.isNull() && (m_image.width() > kMaxSide || m_image.height() > kMaxSide))
        m_image = m_image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_zoom = 1;
    centre();
    emit sourceChanged();
    emit geometryChanged();
}

void AvatarCropper::setFrameSize(qreal size) {
    if (qFuzzyCompare(size, m_frame))
        return;
    m_frame = std::max<qreal>(0, size);
    centre();
    emit geometryChanged();
}

qreal AvatarCropper::coverScale() const {
    if (m_image.isNull() || m_frame <= 0)
        return 1;
    // The shorter side just fills the frame: a 2000 by 1500 picture in a frame of 300 gets 0.2 and
    // covers 400 by 300.
    return m_frame / std::min(m_image.width(), m_image.height());
}

qreal AvatarCropper::scale() const { return coverScale() * m_zoom; }

void AvatarCropper::centre() {
    const qreal s = scale();
    m_offset = QPointF((m_frame - m_image.width() * s) / 2, (m_frame - m_image.height() * s) / 2);
    clamp();
}

void AvatarCropper::clamp() {
    const qreal s = scale();
    const qreal minX = m_frame - m_image.width() * s;
    const qreal minY = m_frame - m_image.height() * s;
    // With 400 view pixels over a frame of 300, x stays between -100 and 0. The inner min keeps
    // rounding from lifting the lower bound above 0, which std::clamp does not allow.
    m_offset.setX(std::clamp<qreal>(m_offset.x(), std::min<qreal>(minX, 0), 0));
    m_offset.setY(std::clamp<qreal>(m_offset.y(), std::min<qreal>(minY, 0), 0));
}

void AvatarCropper::setZoom(qreal zoom) { zoomAt(zoom / m_zoom, m_frame / 2, m_frame / 2); }

void AvatarCropper::pan(qreal dx, qreal dy) {
    m_offset += QPointF(dx, dy);
    clamp();
    emit geometryChanged();
}

void AvatarCropper::zoomAt(qreal factor, qreal fx, qreal fy) {
    // The negated test also turns away NaN, which would otherwise stay in the zoom and the offset.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    const qreal before = scale();
    m_zoom = std::clamp<qreal>(m_zoom * factor, 1, kMaxZoom);
    const qreal after = scale();
    // The picture point under (fx, fy) stays there.
    const qreal px = (fx - m_offset.x()) / before;
    const qreal py = (fy - m_offset.y()) / before;
    m_offset = QPointF(fx - px * after, fy - py * after);
    clamp();
    emit geometryChanged();
}

QRectF AvatarCropper::cropRect() const {
    if (m_image.isNull() || m_frame <= 0)
        return {};
    const qreal s = scale();
    const qreal side = std::min<qreal>(m_frame / s, std::min(m_image.width(), m_image.height()));
    const qreal x = std::clamp<qreal>(-m_offset.x() / s, 0, m_image.width() - side);
    const qreal y = std::clamp<qreal>(-m_offset.y() / s, 0, m_image.height() - side);
    return QRectF(x, y, side, side);
}

QImage AvatarCropper::croppedImage() const {
    const QRect r = cropRect().toAlignedRect().intersected(m_image.rect());
    if (r.isEmpty())
        return {};
    // Rounding outwards to whole pixels can leave the sides unequal; taking the shorter one keeps
    // the result square.
    const int side = std::min(r.width(), r.height());
    return m_image.copy(QRect(r.topLeft(), QSize(side, side)));
}

QByteArray AvatarCropper::croppedJpeg() const {
    const QImage image = croppedImage();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", kQuality);
    return bytes;
}

} // namespace kestrin

#include "moc_avatar_cropper.cpp"
