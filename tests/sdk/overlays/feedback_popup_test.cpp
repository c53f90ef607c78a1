#include "overlays_test_support.h"
#include "support/hostile_text.h"
#include "support/test_support.h"

#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/platform/gestures.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include <memory>

namespace tarsio {
namespace {

class FeedbackPopupTest : public ::testing::Test {
protected:
    // Shows a toast over `screen` as the library does, and lets it appear.
    FeedbackPopupViewController* showToast(platform::ViewController* screen, const QString& text) {
        auto* toast = Toast::show(screen, text);
        ui.settle();
        return toast;
    }

    test::OverlaysFixture ui;
};

TEST_F(FeedbackPopupTest, EachToastLeavesThreeSecondsAfterItAppeared) {
    QPointer<FeedbackPopupViewController> first = showToast(ui.screen(), "Code copied");
    ui.advance(1.0);
    QPointer<FeedbackPopupViewController> second = showToast(ui.screen(), "Copied again");
    EXPECT_EQ(ui.screen()->view()->subviews().last(), second->view());  // the later one above
    ASSERT_EQ(ui.screen()->children().size(), 2);

    ui.advance(1.99);
    EXPECT_EQ(ui.screen()->children().size(), 2);
    ui.advance(0.01);
    ASSERT_EQ(ui.screen()->children().size(), 1);
    EXPECT_EQ(ui.screen()->children().first(), second.data());
    EXPECT_FALSE(ui.screen()->view()->subviews().contains(first ? first->view() : nullptr));
    ui.advance(1.0);
    EXPECT_TRUE(ui.screen()->children().isEmpty());
    EXPECT_EQ(ui.screen()->view()->subviews().size(), 0);
}

TEST_F(FeedbackPopupTest, TouchesGoThroughTheToastToTheScreen) {
    int taps = 0;
    auto* button = new platform::Control(ui.screen()->view());
    button->setFrame(ui.screen()->view()->bounds());
    button->onTouchUpInside = [&] { ++taps; };
    auto* toast = showToast(ui.screen(), "Code copied");
    QWidget* bubble = toast->messageLabel()->parentWidget();
    const QPointF onBubble = bubble->mapTo(ui.window(), bubble->rect().center()).toPointF();
    platform::TouchSimulator(ui.window()).tap(onBubble);
    platform::TouchSimulator(ui.window()).tap(QPointF(20, 20));
    EXPECT_EQ(taps, 2);
}

TEST_F(FeedbackPopupTest, TheMessageReachesTheLabelBeforeOrAfterLoading) {
    auto* toast = showToast(ui.screen(), "Code copied");
    EXPECT_EQ(toast->messageLabel()->text(), "Code copied");
    EXPECT_EQ(toast->messageLabel()->textFormat(), Qt::PlainText);
    ui.advance(2.0);
    toast->setMessage(QStringLiteral("Copied WELCOME10"));  // changes at once, same removal time
    EXPECT_EQ(toast->messageLabel()->text(), "Copied WELCOME10");
    toast->setMessage(std::nullopt);
    EXPECT_EQ(toast->messageLabel()->text(), "");
    ui.advance(1.0);
    EXPECT_TRUE(ui.screen()->children().isEmpty());
}

TEST_F(FeedbackPopupTest, ALongMessageWrapsInsideTheScreen) {
    const QString longText = QString("Voucher-code-without-any-space-").repeated(60) +
                             QString(" and words ").repeated(200);
    auto* toast = showToast(ui.screen(), longText);
    toast->view()->layoutIfNeeded();
    const QRectF screen = ui.screen()->view()->bounds();
    ui.settle();
    const auto* bubble = toast->messageLabel()->parentWidget();
    const QRect inScreen(bubble->mapTo(ui.window(), QPoint(0, 0)), bubble->size());
    EXPECT_TRUE(screen.toRect().contains(inScreen)) << inScreen.x() << "," << inScreen.y() << " "
                                                    << inScreen.width() << "x" << inScreen.height();
    EXPECT_GT(inScreen.height(), 300);  // it wrapped, it did not run off to the side
}

// A message from the backend is shown as the characters it is, inside the screen, and the toast
// still lets touches through and leaves on time, whatever the message holds.
TEST_F(FeedbackPopupTest, HostileMessagesShowAsPlainTextInsideTheScreen) {
    int taps = 0;
    auto* button = new platform::Control(ui.screen()->view());
    button->setFrame(ui.screen()->view()->bounds());
    button->onTouchUpInside = [&] { ++taps; };
    const QRect screen = ui.screen()->view()->bounds().toRect();
    int shown = 0;
    for (const test::HostileText& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        QPointer<FeedbackPopupViewController> toast = showToast(ui.screen(), hostile.text);
        QLabel* label = toast->messageLabel();
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(test::showsAsPlainText(label->text(), hostile.text));
        const QWidget* bubble = label->parentWidget();
        EXPECT_TRUE(
            screen.contains(QRect(bubble->mapTo(ui.window(), QPoint(0, 0)), bubble->size())));
        test::saveScreenshot(ui.window(), QStringLiteral("toast-hostile-%1").arg(++shown));
        platform::TouchSimulator(ui.window()).tap(QPointF(screen.center()));
        EXPECT_EQ(taps, shown);
        ui.advance(3.0);
        EXPECT_TRUE(ui.screen()->children().isEmpty());
    }
}

// A window closed with a toast over an open panel (the app quits just after a code was copied):
// the screen, the panel and the toast go together, and the toast, which watches the panels of its
// screen, reads none of them half torn down (the sanitizer build tells).
TEST_F(FeedbackPopupTest, AWindowClosedWithAToastOverAnOpenPanelTakesThemAll) {
    auto window = std::make_unique<platform::Window>();
    auto* screen = new platform::ViewController(window.get());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    QObject keeper;  // holds the panel, as the entry object does
    const QPointer<PopupPanelController> panel = new PopupPanelController(&keeper);
    panel->present(screen, new platform::View(), nullptr, false);
    ui.settle();
    const QPointer<FeedbackPopupViewController> toast = showToast(screen, "Code copied");
    const QPointer<QWidget> card = panel->popupPanel();
    const QPointer<QWidget> bubble = toast->view()->findChild<QWidget*>("bubbleView");
    ASSERT_TRUE(card && bubble);
    EXPECT_LT(bubble->mapTo(window.get(), QPoint(0, bubble->height())).y(),
              card->mapTo(window.get(), QPoint()).y());  // above the card, so watching it

    window.reset();
    EXPECT_TRUE(card.isNull());
    EXPECT_TRUE(bubble.isNull());
    EXPECT_TRUE(toast.isNull());
    ui.advance(3.0);  // the toast's removal went with it
}

TEST_F(FeedbackPopupTest, AToastWhoseScreenIsGoneDoesNothingLater) {
    auto* screen = new platform::ViewController();
    ui.screen()->addChild(screen);
    ui.screen()->view()->addSubview(screen->view());
    screen->didMove(ui.screen());
    ui.settle();
    QPointer<FeedbackPopupViewController> toast = showToast(screen, "Bye");
    delete screen;
    EXPECT_TRUE(toast.isNull());
    ui.advance(3.0);  // the removal was dropped with its owner
}

// A screen not yet loaded is not forced to load for a toast: it gets none, as no screen does.
TEST_F(FeedbackPopupTest, NoToastWithoutAScreenOrBeforeItsViewLoads) {
    EXPECT_EQ(Toast::show(nullptr, "Code copied"), nullptr);
    auto screen = std::make_unique<platform::ViewController>();
    EXPECT_EQ(Toast::show(screen.get(), "Code copied"), nullptr);
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_TRUE(screen->children().isEmpty());
}

}  // namespace
}  // namespace tarsio
