// The won-voucher card over a live show screen: what it shows, copy and outside taps, its turn in
// the popup queue, and which voucher each card acts on.
#include <gtest/gtest.h>

#include <tarsio/catalog/user_winning_voucher.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/pasteboard.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/quiz/question_view_controller.h>

#include <tarsio/catalog/voucher_code_button.h>
#include "catalog_test_support.h"
#include "sdk/quiz/quiz_test_support.h"
#include "support/fake_socket.h"
#include "support/hostile_text.h"
#include "support/test_support.h"

#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QWindow>

using namespace tarsio;

namespace {

// The live show screen as the card sees it: a controller that is the voucher delegate.
class ShowScreen : public platform::ViewController, public test::RecordingVoucherDelegate {
public:
    void viewDidLoad() override {
        platform::ViewController::viewDidLoad();
        view()->setBackgroundColor(QColor(0x22, 0x22, 0x33));
    }
};

// SetUp fills the popup's slots with their defaults except the socket, which is the fake; puts the
// screen in a visible window; and builds the controller on the shared queue with the screen as
// both parent and voucher delegate.
class VoucherPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        VoucherPopupController::userWinningVoucherSubscriberFactory =
            std::make_shared<DefaultUserWinningVoucherSubscriberFactory>();
        VoucherPopupController::clipboardFactory = std::make_shared<DefaultClipboardFactory>();
        VoucherPopupController::voucherPopupRouterFactory =
            std::make_shared<DefaultVoucherPopupRouterFactory>();
        UserWinningVoucherSubscriber::userWinningVoucherSubscribingGatewayFactory =
            std::make_shared<UserWinningVoucherSubscriberKorviAPIFactory>();
        UserWinningVoucherSubscriberKorviAPI::socketServiceFactory =
            std::make_shared<test::FakeSocketServiceFactory>(socket);
        // A marker: a test that ends with "before" on the pasteboard proves nothing was copied.
        platform::Pasteboard::general().setString(QStringLiteral("before"));

        screen = new ShowScreen();
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        controller = new VoucherPopupController(queue, screen);
        controller->setVoucherDelegate(screen);
        // Where the controller subscribes to won vouchers; calling it again adds no second
        // listener.
        controller->parentViewDidLoad(screen);
        // Lays the window out without moving the clock.
        settle(0);
    }

    // Sends a won-voucher event, with the description derived from the title, e.g. "Quiz winner"
    // gives "Quiz winner: 15% off".
    void win(const QString& id, const QString& code, const QString& title) {
        socket->inject(QStringLiteral("user_won_voucher"),
                       QJsonObject{{"id", id},
                                   {"code", code},
                                   {"title", title},
                                   {"description", title + QStringLiteral(": 15% off")}});
    }
    // Moves the manual clock, one second by default, then lays the window out so frames and alphas
    // match the new time.
    void settle(double seconds = 1.0) {
        clock.advance(seconds);
        window.layoutIfNeeded();
    }
    VoucherPopupViewController* card() const {
        // Null when nothing is presented over the screen, or when what is presented is not a
        // voucher card.
        return qobject_cast<VoucherPopupViewController*>(screen->presentedViewController());
    }
    void tap(const QWidget* view) {
        // Taps the view's centre, mapped into window coordinates for the touch simulator.
        touch.tap(QPointF(view->mapTo(&window, view->rect().center())));
    }
    // The codes the delegate was given, in the order reported.
    QStringList reported() const { return test::codesOf(screen->vouchers); }

    test::VoucherSlotsGuard slots;
    platform::ManualClock clock;
    platform::Window window;
    platform::TouchSimulator touch{&window};
    std::shared_ptr<test::FakeSocketService> socket = std::make_shared<test::FakeSocketService>();
    // Shared with the quiz question in the waiting test, so the card and the question take turns
    // in one queue.
    std::shared_ptr<PopupController> queue = std::make_shared<PopupController>();
    ShowScreen* screen = nullptr;
    VoucherPopupController* controller = nullptr;
};

