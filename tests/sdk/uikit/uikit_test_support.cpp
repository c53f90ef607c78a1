/*
 * Builds and shows the white root window the uikit tests draw into, and brings it to rest after
 * setup and after each added view.
 */
#include "uikit_test_support.h"

#include <QCoreApplication>

namespace tarsio::test {

UiKitFixture::UiKitFixture() : root_(std::make_unique<platform::Window>()) {
    root_->setBackgroundColor(Qt::white);
    root_->show();
    settle();
}

UiKitFixture::~UiKitFixture() = default;

void UiKitFixture::settle() {
    for (int i = 0; i < 3; ++i) {
        clock_.flush();
        QCoreApplication::processEvents();
    }
}

void UiKitFixture::addAt(QWidget* view, const QRectF& frame) {
    // Platform views take the fractional frame; plain widgets get it rounded to whole pixels.
    if (auto* v = qobject_cast<platform::View*>(view)) {
        v->setFrame(frame);
    } else {
        view->setGeometry(frame.toRect());
    }
    root_->addSubview(view);
    settle();
}

}  // namespace tarsio::test
