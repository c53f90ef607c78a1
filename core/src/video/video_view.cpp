#include <tarsio/core/video_controller.h>

#include <QPainter>

namespace tarsio::core {

VideoView::VideoView(QWidget* parent) : platform::View(parent) {
    setBackgroundColor(Qt::black);
}

void VideoView::setFrame(const QVideoFrame& frame, const QImage& picture) {
    frame_ = frame;
    image_ = picture;
    imageStale_ = picture.isNull();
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
    const QImage image = currentImage();
    if (image.isNull() || width() <= 0 || height() <= 0) return;

    // Aspect-fill: scale until both sides cover the view, centre, and crop what overflows.
    const QSizeF filled =
        QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - filled.width()) / 2.0, (height() - filled.height()) / 2.0,
                        filled.width(), filled.height());
    painter.save();
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

}  // namespace tarsio::core
