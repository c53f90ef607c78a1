/*
 * Turns an image into a blurred, single-colour silhouette built from its alpha alone; a null image
 * comes back unchanged.
 */
#include "tarsio/uikit/blur.h"

namespace tarsio::blur {

QImage shadowOf(const QImage& image, double blurPoints, const QColor& color) {
    if (image.isNull()) return image;
    QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    const double sigma = blurPoints / 2.0 * image.devicePixelRatio();
    return platform::paintedThrough(gaussianBlur(alpha, sigma), color);
}

}  // namespace tarsio::blur
