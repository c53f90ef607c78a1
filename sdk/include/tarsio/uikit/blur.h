#pragma once

#include <QColor>
#include <QImage>

namespace tarsio::blur {

// A separable Gaussian blur (QPainter has none). Works on premultiplied ARGB32 and on Alpha8
// images; other formats are converted to premultiplied ARGB32 first. The result keeps the size and
// device pixel ratio of the input; `sigma` is in pixels and a sigma of 0 or less returns a copy.
QImage gaussianBlur(const QImage& image, double sigma);

// The soft shadow of an image's coverage: its alpha blurred as a drop shadow with the given blur
// (in points, the usual shadow-blur measure: sigma is half of it), painted in `color`, no offset.
QImage shadowOf(const QImage& image, double blurPoints, const QColor& color);

}  // namespace tarsio::blur
