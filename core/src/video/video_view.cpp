#include <tarsio/core/video_controller.h>

#include <QPainter>

namespace tarsio::core {

VideoView::VideoView(QWidget* parent) : platform::View(parent) {
    setBackgroundColor(Qt::black);
}

void VideoView::setFrame(const QVideoFrame& frame, const QImage& picture,
                         const QRect& pictureRegion) {
    frame_ = frame;
    const bool whole = pictureRegion.isEmpty() || !frame.isValid() ||
                       pictureRegion == QRect(QPoint(0, 0), frame.size());
    image_ = whole ? picture : QImage();
    imageStale_ = image_.isNull();
    part_ = whole ? QImage() : picture;
    partRegion_ = whole ? QRect() : pictureRegion;
    update();
}

QImage VideoView::currentImage() const {
    // Frames are converted only when drawn or asked for, never once per decoded frame.
    if (imageStale_) {
        image_ = frame_.isValid() ? frame_.toImage() : QImage();
        imageStale_ = false;
    }
    return image_;
}

void VideoView::draw(QPainter& painter) {
    if (width() <= 0 || height() <= 0) return;
    const QSize frameSize = frame_.isValid() ? frame_.size() : image_.size();
    if (frameSize.isEmpty()) return;

    // Aspect-fill: scale until both sides cover the view, centre, and crop what overflows.
    const QSizeF filled =
        QSizeF(frameSize).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - filled.width()) / 2.0, (height() - filled.height()) / 2.0,
                        filled.width(), filled.height());
    const double scale = filled.width() / frameSize.width();
    // The part of the frame the view shows; the decoder's part serves when it covers it (it
    // was cut for this view's size, and the view may have been resized since).
    const QRectF shown = QRectF(-target.x() / scale, -target.y() / scale, width() / scale,
                                height() / scale)
                             .intersected(QRectF(QPointF(0, 0), QSizeF(frameSize)))
                             .adjusted(0.01, 0.01, -0.01, -0.01);
    QImage image;
    QRectF drawn = target;
    if (!part_.isNull() && QRectF(partRegion_).contains(shown)) {
        image = part_;
        drawn = QRectF(target.x() + partRegion_.x() * scale, target.y() + partRegion_.y() * scale,
                       partRegion_.width() * scale, partRegion_.height() * scale);
    } else {
        image = currentImage();
    }
    if (image.isNull()) return;
    painter.save();
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(drawn, image);
    painter.restore();
}

}  // namespace tarsio::core
