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
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    if (height <= this->height() + 0.5) {
        double top = 0;
        if (alignment() & Qt::AlignVCenter) top = (this->height() - height) / 2;
        if (alignment() & Qt::AlignBottom) top = this->height() - height;
        layout.draw(&painter, QPointF(0, top));
        return;
    }
    // Taller than the label: the lines that fit whole, the last of them ending in an ellipsis
    // where the rest of the text is left out, and no line cut through at the bottom.
    int whole = 0;
    while (whole < layout.lineCount() &&
           layout.lineAt(whole).rect().bottom() <= this->height() + 0.5) {
        ++whole;
    }
    if (whole == 0) return;
    for (int i = 0; i + 1 < whole; ++i) layout.lineAt(i).draw(&painter, QPointF(0, 0));
    const QTextLine last = layout.lineAt(whole - 1);
    const QString rest = text().mid(last.textStart()).simplified();
    const QFontMetricsF metrics(font());
    // The line's own words with the ellipsis after them, cut further only when they leave it no
    // room.
    QString shown = text().mid(last.textStart(), last.textLength()).trimmed() + QChar(0x2026);
    if (metrics.horizontalAdvance(shown) > width())
        shown = metrics.elidedText(rest, Qt::ElideRight, width());
    painter.setFont(font());
    painter.drawText(QRectF(0, last.y(), width(), last.height()),
                     static_cast<int>((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                     shown);
}

}  // namespace tarsio::overlays_detail
