#include "tarsio/uikit/labels.h"

#include <QPainter>

#include <cmath>

namespace tarsio {

PaddingLabel::PaddingLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

QSizeF PaddingLabel::intrinsicContentSize() const {
    const QSize natural = QLabel::sizeHint();
    return {natural.width() + leftInset + rightInset, natural.height() + topInset + bottomInset};
}

QSize PaddingLabel::sizeHint() const {
    const QSizeF size = intrinsicContentSize();
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize PaddingLabel::minimumSizeHint() const {
    const QSize natural = QLabel::minimumSizeHint();
    return {natural.width() + static_cast<int>(std::ceil(leftInset + rightInset)),
            natural.height() + static_cast<int>(std::ceil(topInset + bottomInset))};
}

void PaddingLabel::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    if (autoFillBackground()) painter.fillRect(rect(), palette().window());
    const QRectF inner(leftInset, topInset, width() - (leftInset + rightInset),
                       height() - (topInset + bottomInset));
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    int flags = static_cast<int>(alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    painter.drawText(inner, flags, text());
}

LocalizableLabel::LocalizableLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

LocalizableLabel::~LocalizableLabel() { removeObserver(); }

void LocalizableLabel::localized() { localizeLabel(this, key_); }

void LocalizableLabel::awakeFromNib() {
    localized();
    addLCLLanguageChangeNotification();
}

void LocalizableLabel::setText(const QColor& withColor) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, withColor);
    setPalette(p);
}

}  // namespace tarsio
