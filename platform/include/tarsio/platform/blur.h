#pragma once

#include <QColor>
#include <QImage>

namespace tarsio::platform {

// A separable Gaussian blur (QPainter has none). Works on premultiplied ARGB32 and on Alpha8
// images; other formats are converted to premultiplied ARGB32 first. The result keeps the size and
// device pixel ratio of the input; `sigma` is in pixels and a sigma of 0 or less returns a copy.
// Pixels outside the image count as transparent, so coverage fades out at the edges.
QImage gaussianBlur(const QImage& image, double sigma);

// `color` painted through the alpha of `coverage`, pixel for pixel, as a premultiplied ARGB32
// image of the same size and device pixel ratio.
QImage paintedThrough(const QImage& coverage, const QColor& color);

}  // namespace tarsio::platform
