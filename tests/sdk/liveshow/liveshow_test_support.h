#pragma once

#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>

#include <QColor>
#include <QImage>
#include <QRectF>

#include <memory>

namespace tarsio::test {

// A phone window, shown offscreen so that touches reach it, with the scheduler on a manual clock
// and animations on. Views under test are placed in it.
class LiveShowFixture {
public:
    LiveShowFixture();
    ~LiveShowFixture();

    platform::Window* root() const { return root_.get(); }
    platform::ManualClock& clock() { return clock_; }

    // Adds the view to the window at `frame` and runs the passes that load and lay it out.
    template <class T>
    T* place(T* view, const QRectF& frame) {
        addAt(view, frame);
        return view;
    }
    // Runs next-pass work (loading, layout, launches) without moving time.
    void settle();

private:
    void addAt(QWidget* view, const QRectF& frame);
    platform::ManualClock clock_;
    std::unique_ptr<platform::Window> root_;
};

// The widget drawn into an image at one pixel a point.
QImage render(QWidget* widget);

// Whether two colours match within `tolerance` in each channel.
bool near(const QColor& a, const QColor& b, int tolerance = 8);

}  // namespace tarsio::test
