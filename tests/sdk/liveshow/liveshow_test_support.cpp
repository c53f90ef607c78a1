/*
 * Pixel helpers for the live show tests: one paints a widget into a transparent image, the other
 * compares colours per channel, alpha included.
 */
#include "liveshow_test_support.h"

#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace tarsio::test {

QImage render(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // Cleared first so pixels the widget leaves unpainted read as transparent.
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
