#pragma once

#include <tarsio/platform/view.h>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>

#include <functional>

class QLineEdit;

namespace tarsio::platform {

// The key the keyboard shows for return, as the input method is told (Qt::ImEnterKeyType).
enum class ReturnKeyType { standard, done, go, next, search, send };

// A one-line text entry as a View: borderless, on a clear background (the view's own background,
// corners and border show around it), with an optional view at its right end (a send button). Its
// font and colours are the ones set here, whatever style sheet the application or a widget around
// the field has: a style sheet neither restyles the text nor draws a panel, border or padding.
//
// Editing. The field is the first responder while its editor has the keyboard focus:
// becomeFirstResponder() takes the focus (activating the window, as the phone's key window always
// is), resignFirstResponder() gives it up, and a press on the editor takes it too; activating
// the window does not. Tabbing does on a desktop display (where no stand-in keyboard is posted,
// see below), not where the phone's keyboard is stood in for. onEditingChanged
// runs after every change the user makes to the text (not after setText); onReturn runs when
// return is pressed. Text set or typed is plain text.
//
// The return key. returnKeyType is what the input method reads for the return key
// (Qt::ImEnterKeyType: "done", "send", ...). As on the phone, a keyboard already shown learns a
// new type at reloadInputViews().
//
// Keyboard notices. Where the platform shows a keyboard of its own (an input method with a
// keyboard rectangle), KeyboardMonitor turns it into the will/did show and hide notices. Where it
// shows none but one would cover the window (offscreen, which stands for the phone, and touch
// screens: KeyboardMonitor::standInKeyboardEnabled), the field stands in for it: becoming first
// responder posts will-show and did-show with a phone keyboard's end frame
// (KeyboardMonitor::phoneKeyboardFrame of the window the field is in) and duration, and giving the
// focus up posts will-hide and did-hide, unless the focus went straight to another TextField,
// whose keyboard stays up. So a panel that rides on the keyboard lifts there as on a phone. On a
// desktop display nothing covers the window: no notice is posted and nothing lifts.
class TextField : public View {
    Q_OBJECT

public:
    explicit TextField(QWidget* parent = nullptr);
    ~TextField() override;

    [[nodiscard]] QString text() const;
    void setText(const QString& text);

    [[nodiscard]] QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    [[nodiscard]] QColor placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const QColor& color);

    // The system font of 17 points and black until set.
    [[nodiscard]] QFont font() const;
    void setFont(const QFont& font);
    [[nodiscard]] QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);

    [[nodiscard]] ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type);
    // Tells the input method to read the field's properties (the return key) again.
    void reloadInputViews();

    // Kept at the field's right end at its own size (its frame's, else its size hint), centred
    // vertically; the editor takes the rest. The field owns it; a new one replaces (and deletes)
    // the old one, null removes it.
    [[nodiscard]] QWidget* rightView() const { return rightView_; }
    void setRightView(QWidget* view);

    bool becomeFirstResponder();
    void resignFirstResponder();
    [[nodiscard]] bool isFirstResponder() const;

    std::function<void()> onEditingChanged;
    std::function<void()> onReturn;

protected:
    void layoutSubviews() override;

private:
    class Editor;
    friend class Editor;
    // Gives the editor the field's font and colours, again after a style restyled it.
    void applyLook();
    void editingBegan();
    void editingEnded();

    Editor* editor_;
    QPointer<QWidget> rightView_;
    QFont font_;
    QColor textColor_{Qt::black};
    QColor placeholderColor_;
    ReturnKeyType returnKeyType_ = ReturnKeyType::standard;
    bool editing_ = false;
};

}  // namespace tarsio::platform
