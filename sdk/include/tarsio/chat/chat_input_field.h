#pragma once

#include <tarsio/core/base_view.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/text_field.h>

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

namespace tarsio {

// A text button: its title in one colour while enabled and another while disabled (a disabled
// button takes no touches). Touch-up-inside runs onTouchUpInside.
class ChatSendButton : public platform::Control {
    Q_OBJECT

public:
    explicit ChatSendButton(QWidget* parent = nullptr);

    [[nodiscard]] QString title() const { return title_; }
    void setTitle(const QString& title);
    [[nodiscard]] QFont titleFont() const { return font_; }
    void setTitleFont(const QFont& font);
    // The title's colour while enabled (`enabled` true) or disabled.
    [[nodiscard]] QColor titleColor(bool enabled) const;
    void setTitleColor(const QColor& color, bool enabled);
    // The colour the title shows now.
    [[nodiscard]] QColor currentTitleColor() const { return titleColor(isEnabled()); }

protected:
    void draw(QPainter& painter) override;
    void changeEvent(QEvent* event) override;

private:
    QString title_;
    QFont font_;
    QColor enabledColor_;
    QColor disabledColor_;
};

// The chat's message entry bar: a rounded grey field holding a borderless text field with a
// "SEND" button at its right end. It hands each message to its owner through onSendTapped and
// clears itself.
//
// Two states follow the text, re-evaluated at load, on every edit and after every send:
// - empty: the send button is disabled and the return key reads "done" (it hides the keyboard);
// - not empty (spaces count): the button is enabled and the return key reads "send" (it sends).
// The return key is changed, and the keyboard told, only when its type actually changes. A
// desktop keyboard's Return follows the same key, so it sends whatever is typed.
//
// The field builds its content in code; its owner only places and sizes it.
class ChatInputField : public core::BaseView {
    Q_OBJECT

public:
    static constexpr double kCornerRadius = 18;
    static constexpr double kTextMargin = 11;

    explicit ChatInputField(QWidget* parent = nullptr);
    explicit ChatInputField(const QRectF& frame, QWidget* parent = nullptr);
    ~ChatInputField() override;

    // Called with the exact text in the field (never trimmed), once per send.
    std::function<void(const QString& text)> onSendTapped;

    [[nodiscard]] platform::TextField* textField() const { return textField_; }
    [[nodiscard]] ChatSendButton* sendButton() const { return sendButton_; }

    // Sends what is typed: nothing when the field is empty; otherwise onSendTapped (when set) with
    // the text, then the field is emptied. The keyboard stays up. The send button and a return
    // key reading "send" run it.
    virtual void onTapped();
    // Brings up the keyboard (the text field becomes first responder). A tap anywhere on the field
    // runs it.
    virtual void onInputTapped();
    // Brings the send button and the return key in line with the text.
    void textDidChange();
    // The return key: sends when it reads "send", else hides the keyboard. Always true.
    bool textFieldShouldReturn(platform::TextField* textField);

protected:
    void viewDidLoad() override;

private:
    platform::TextField* textField_;
    ChatSendButton* sendButton_;
};

}  // namespace tarsio
