#pragma once

#include <tarsio/platform/notification_center.h>

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QWidget;

namespace tarsio::platform {

// The keyboard notices, posted on the default notification centre. Their user information holds
// the keyboard's end frame (QRectF, in window coordinates) under `keyboardFrameEndUserInfoKey`
// and the animation's duration in seconds (double) under `keyboardAnimationDurationUserInfoKey`.
inline const QString keyboardWillShowNotification = QStringLiteral("UIKeyboardWillShowNotification");
inline const QString keyboardDidShowNotification = QStringLiteral("UIKeyboardDidShowNotification");
inline const QString keyboardWillHideNotification = QStringLiteral("UIKeyboardWillHideNotification");
inline const QString keyboardDidHideNotification = QStringLiteral("UIKeyboardDidHideNotification");
inline const QString keyboardFrameEndUserInfoKey = QStringLiteral("UIKeyboardFrameEndUserInfoKey");
inline const QString keyboardAnimationDurationUserInfoKey =
    QStringLiteral("UIKeyboardAnimationDurationUserInfoKey");

// Reads a keyboard notice: nothing when the key is missing or holds no rectangle / number.
std::optional<QRectF> keyboardEndFrame(const Notification& notification);
std::optional<double> keyboardAnimationDuration(const Notification& notification);

// Follows the on-screen keyboard. Where the platform has an input method with a virtual keyboard
// (QInputMethod), its visibility and rectangle become will/did show and hide notices. Where it has
// none but a keyboard would still cover the window (a touch screen, or an offscreen run, which
// stands for the phone), a TextField stands in for it while it edits (text_field.h), posting the
// notices with phoneKeyboardFrame(). On a desktop display, typed on with a physical keyboard,
// nothing covers the window and no notice is posted (see standInKeyboardEnabled). The host or
// tests may post their own through `post*`. The monitor also keeps the last state it saw in the
// notices, whoever posted them.
class KeyboardMonitor : public QObject {
    Q_OBJECT
public:
    static KeyboardMonitor& shared();

    // The stand-in keyboard: a phone keyboard with its suggestion bar, as high as on a phone of
    // the default width, sliding in over the phone's keyboard duration. A short phone (no taller
    // than twice its width, with no home indicator under the keyboard) has a lower one.
    static constexpr double kPhoneKeyboardHeight = 336;              // points
    static constexpr double kShortPhoneKeyboardHeight = 253;         // points
    static constexpr double kPhoneKeyboardAnimationDuration = 0.25;  // seconds
    // Its end frame in a window of `windowSize` points: the full width, at the bottom, as high as
    // the window's shape asks.
    static QRectF phoneKeyboardFrame(const QSizeF& windowSize);

    // Whether an editing TextField posts the stand-in keyboard's notices: on the offscreen
    // platform and where a touch screen is attached, unless set otherwise; not on a desktop
    // display. setStandInKeyboardEnabled(std::nullopt) goes back to the platform's answer.
    [[nodiscard]] static bool standInKeyboardEnabled();
    static void setStandInKeyboardEnabled(std::optional<bool> enabled);

    bool isVisible() const { return visible_; }
    // The last end frame seen; empty while hidden.
    QRectF frame() const { return visible_ ? frame_ : QRectF(); }

    // Posts will-show then did-show (or will-hide then did-hide) with the end frame and duration.
    static void postShow(const QRectF& endFrame, double duration = 0.25,
                         NotificationCenter& center = NotificationCenter::defaultCenter());
    static void postHide(const QRectF& endFrame, double duration = 0.25,
                         NotificationCenter& center = NotificationCenter::defaultCenter());
    // One notice on its own.
    static void post(const QString& name, const QRectF& endFrame, double duration,
                     NotificationCenter& center = NotificationCenter::defaultCenter());

    // Ends editing inside `root`: the focused widget in it loses focus and the input method hides
    // its keyboard.
    static void dismissKeyboard(QWidget* root);

private:
    friend class TextField;
    KeyboardMonitor();
    void inputMethodChanged();
    static bool platformShowsKeyboard();
    // A text view began or ended editing: the stand-in keyboard shows or, unless another one
    // began meanwhile, hides on the next pass.
    void standInBegan(QWidget* editor, const QRectF& endFrame);
    void standInEnded(QWidget* editor);

    bool visible_ = false;
    QRectF frame_;
    QPointer<QWidget> standInEditor_;
    bool standInShown_ = false;
};

}  // namespace tarsio::platform
