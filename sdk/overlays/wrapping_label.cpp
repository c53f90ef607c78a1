/*
 * Shows a plain-text label with word wrap whose height for a given width and whose painting both
 * come from platform::layOutText, so the measured height matches the drawn lines. The size hint is
 * the text as one unbroken line, and the minimum size is zero, so a layout can make the label as
 * narrow as it needs.
 */
#include "wrapping_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tarsio::overlays_detail {

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

double WrappingLabel::textHeight(double width) const {
    // Empty text, or a width of zero or less, measures 0 high.
    if (text().isEmpty() || width <= 0) return 0;
    return platform::layOutText(text(), font(), QSizeF(width, 0), 0, alignment()).size().height();
}

int WrappingLabel::heightForWidth(int width) const {
    // The height is truncated to an int, not rounded up.
    return static_cast<int>(textHeight(width));
}

QSize WrappingLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize WrappingLabel::minimumSizeHint() const {
    return {0, 0};
}

platform::TextLines WrappingLabel::shownLines() const {
    if (text().isEmpty() || width() <= 0 || height() <= 0) return {};
    // The lines are laid out in the label's current size, so text taller than the label is cut to
    // what layOutText fits.
    return platform::layOutText(text(), font(), QSizeF(size()), 0, alignment());
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    platform::drawTextLines(painter, shownLines());
}

}  // namespace tarsio::overlays_detail
