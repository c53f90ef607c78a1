/*
 * Builds the phone window that the overlay tests run in, with its root controller shown at
 * construction. Every change is followed by settle, which flushes the fixture's manual clock and
 * then processes Qt events, three times over. Time on that clock passes only when it is advanced.
 */
#include "overlays_test_support.h"

#include <tarsio/platform/animation.h>
#include <tarsio/platform/screen.h>

#include <QCoreApplication>

namespace tarsio::test {

OverlaysFixture::OverlaysFixture()
    : window_(std::make_unique<platform::Window>()),
      screen_(new platform::ViewController(window_.get())) {
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();
    settle();
}

OverlaysFixture::~OverlaysFixture() {
    window_.reset();
    // Restoring the main screen's defaults undoes any setPhone.
    platform::Screen::main().reset();
}

void OverlaysFixture::setPhone(const QSizeF& size) {
    platform::Screen::main().setSize(size);
    window_->setFixedSize(size.toSize());
    platform::performWithoutAnimation([&] { window_->setFrame(QRectF(QPointF(0, 0), size)); });
    window_->layoutIfNeeded();
    settle();
}

QRectF OverlaysFixture::inWindow(const QWidget* widget) const {
    return {widget->mapTo(window_.get(), QPoint(0, 0)), QSizeF(widget->size())};
}

void OverlaysFixture::settle() {
    for (int i = 0; i < 3; ++i) {
        clock_.flush();
        QCoreApplication::processEvents();
    }
}

void OverlaysFixture::advance(double seconds) {
    clock_.advance(seconds);
    settle();
}

}  // namespace tarsio::test