// The card is presented as soon as the event arrives, over the current screen with a
// cross-dissolve, and no label anywhere on it shows the code.
TEST_F(VoucherPopupTest, AWonVoucherComesAsACardWithItsTitleAndDescriptionButNotItsCode) {
    win("v-1", "QUIZWIN15", "Quiz winner");
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->modalPresentationStyle(),
              platform::ModalPresentationStyle::overCurrentContext);
    EXPECT_EQ(card()->modalTransitionStyle(), platform::ModalTransitionStyle::crossDissolve);
    // After a second the card has finished appearing, so its alpha is full.
    settle();
    EXPECT_EQ(card()->titleLabel()->text(), QStringLiteral("Quiz winner"));
    EXPECT_EQ(card()->descriptionLabel()->text(), QStringLiteral("Quiz winner: 15% off"));
    for (const QLabel* label : card()->view()->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("QUIZWIN15")));
    }
    EXPECT_EQ(card()->voucherPopupView()->presentedAlpha(), 1.0);
    test::saveScreenshot(&window, QStringLiteral("won-voucher-card"));
}

// The first tap copies and starts closing; the second lands while the card fades out and neither
// copies again nor reports again, so the code is reported once and the queue ends empty.
TEST_F(VoucherPopupTest, CopyPutsTheCodeOnThePasteboardClosesTheCardAndReportsItOnce) {
    win("v-1", "QUIZWIN15", "Quiz winner");
    settle();
    tap(card()->copyButton());
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("QUIZWIN15"));
    tap(card()->copyButton());  // while it fades out
    settle();
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(reported(), QStringList{"QUIZWIN15"});
    EXPECT_EQ(queue->displayingPopupView(), nullptr);
}

// A tap on the card's own title does not close it; a tap at (20, 20), outside the card, closes it
// without copying or reporting.
TEST_F(VoucherPopupTest, ATapOutsideTheCardClosesItWithoutCopyingAndOnTheCardDoesNothing) {
    win("v-1", "QUIZWIN15", "Quiz winner");
    settle();
    tap(card()->titleLabel());
    settle();
    ASSERT_NE(card(), nullptr);

    touch.tap(QPointF(20, 20));
    settle();
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("before"));
    EXPECT_TRUE(screen->vouchers.empty());
}

// A tap meant for the show that lands as the card comes up (through the window system, as a user
// taps) does not take away a voucher the user has not seen yet; once it is up, one does close it.
TEST_F(VoucherPopupTest, TapsOutsideTheCardWhileItAppearsLeaveItUp) {
    // QTest clicks go through the window system, unlike the touch simulator used by tap().
    win("v-1", "QUIZWIN15", "Quiz winner");
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    // The clock moves by each value in turn, so the taps land 0, 0.05 and 0.20 seconds after the
    // card was presented.
    for (const double at : {0.0, 0.05, 0.15}) {
        clock.advance(at);
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(20, 20));
        ASSERT_NE(card(), nullptr) << "tapped " << at << " s into the card's appearance";
    }
    settle();
    ASSERT_NE(card(), nullptr);
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_EQ(card(), nullptr);
    EXPECT_TRUE(screen->vouchers.empty());
}

// The second win arrives while the first card is up: the controller's voucher is already the
// second one, yet the card on screen copies and reports the first, and the second card comes up
// only after the first closes.
TEST_F(VoucherPopupTest, EachCardCopiesAndReportsItsOwnVoucher) {
    win("v-1", "FIRST", "First");
    win("v-2", "SECOND", "Second");  // waits in the queue behind the first card
    settle();
    EXPECT_EQ(card()->titleLabel()->text(), QStringLiteral("First"));
    EXPECT_EQ(controller->voucher()->code(), QStringLiteral("SECOND"));

    tap(card()->copyButton());
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("FIRST"));
    settle();
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->titleLabel()->text(), QStringLiteral("Second"));
    tap(card()->copyButton());
    settle();
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("SECOND"));
    EXPECT_EQ(reported(), (QStringList{"FIRST", "SECOND"}));
}

