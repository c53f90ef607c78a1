#pragma once

#include <tarsio/platform/blur.h>

#include <QColor>
#include <QImage>

namespace tarsio::blur {

// The platform's Gaussian blur: `sigma` in pixels, size and device pixel ratio kept.
using platform::gaussianBlur;

// The soft shadow of an image's coverage: its alpha blurred as a drop shadow with the given blur
// (in points, the usual shadow-blur measure: sigma is half of it), painted in `color`, no offset.
QImage shadowOf(const QImage& image, double blurPoints, const QColor& color);

}  // namespace tarsio::blur
