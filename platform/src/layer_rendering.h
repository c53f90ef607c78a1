#pragma once

// Drawing helpers of the view's layer model: rounded shapes, their anti-aliased clip, and soft
// shadows. Free functions over images, so they are tested without any view.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace tarsio::platform {

// A rounded rectangle; the radius is capped at half the shorter side, and 0 gives square corners.
QPainterPath roundedPath(const QRectF& rect, double radius);

// Cuts away, anti-aliased, what lies outside the rounded rectangle `rect` (in the image's logical
// coordinates): pixels on the curved edge keep the share of them that lies inside.
void clipToRoundedRect(QImage& image, const QRectF& rect, double radius);

// A soft shadow ready to draw: `image` (with its own device pixel ratio) covers `rect`.
struct ShadowImage {
    QImage image;
    QRectF rect;
};

// The shadow of what `content` covers (its alpha), with `content` placed at `at`: a Gaussian blur
// whose standard deviation is `radius` points, painted in `color`, reaching three deviations out.
ShadowImage shadowOfContent(const QImage& content, QPointF at, double radius, const QColor& color);
// The same for a filled path, for a device of `devicePixelRatio` pixels a point.
ShadowImage shadowOfPath(const QPainterPath& path, double radius, const QColor& color,
                         double devicePixelRatio);

}  // namespace tarsio::platform
