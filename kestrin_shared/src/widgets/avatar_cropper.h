#pragma once

// The square crop step of the avatar upload: the picked picture under a
// square frame that the user pans (drag) and zooms (wheel or slider). The
// picture always covers the frame; the result is the square under the frame,
// as a JPEG of quality 90.

#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QRectF>
#include <QUrl>

namespace kestrin {

class AvatarCropper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY sourceChanged)
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY sourceChanged)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY sourceChanged)
    Q_PROPERTY(qreal frameSize READ frameSize WRITE setFrameSize NOTIFY geometryChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY geometryChanged)
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY geometryChanged)
    Q_PROPERTY(qreal offsetX READ offsetX NOTIFY geometryChanged)
    Q_PROPERTY(qreal offsetY READ offsetY NOTIFY geometryChanged)

public:
    explicit AvatarCropper(QObject *parent = nullptr);

    static constexpr int kMaxSide = 2000;  // larger pictures are scaled down first
    static constexpr qreal kMaxZoom = 4;
    static constexpr int kQuality = 90;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    // Loads a picture directly (tests, and callers that hold one).
    void setImage(const QImage &image);
    bool ready() const { return !m_image.isNull(); }
    int imageWidth() const { return m_image.width(); }
    int imageHeight() const { return m_image.height(); }

    // The side of the square frame on screen, in view pixels.
    qreal frameSize() const { return m_frame; }
    void setFrameSize(qreal size);
    // View pixels per picture pixel: the cover scale times the zoom.
    qreal scale() const;
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    // Where the picture's top-left corner lies relative to the frame's (never positive).
    qreal offsetX() const { return m_offset.x(); }
    qreal offsetY() const { return m_offset.y(); }

    Q_INVOKABLE void pan(qreal dx, qreal dy);
    // Zooms by a factor, keeping the point (fx, fy) of the frame in place.
    Q_INVOKABLE void zoomAt(qreal factor, qreal fx, qreal fy);
    // The square of the picture under the frame, in picture pixels.
    Q_INVOKABLE QRectF cropRect() const;
    QImage croppedImage() const;
    Q_INVOKABLE QByteArray croppedJpeg() const;

signals:
    void sourceChanged();
    void geometryChanged();

private:
    qreal coverScale() const;
    void centre();
    void clamp();

    QUrl m_source;
    QImage m_image;
    qreal m_frame = 0;
    qreal m_zoom = 1;
    QPointF m_offset;
};

} // namespace kestrin
