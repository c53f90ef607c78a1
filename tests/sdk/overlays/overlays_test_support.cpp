#include "overlays_test_support.h"

#include <QCoreApplication>

namespace tarsio::test {

OverlaysFixture::OverlaysFixture()
    : window_(std::make_unique<platform::Window>()),
      screen_(new platform::ViewController(window_.get())) {
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();
    settle();
}

OverlaysFixture::~OverlaysFixture() = default;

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
