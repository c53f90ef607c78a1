#include "support/window_fixture.h"

#include <tarsio/platform/animation.h>
#include <tarsio/platform/view.h>

#include <QCoreApplication>
#include <QWidget>

namespace tarsio::test {

WindowFixture::WindowFixture(bool animations) : root_(std::make_unique<platform::Window>()) {
    if (animations) platform::setAnimationsEnabled(true);
    root_->setBackgroundColor(Qt::white);
    root_->show();
    settle();
}

// The window goes first, so that the work its views leave on the clock runs while the clock is
// still the scheduler's.
WindowFixture::~WindowFixture() {
    root_.reset();
    clock_.flush();
}

void WindowFixture::settle() {
    for (int i = 0; i < 3; ++i) {
        clock_.flush();
        QCoreApplication::processEvents();
    }
}

void WindowFixture::addAt(QWidget* view, const QRectF& frame) {
    if (auto* v = qobject_cast<platform::View*>(view)) {
        v->setFrame(frame);
    } else {
        view->setGeometry(frame.toRect());
    }
    root_->addSubview(view);
    settle();
}

}  // namespace tarsio::test
