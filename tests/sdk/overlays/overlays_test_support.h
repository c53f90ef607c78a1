#pragma once

#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>

#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <memory>

namespace tarsio::test {

// A phone window on a manual clock, shown offscreen so that touches reach it, whose root screen
// (a plain white controller) has appeared. Overlays are presented over `screen()`.
class OverlaysFixture {
public:
    OverlaysFixture();
    ~OverlaysFixture();

    platform::Window* window() const { return window_.get(); }
    platform::ViewController* screen() const { return screen_; }
    platform::ManualClock& clock() { return clock_; }
    // Runs next-pass work and pending events without moving time.
    void settle();
    // Moves the clock on, then settles.
    void advance(double seconds);
    // Plays on a phone of this size from now on: the screen's metrics (its safe area too) and the
    // window. The fixture puts the default phone back when it ends.
    void setPhone(const QSizeF& size);
    // A widget's rectangle in the window's coordinates.
    QRectF inWindow(const QWidget* widget) const;

private:
    platform::ManualClock clock_;
    std::unique_ptr<platform::Window> window_;
    QPointer<platform::ViewController> screen_;
};

}  // namespace tarsio::test
