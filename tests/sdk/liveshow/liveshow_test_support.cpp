#include "liveshow_test_support.h"

#include <tarsio/platform/animation.h>

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace tarsio::test {

LiveShowFixture::LiveShowFixture() : root_(std::make_unique<platform::Window>()) {
    platform::setAnimationsEnabled(true);
    root_->setBackgroundColor(Qt::white);
    root_->show();
    settle();
}

LiveShowFixture::~LiveShowFixture() {
    root_.reset();
    clock_.flush();
}

void LiveShowFixture::settle() {
    for (int i = 0; i < 3; ++i) {
        clock_.flush();
        QCoreApplication::processEvents();
    }
}

void LiveShowFixture::addAt(QWidget* view, const QRectF& frame) {
    if (auto* v = qobject_cast<platform::View*>(view)) {
        v->setFrame(frame);
    } else {
        view->setGeometry(frame.toRect());
    }
    root_->addSubview(view);
    settle();
}

QImage render(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget->render(&painter);
    painter.end();
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace tarsio::test
