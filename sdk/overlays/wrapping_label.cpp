#include "wrapping_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace tarsio::overlays_detail {

namespace {
// Lays `text` out in lines of `width`; answers the height taken.
double layOut(QTextLayout& layout, const QString& text, const QFont& font, Qt::Alignment alignment,
              double width) {
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text);
    layout.setFont(font);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}
}  // namespace

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

double WrappingLabel::textHeight(double width) const {
    if (text().isEmpty() || width <= 0) return 0;
    QTextLayout layout;
    return std::ceil(layOut(layout, text(), font(), alignment(), width));
}

int WrappingLabel::heightForWidth(int width) const {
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

void WrappingLabel::paintEvent(QPaintEvent*) {
    QTextLayout layout;
    const double height = layOut(layout, text(), font(), alignment(), width());
    double top = 0;
    if (alignment() & Qt::AlignVCenter) top = (this->height() - height) / 2;
    if (alignment() & Qt::AlignBottom) top = this->height() - height;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layout.draw(&painter, QPointF(0, std::max(0.0, top)));
}

}  // namespace tarsio::overlays_detail
