/*
 * Checks the keyboard notification helpers that a screen gets from KeyboardNotificationSupport.
 * Each add call registers one observer on the default notification center, owned by the object
 * that keyboardNotificationOwner returns. The matching hook receives the end frame from the
 * notices KeyboardMonitor posts. Removals can drop one registration or all of them, and destroying
 * the screen ends its registrations. hideKeyboardWhenTappedAround makes a tap on the root view end
 * editing.
 */
#include <tarsio/foundation/keyboard_support.h>

#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/notification_center.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using tarsio::platform::KeyboardMonitor;
using tarsio::platform::NotificationCenter;

namespace {

// A screen that overrides the two hooks the quiz popup uses.
class Screen : public QWidget, public tarsio::KeyboardNotificationSupport {
public:
    // The hooks only record each end frame, so the tests can count and compare calls.
    void keyboardWillShow(const QRectF& frame) override { shown.push_back(frame); }
    void keyboardWillHide(const QRectF& frame) override { hidden.push_back(frame); }
    std::vector<QRectF> shown;
    std::vector<QRectF> hidden;

protected:
    // The screen itself owns the registrations, so they end when it is destroyed.
    QObject* keyboardNotificationOwner() override { return this; }
    QWidget* keyboardRootView() override { return this; }
};

TEST(KeyboardSupport, HooksReceiveTheEndFrame) {
    Screen screen;
    screen.addKeyboardWillShowNotification();
    screen.addKeyboardWillHideNotification();
    // The show frame differs from the hide frame, so the recorded value proves it came from the
    // show notice.
    const QRectF frame(0, 500, 390, 300);
    KeyboardMonitor::postShow(frame);
    KeyboardMonitor::postHide(QRectF(0, 844, 390, 300));
    ASSERT_EQ(screen.shown.size(), 1u);  // the did-show notice has no registration
    EXPECT_EQ(screen.shown[0], frame);
    EXPECT_EQ(screen.hidden.size(), 1u);

    // A notice without an end frame calls no hook.
    NotificationCenter::defaultCenter().post(tarsio::platform::keyboardWillShowNotification,
                                             {{"other", 1}});
    EXPECT_EQ(screen.shown.size(), 1u);

    screen.removeKeyboardWillShowNotification();  // will-hide stays
    KeyboardMonitor::postShow(frame);
    KeyboardMonitor::postHide(frame);
    EXPECT_EQ(screen.shown.size(), 1u);
    EXPECT_EQ(screen.hidden.size(), 2u);

    screen.addKeyboardWillShowNotification();
    screen.removeNotificationObserver();  // both go
    KeyboardMonitor::postShow(frame);
    KeyboardMonitor::postHide(frame);
    EXPECT_EQ(screen.shown.size(), 1u);
    EXPECT_EQ(screen.hidden.size(), 2u);
}

TEST(KeyboardSupport, RegistrationsEndWithTheController) {
    // Counts observers that other code has already registered, so only the difference this screen
    // makes is checked.
    const int before = NotificationCenter::defaultCenter().observerCount();
    {
        Screen screen;
        screen.addKeyboardDidShowNotification();
        screen.addKeyboardDidHideNotification();
        EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before + 2);
    }
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before);
    // Posting after the screen is gone must reach no destroyed hook.
    KeyboardMonitor::postShow(QRectF(0, 0, 1, 1));
}

TEST(KeyboardSupport, TapAroundEndsEditing) {
    Screen screen;
    auto* field = new QLineEdit(&screen);
    (new QVBoxLayout(&screen))->addWidget(field);
    screen.resize(200, 200);
    screen.show();
    // Activates the window so the field can actually take focus.
    QApplication::setActiveWindow(&screen);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    screen.hideKeyboardWhenTappedAround();
    // A left-button release near the bottom of the 200 by 200 screen, outside the field, sent
    // straight to the screen widget.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 190), QPointF(5, 190),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&screen, &release);
    EXPECT_FALSE(field->hasFocus());
}

}  // namespace