// Whatever the title, description and code say, the card shows title and description as plain
// characters, copies the code as it came and closes.
TEST_F(VoucherPopupTest, HostileTextsShowAsPlainTextAndTheCardStillCopies) {
    int won = 0;
    // won numbers the vouchers v-1, v-2 and so on, and the reported count must grow by one per
    // text.
    for (const test::HostileText& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        socket->inject(QStringLiteral("user_won_voucher"),
                       QJsonObject{{"id", QStringLiteral("v-%1").arg(++won)},
                                   {"code", hostile.text},
                                   {"title", hostile.text},
                                   {"description", hostile.text}});
        settle();
        ASSERT_NE(card(), nullptr);
        for (const QLabel* label : {card()->titleLabel(), card()->descriptionLabel()}) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_TRUE(test::showsAsPlainText(label->text(), hostile.text));
        }
        // However long the texts, the card and its copy button stay on the screen.
        EXPECT_TRUE(screen->view()->bounds().contains(card()->voucherPopupView()->frame()));
        test::saveScreenshot(&window, QStringLiteral("won-voucher-hostile-%1").arg(won));
        // The code is copied exactly as it came, whatever it contains.
        tap(card()->copyButton());
        settle();
        EXPECT_EQ(card(), nullptr);
        EXPECT_EQ(platform::Pasteboard::general().string(), hostile.text);
        ASSERT_EQ(screen->vouchers.size(), std::size_t(won));
    }
}

// With a quiz question already showing from the shared queue, a won card waits its turn and is
// presented only after the question closes, which takes more than ten seconds.
TEST_F(VoucherPopupTest, TheCardWaitsWhileAQuizQuestionIsUp) {
    // The quiz's own popup, as the live show screen queues it; it reports its answer to a fake.
    test::TrackingSlotsScope tracking;
    // Every HTTP request the question makes is answered 200 with an empty object.
    test::CountingFactories factories;
    factories.install();
    factories.http->setHandler(
        [](const core::HTTPRequest&) { return test::FakeHTTPAdapter::makeResult(200, "{}"); });
    auto question = QuestionViewController::make();
    const QPointer<QuestionViewController> asked = question.get();
    question->viewModel = test::liveViewModel(test::abcEvent());
    question->parentController = screen;
    queue->pushPopup(std::move(question));
    settle();
    ASSERT_TRUE(asked);
    ASSERT_NE(asked->viewIfLoaded(), nullptr);
    EXPECT_EQ(asked->viewIfLoaded()->superview(), screen->view());

    win("v-1", "QUIZWIN15", "Quiz winner");
    settle();
    EXPECT_EQ(card(), nullptr);
    // The card is in the queue, not lost.
    EXPECT_EQ(queue->waitingCount(), 1u);

    // The countdown, the time's-up banner, the result and its banner: then the question closes.
    int seconds = 0;
    // Steps one second at a time until the card appears or 40 seconds pass; seconds then holds the
    // wait.
    for (; seconds < 40 && card() == nullptr; ++seconds) settle();
    EXPECT_GT(seconds, 10);  // not before the countdown is over
    // The question counts as closed if it is destroyed, its view is unloaded or its view is
    // detached from the screen.
    EXPECT_TRUE(asked.isNull() || asked->viewIfLoaded() == nullptr ||
                asked->viewIfLoaded()->superview() == nullptr);
    ASSERT_NE(card(), nullptr);
    settle();
    EXPECT_EQ(card()->titleLabel()->text(), QStringLiteral("Quiz winner"));
    EXPECT_EQ(card()->voucherPopupView()->presentedAlpha(), 1.0);
}

// A text payload and an object without title and description both show nothing and leave the queue
// idle; the next valid event is presented at once, without waiting.
TEST_F(VoucherPopupTest, AnUnreadableEventShowsNothingAndTheNextOneIsShown) {
    socket->inject(QStringLiteral("user_won_voucher"), QStringLiteral("QUIZWIN15"));
    socket->inject(QStringLiteral("user_won_voucher"), QJsonObject{{"id", "v-1"}, {"code", "X"}});
    settle();
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(queue->displayingPopupView(), nullptr);
    win("v-2", "QUIZWIN15", "Quiz winner");
    EXPECT_NE(card(), nullptr);
}

TEST_F(VoucherPopupTest, ItSubscribesOnceAndItsSubscriptionEndsWithIt) {
    // A second call keeps the single listener.
    controller->parentViewDidLoad(screen);
    EXPECT_EQ(socket->listenerCount(QStringLiteral("user_won_voucher")), 1);

    // Deleting the controller ends its subscription, so a later win shows no card.
    delete controller;
    win("v-1", "QUIZWIN15", "Quiz winner");
    settle();
    EXPECT_EQ(card(), nullptr);
}

}  // namespace
