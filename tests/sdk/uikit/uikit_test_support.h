#pragma once

#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>

#include <QRectF>

#include <memory>

namespace tarsio::test {

// A phone window, shown offscreen so that touches reach it, with the scheduler on a manual
// clock. Views under test are placed in it.
class UiKitFixture {
public:
    UiKitFixture();
    ~UiKitFixture();

    platform::Window* root() const { return root_.get(); }
    platform::ManualClock& clock() { return clock_; }

    // Adds the view to the window at `frame` and runs the passes that load and lay it out.
    template <class T>
    T* place(T* view, const QRectF& frame) {
        addAt(view, frame);
        return view;
    }
    // Runs next-pass work (loading, layout) without moving time.
    void settle();

private:
    void addAt(QWidget* view, const QRectF& frame);
    platform::ManualClock clock_;
    std::unique_ptr<platform::Window> root_;
};

}  // namespace tarsio::test
