/*
 * Provides views and a control whose corner radius also decides clipping: a radius above zero
 * turns clipping to bounds on, and zero or less turns it off. RoundedView and RoundedButton send
 * setCornerRadius through that rule. RoundRectsView and CircularView set a fixed radius of 10, or
 * half the frame's shorter side, in awakeFromNib, and always clip.
 */
#include "tarsio/uikit/rounded_views.h"

#include <algorithm>

namespace tarsio {

RoundedView::RoundedView(QWidget* parent) : platform::View(parent) { configure(); }

RoundedView::RoundedView(const QRectF& frame, QWidget* parent) : platform::View(frame, parent) {
    configure();
}

void RoundedView::setCornerRadius(double radius) {
    platform::View::setCornerRadius(radius);
    // A radius of zero or less turns clipping off again.
    setClipsToBounds(radius > 0);
}

// Writes the present radius back: construction leaves radius and masking as they were.
void RoundedView::configure() { platform::View::setCornerRadius(cornerRadius()); }

RoundedButton::RoundedButton(QWidget* parent) : platform::Control(parent) { configure(); }

void RoundedButton::setCornerRadius(double radius) {
    platform::Control::setCornerRadius(radius);
    setClipsToBounds(radius > 0);
}

void RoundedButton::setCornerBasedOnHeight(bool based) {
    cornerBasedOnHeight_ = based;
    // Only the bounds at the time of the call are used, and turning the flag off keeps the current
    // radius. Example: 120×44 bounds give a radius of 22.
    if (based) setCornerRadius(std::min(bounds().width(), bounds().height()) / 2.0);
}

void RoundedButton::configure() { platform::Control::setCornerRadius(cornerRadius()); }

RoundRectsView::RoundRectsView(QWidget* parent) : platform::View(parent) {}

RoundRectsView::RoundRectsView(const QRectF& frame, QWidget* parent)
    : platform::View(frame, parent) {}

void RoundRectsView::awakeFromNib() {
    setCornerRadius(10);
    setClipsToBounds(true);
}

CircularView::CircularView(QWidget* parent) : platform::View(parent) {}

CircularView::CircularView(const QRectF& frame, QWidget* parent) : platform::View(frame, parent) {}

void CircularView::awakeFromNib() {
    const QRectF f = frame();
    // Half the shorter side turns a square into a circle; a 60×40 frame gets radius 20, a capsule.
    setCornerRadius(std::min(f.width(), f.height()) / 2.0);
    setClipsToBounds(true);
}

}  // namespace tarsio
