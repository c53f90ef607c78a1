#pragma once

#include "support/window_fixture.h"

#include <QColor>
#include <QImage>
#include <QRectF>

#include <memory>

namespace tarsio::test {

// A phone window on the manual clock with the platform's animations running, so that rises,
// fades and counts can be watched step by step.
class LiveShowFixture : public WindowFixture {
public:
    LiveShowFixture() : WindowFixture(true) {}
};

// The widget drawn into an image at one pixel a point.
QImage render(QWidget* widget);

// Whether two colours match within `tolerance` in each channel.
bool near(const QColor& a, const QColor& b, int tolerance = 8);

}  // namespace tarsio::test
