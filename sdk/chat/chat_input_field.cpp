/*
 * A rounded text-entry panel whose send button sits inside the text field as its right view, and a
 * button that draws its own title. The panel builds both subviews unparented, then adopts them in
 * viewDidLoad, where it also wires the field's return, editing and tap callbacks. textDidChange
 * keeps the button and return key in step with the text: empty text disables sending and shows a
 * done key. Sending hands the text to onSendTapped and then clears the field.
 */
#include <tarsio/chat/chat_input_field.h>

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/text_lines.h>

#include "chat/chat_style.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

namespace tarsio {

namespace {
const QSizeF kSendButtonSize(60, 24);
constexpr double kTextSize = 12;
constexpr double kSendTitleSize = 14;
}  // namespace

ChatSendButton::ChatSendButton(QWidget* parent) : platform::Control(parent) {}

void ChatSendButton::setTitle(const QString& title) {
    title_ = title;
    update();
}

void ChatSendButton::setTitleFont(const QFont& font) {
    font_ = font;
    update();
}

QColor ChatSendButton::titleColor(bool enabled) const {
    return enabled ? enabledColor_ : disabledColor_;
}

// The conditional yields a reference, so this one assignment writes either the enabled or the
// disabled colour.
void ChatSendButton::setTitleColor(const QColor& color, bool enabled) {
    (enabled ? enabledColor_ : disabledColor_) = color;
    update();
}

// The title is laid out as a single line centred in the button's bounds and drawn from its
// top-left corner.
void ChatSendButton::draw(QPainter& painter) {
    painter.setPen(currentTitleColor());
    platform::drawTextLines(
        painter, platform::layOutText(title_, font_, bounds().size(), 1, Qt::AlignCenter),
        bounds().topLeft());
}

void ChatSendButton::changeEvent(QEvent* event) {
    platform::Control::changeEvent(event);
    // Changing the enabled state alone would not repaint the button, so the title would keep its
    // old colour.
    if (event->type() == QEvent::EnabledChange) update();
}

ChatInputField::ChatInputField(QWidget* parent) : ChatInputField(QRectF(), parent) {}

// Both subviews start without a parent; the destructor frees them if viewDidLoad never adopted
// them.
ChatInputField::ChatInputField(const QRectF& frame, QWidget* parent)
    : core::BaseView(frame, parent),
      textField_(new platform::TextField()),
      sendButton_(new ChatSendButton()) {
    textField_->setBackgroundColor(Qt::transparent);
    textField_->setTextColor(Qt::black);
    textField_->setFont(platform::Fonts::systemFont(kTextSize));

    sendButton_->setFrame(QRectF(QPointF(0, 0), kSendButtonSize));
    sendButton_->setBackgroundColor(Qt::transparent);
    sendButton_->setTitle(QStringLiteral("SEND"));
    sendButton_->setTitleColor(chat_style::accent(), true);
    sendButton_->setTitleColor(chat_style::secondary(), false);
    sendButton_->setTitleFont(platform::Fonts::systemFont(kSendTitleSize, QFont::DemiBold));
    sendButton_->onTouchUpInside = [this] { onTapped(); };
}

// Once the view has loaded, the text field and the send button (inside the text field) are
// children and go with the field; a field deleted before that still holds them alone.
ChatInputField::~ChatInputField() {
    if (textField_->parentWidget() == nullptr) delete textField_;
    if (sendButton_->parentWidget() == nullptr) delete sendButton_;
}

void ChatInputField::viewDidLoad() {
    core::BaseView::viewDidLoad();
    setBackgroundColor(chat_style::fieldFill());
    setCornerRadius(kCornerRadius);
    // The text field is added before the button becomes its right view, so the button ends up
    // inside the field.
    core::addSubviewAndFit(this, textField_, kTextMargin);
    textField_->setRightView(sendButton_);
    textField_->onReturn = [this] { textFieldShouldReturn(textField_); };
    textField_->setPlaceholder(QStringLiteral("Say Something..."));
    textField_->setPlaceholderColor(chat_style::secondary());
    textField_->onEditingChanged = [this] { textDidChange(); };
    addGestureRecognizer(new platform::TapGestureRecognizer(
        [this](platform::GestureRecognizer&) { onInputTapped(); }));
    // Running once at load sets the starting state: an empty field disables the button and shows a
    // done key.
    textDidChange();
}

void ChatInputField::textDidChange() {
    const bool empty = textField_->text().isEmpty();
    sendButton_->setEnabled(!empty);
    const auto key = empty ? platform::ReturnKeyType::done : platform::ReturnKeyType::send;
    // Input views reload only when the key type actually changes, not on every keystroke.
    if (textField_->returnKeyType() != key) {
        textField_->setReturnKeyType(key);
        textField_->reloadInputViews();
    }
}

void ChatInputField::onTapped() {
    const QString text = textField_->text();
    if (text.isEmpty()) return;
    if (onSendTapped) {
        QPointer<ChatInputField> self(this);
        const auto send = onSendTapped;  // the owner may replace it while it runs
        send(text);
        if (self.isNull()) return;  // the owner closed the chat on it
    }
    // The field is also cleared when no callback is set; after a callback, it is cleared only if
    // the field still exists.
    textField_->setText(QString());
    textDidChange();
}

void ChatInputField::onInputTapped() {
    textField_->becomeFirstResponder();
}

bool ChatInputField::textFieldShouldReturn(platform::TextField* textField) {
    // The key is send only while there is text: Return then sends, otherwise it dismisses the
    // keyboard.
    if (textField->returnKeyType() == platform::ReturnKeyType::send) {
        onTapped();
    } else {
        textField->resignFirstResponder();
    }
    return true;
}

}  // namespace tarsio
