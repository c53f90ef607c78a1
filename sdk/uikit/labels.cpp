#include "tarsio/uikit/labels.h"

#include <QPainter>
#include <QStyle>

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
    if (topInset == 0 && bottomInset == 0 && leftInset == 0 && rightInset == 0) {
        QLabel::paintEvent(event);  // no margins: exactly a plain label
        return;
    }
    // The label's own text drawing, into its rectangle shrunk by the insets. The background (when
    // the label fills one) is painted by the widget before this.
    QPainter painter(this);
    const QRectF inner(leftInset, topInset, width() - (leftInset + rightInset),
                       height() - (topInset + bottomInset));
    int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
    if (wordWrap()) flags |= Qt::TextWordWrap;
    style()->drawItemText(&painter, inner.toAlignedRect(), flags, palette(), isEnabled(), text(),
                          foregroundRole());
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
