#include "layer_rendering.h"

#include <tarsio/platform/blur.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarsio::platform {

namespace {

// A shadow is blurred at a resolution where its deviation spans this many pixels, then scaled up
// smoothly: a wide blur has no detail to keep, and blurring at full resolution would cost the
// square of the device ratio times the radius per pixel.
constexpr double kShadowPixelsPerDeviation = 4.0;

// How far a Gaussian shadow reaches beyond its shape, in points.
double shadowReach(double radius) {
    return std::ceil(3.0 * std::max(0.0, radius));
}

// Pixels a point at which to blur a shadow drawn for a device of `devicePixelRatio`.
double shadowScale(double radius, double devicePixelRatio) {
    if (!(radius > 0)) return devicePixelRatio;
    return std::min(devicePixelRatio, kShadowPixelsPerDeviation / radius);
}

QImage transparentImage(const QSizeF& logicalSize, double scale) {
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(logicalSize.width() * scale))),
                       std::max(1, static_cast<int>(std::ceil(logicalSize.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Blurs the coverage (drawn at `scale` pixels a point, its top-left at `origin`) into a shadow.
ShadowImage finishShadow(const QImage& coverage, double scale, double radius, const QColor& color,
                         QPointF origin) {
    QImage blurred = gaussianBlur(coverage.convertToFormat(QImage::Format_Alpha8), radius * scale);
    blurred.setDevicePixelRatio(scale);
    ShadowImage shadow;
    shadow.image = paintedThrough(blurred, color);
    shadow.rect = QRectF(origin, QSizeF(coverage.size()) / scale);
    return shadow;
}

}  // namespace

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r > 0) {
        path.addRoundedRect(rect, r, r);
    } else {
        path.addRect(rect);
    }
    return path;
}

void clipToRoundedRect(QImage& image, const QRectF& rect, double radius) {
    if (image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Everything but the shape, erased with anti-aliasing: an edge pixel keeps the part of its
    // coverage that lies inside the curve.
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()).adjusted(-1, -1, 1, 1));
    outside.addPath(roundedPath(rect, radius));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(outside, Qt::black);
}

ShadowImage shadowOfContent(const QImage& content, QPointF at, double radius, const QColor& color) {
    if (content.isNull()) return {};
    const double reach = shadowReach(radius);
    const double scale = shadowScale(radius, content.devicePixelRatio());
    const QSizeF size = content.deviceIndependentSize();
    QImage coverage = transparentImage(size + QSizeF(2 * reach, 2 * reach), scale);
    // Averaged down first: drawing a large image straight into a small one samples only a few
    // of its pixels, and thin content would flicker in and out of its shadow.
    const QSize scaledPixels = (size * scale).toSize().expandedTo(QSize(1, 1));
    const QImage scaled =
        scaledPixels == content.size()
            ? content
            : content.scaled(scaledPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage placed = scaled;
        placed.setDevicePixelRatio(1.0);
        painter.drawImage(QRectF(QPointF(reach, reach) * scale, size * scale), placed);
    }
    return finishShadow(coverage, scale, radius, color, at - QPointF(reach, reach));
}

ShadowImage shadowOfPath(const QPainterPath& path, double radius, const QColor& color,
                         double devicePixelRatio) {
    if (path.isEmpty()) return {};
    const double reach = shadowReach(radius);
    const double scale = shadowScale(radius, devicePixelRatio);
    const QRectF bounds = path.boundingRect();
    const QPointF origin = bounds.topLeft() - QPointF(reach, reach);
    QImage coverage = transparentImage(bounds.size() + QSizeF(2 * reach, 2 * reach), scale);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.translate(-origin);
        painter.fillPath(path, Qt::black);
    }
    return finishShadow(coverage, scale, radius, color, origin);
}

}  // namespace tarsio::platform
