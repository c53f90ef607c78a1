#include <tarsio/core/video_controller.h>

#include <QPainter>

namespace tarsio::core {

VideoView::VideoView(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted (black, then the picture), so nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoView::setFrame(const QVideoFrame& frame) {
    frame_ = frame;
    imageStale_ = true;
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

void VideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage image = currentImage();
    if (image.isNull() || width() <= 0 || height() <= 0) return;

    // Aspect-fill: scale until both sides cover the view, centre, and crop what overflows.
    const QSizeF filled = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - filled.width()) / 2.0, (height() - filled.height()) / 2.0,
                        filled.width(), filled.height());
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

}  // namespace tarsio::core
