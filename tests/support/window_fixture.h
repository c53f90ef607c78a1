#pragma once

#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>

#include <QRectF>

#include <memory>

class QWidget;

namespace tarsio::test {

// A phone window, shown offscreen so that touches reach it, with the scheduler on a manual clock.
// Views under test are placed in it. With `animations` set, the platform's animations run (on the
// manual clock) instead of jumping to their ends.
class WindowFixture {
public:
    explicit WindowFixture(bool animations = false);
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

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

}  // namespace tarsio::test
