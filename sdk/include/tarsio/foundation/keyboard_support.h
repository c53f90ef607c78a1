#pragma once

#include <tarsio/platform/notification_center.h>

#include <QRectF>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace tarsio {

// Keyboard notices for view controllers: registration with the default notification centre,
// handlers that read the keyboard's end frame and pass it to overridable hooks, and hiding the
// keyboard on a tap. A controller mixes this in and names itself and its root view.
class KeyboardNotificationSupport {
public:
    virtual ~KeyboardNotificationSupport();

    // Calls `handler` for notifications of `name` from any sender until removed or until the
    // controller is gone.
    void addNotificationObserver(const QString& name,
                                 std::function<void(const platform::Notification&)> handler);
    void removeNotificationObserver(const QString& name);
    // Every registration of the controller.
    void removeNotificationObserver();

    void addKeyboardWillShowNotification();
    void addKeyboardDidShowNotification();
    void addKeyboardWillHideNotification();
    void addKeyboardDidHideNotification();
    void removeKeyboardWillShowNotification();
    void removeKeyboardDidShowNotification();
    void removeKeyboardWillHideNotification();
    void removeKeyboardDidHideNotification();

    // Each reads the end frame and, when the notice carries one, calls its hook.
    virtual void keyboardWillShowNotification(const platform::Notification& notification);
    virtual void keyboardDidShowNotification(const platform::Notification& notification);
    virtual void keyboardWillHideNotification(const platform::Notification& notification);
    virtual void keyboardDidHideNotification(const platform::Notification& notification);

    // Hooks with the keyboard's end frame; they do nothing unless overridden.
    virtual void keyboardWillShow(const QRectF& frame);
    virtual void keyboardDidShow(const QRectF& frame);
    virtual void keyboardWillHide(const QRectF& frame);
    virtual void keyboardDidHide(const QRectF& frame);

    // Each call adds one more tap watcher to the root view; a tap ends editing there.
    void hideKeyboardWhenTappedAround();
    // Ends editing in the root view, which hides the keyboard.
    void dismissKeyboard();

protected:
    // The controller (owner of the registrations) and its root view.
    virtual QObject* keyboardNotificationOwner() = 0;
    virtual QWidget* keyboardRootView() = 0;
};

}  // namespace tarsio
