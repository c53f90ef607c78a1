/*
 * Lets a class observe the platform's keyboard show and hide notifications, and dismiss the
 * keyboard on taps. Observers are registered on the default notification centre under the object
 * returned by keyboardNotificationOwner. Each notification's end frame is passed to an overridable
 * keyboard hook that does nothing by default. hideKeyboardWhenTappedAround attaches an event
 * filter to keyboardRootView that dismisses the keyboard on each mouse release.
 */
#include <tarsio/foundation/keyboard_support.h>

#include <tarsio/platform/keyboard.h>

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tarsio {

namespace {

// Ends editing in the watched view on every tap (a press and release of the mouse).
class TapToDismiss : public QObject {
public:
    // Parented to root, so Qt deletes the filter together with the widget.
    explicit TapToDismiss(QWidget* root) : QObject(root), root_(root) {
        root->installEventFilter(this);
    }

protected:
    // Only releases delivered to root itself count, not those handled by child widgets. Returning
    // false lets the event continue to the widget as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == root_ && event->type() == QEvent::MouseButtonRelease) {
            platform::KeyboardMonitor::dismissKeyboard(root_);
        }
        return false;
    }

private:
    QPointer<QWidget> root_;
};

}  // namespace

KeyboardNotificationSupport::~KeyboardNotificationSupport() = default;

// Skips silently when there is no owner or the handler is empty.
void KeyboardNotificationSupport::addNotificationObserver(
    const QString& name, std::function<void(const platform::Notification&)> handler) {
    QObject* owner = keyboardNotificationOwner();
    if (owner == nullptr || !handler) return;
    platform::NotificationCenter::defaultCenter().addObserver(owner, name, std::move(handler));
}

void KeyboardNotificationSupport::removeNotificationObserver(const QString& name) {
    if (QObject* owner = keyboardNotificationOwner()) {
        platform::NotificationCenter::defaultCenter().removeObserver(owner, name);
    }
}

// Removes every observer registered under the owner, not only the keyboard ones.
void KeyboardNotificationSupport::removeNotificationObserver() {
    if (QObject* owner = keyboardNotificationOwner()) {
        platform::NotificationCenter::defaultCenter().removeObserver(owner);
    }
}

// The handlers run only while the owner lives (the centre ends its observers with it), so the
// controller behind `this` is still there when they are called.
#define TARSIO_KEYBOARD_NOTICE(Name, notification)                                               \
    void KeyboardNotificationSupport::addKeyboard##Name##Notification() {                          \
        addNotificationObserver(platform::notification, [this](const platform::Notification& n) { \
            keyboard##Name##Notification(n);                                                   \
        });                                                                                        \
    }                                                                                              \
    void KeyboardNotificationSupport::removeKeyboard##Name##Notification() {                       \
        removeNotificationObserver(platform::notification);                                        \
    }                                                                                              \
    void KeyboardNotificationSupport::keyboard##Name##Notification(                              \
        const platform::Notification& n) {                                                         \
        if (const auto frame = platform::keyboardEndFrame(n)) keyboard##Name(*frame);              \
    }                                                                                              \
    void KeyboardNotificationSupport::keyboard##Name(const QRectF&) {}

// Each line expands into the add and remove functions, the notification handler and an empty hook
// for one keyboard event. A notification without an end frame never reaches the hook.
TARSIO_KEYBOARD_NOTICE(WillShow, keyboardWillShowNotification)
TARSIO_KEYBOARD_NOTICE(DidShow, keyboardDidShowNotification)
TARSIO_KEYBOARD_NOTICE(WillHide, keyboardWillHideNotification)
TARSIO_KEYBOARD_NOTICE(DidHide, keyboardDidHideNotification)

#undef TARSIO_KEYBOARD_NOTICE

void KeyboardNotificationSupport::hideKeyboardWhenTappedAround() {
    // Each call attaches another filter, so calling this twice dismisses twice on the same
    // release.
    if (QWidget* root = keyboardRootView()) new TapToDismiss(root);
}

void KeyboardNotificationSupport::dismissKeyboard() {
    platform::KeyboardMonitor::dismissKeyboard(keyboardRootView());
}

}  // namespace tarsio
