/*
 * Two label types. PaddingLabel adds per-side insets on top of the base text margins.
 * LocalizableLabel sets its text from its key when awoken from a nib, re-localizes when the
 * language changes, and removes its observer when destroyed.
 */
#include "tarsio/uikit/labels.h"

namespace tarsio {

PaddingLabel::PaddingLabel(QWidget* parent) : platform::TextLabel(parent) {}

QSizeF PaddingLabel::intrinsicContentSize() const {
    return sizeHint();
}

QMarginsF PaddingLabel::textMargins() const {
    // The insets are added to the base margins rather than replacing them.
    return platform::TextLabel::textMargins() +
           QMarginsF(leftInset, topInset, rightInset, bottomInset);
}

LocalizableLabel::LocalizableLabel(QWidget* parent) : platform::TextLabel(parent) {}

LocalizableLabel::~LocalizableLabel() { removeObserver(); }

void LocalizableLabel::localized() { localizeLabel(this, key_); }

void LocalizableLabel::awakeFromNib() {
    localized();
    addLCLLanguageChangeNotification();
}

// Only the text colour changes, through the palette; the text itself is left as it was.
void LocalizableLabel::setText(const QColor& withColor) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, withColor);
    setPalette(p);
}

}  // namespace tarsio
