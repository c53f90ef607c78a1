#include "live_show_screen_test.h"
#include "support/hostile_text.h"
#include "support/test_support.h"

#include <tarsio/catalog/voucher_dependency.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/core/pip_container_controller.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/foundation/color.h>
#include <tarsio/liveshow/flying_animation_view.h>
#include <tarsio/liveshow/like_button.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/liveshow/timer_view.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/indicator_view.h>
#include <tarsio/uikit/round_button.h>
#include <tarsio/uikit/text_push.h>

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QScopeGuard>

#include <algorithm>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarsio {
namespace {

using platform::View;

class LiveShowControllerTest : public test::LiveShowScreenTest {
protected:
    void TearDown() override {
        test::LiveShowScreenTest::TearDown();
        core::PIPManager::reset();
    }

    // The launch times of the hearts that rise while the clock runs `seconds` in steps of a
    // hundredth, counted from now. Hearts already in flight are not counted.
    std::vector<double> heartLaunches(double seconds) {
        std::vector<double> times;
        std::set<std::shared_ptr<Floatie>> seen(screen->likeAnimation()->floaties().begin(),
                                                screen->likeAnimation()->floaties().end());
        const double begin = ui.clock().now();
        for (int step = 0; step <= qRound(seconds * 100); ++step) {
            for (const auto& floatie : screen->likeAnimation()->floaties()) {
                if (seen.insert(floatie).second) {
                    times.push_back(qRound((ui.clock().now() - begin) * 100) / 100.0);
                }
            }
            ui.clock().advance(0.01);
        }
        return times;
    }
};

TEST_F(LiveShowControllerTest, LoadingEmbedsConfiguresPreparesThenSubscribesInOrder) {
    std::vector<std::string> order;
    screen = new LiveShowController();
    pinned->useCase->onSubscribe = [&] {
        order.push_back("pinned message");
        // Everything before the subscriptions is done by then.
        EXPECT_EQ(screen->videoController()->view()->parentWidget(),
                  screen->videoPlayerContainer());
        EXPECT_EQ(screen->view()->backgroundColor(), Qt::black);
        EXPECT_TRUE(screen->overlay()->isHidden());
        EXPECT_EQ(screen->viewersView()->text(), "Loading");
        EXPECT_TRUE(screen->chatPinnedMessageContainer()->isHidden());
    };
    screen->loadViewIfNeeded();
    EXPECT_EQ(order, (std::vector<std::string>{"pinned message"}));
    EXPECT_EQ(pinned->made, 1);

    // The preparing mode.
    for (View* hidden :
         std::initializer_list<View*>{screen->overlay(), screen->timerView(), screen->liveView(),
                                      screen->viewersView(), screen->cartButton()}) {
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    }
    // The configuration.
    EXPECT_EQ(screen->closeButton()->config().tintColor, Qt::white);
    ASSERT_TRUE(screen->likeAnimation()->image.has_value());
    EXPECT_TRUE(screen->likeAnimation()->image->isTemplate());
    EXPECT_EQ(screen->likeAnimation()->tintColor(), QColor(palette::zenaroPink()));
    EXPECT_EQ(screen->titleLabel()->textColor(), Qt::white);
    EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);

    // The pinned message follows the use case.
    pinned->useCase->send(QStringLiteral("Free shipping tonight"));
    EXPECT_FALSE(screen->chatPinnedMessageContainer()->isHidden());
    EXPECT_EQ(screen->chatPinnedMessageLabel()->text(), "Free shipping tonight");
    // A very long one wraps to three lines at most and never grows the box past them.
    pinned->useCase->send(QString(QStringLiteral("<i>Tonight only</i> ")).repeated(200));
    screen->view()->setFrame(QRectF(0, 0, 390, 844));
    screen->view()->layoutIfNeeded();
    const int lines = QFontMetrics(screen->chatPinnedMessageLabel()->font()).lineSpacing();
    EXPECT_LE(screen->chatPinnedMessageContainer()->frame().height(), 3 * lines + 18);
    EXPECT_GE(screen->chatPinnedMessageContainer()->frame().height(), 3 * lines);
    pinned->useCase->send(QStringLiteral("Free shipping tonight"));
    pinned->useCase->send(std::unexpected(GetChatPinnedMessageError::noPinnedMessage()));
    EXPECT_TRUE(screen->chatPinnedMessageContainer()->isHidden());
    EXPECT_EQ(screen->chatPinnedMessageLabel()->text(), "Free shipping tonight");
}

TEST_F(LiveShowControllerTest, InjectionPointsLeftUnsetAreSkippedAndTheBuiltInPinnedMessageShows) {
    LiveShowController::resetInjectionPoints();
    VoucherDependency::resetSlots();
    show();
    EXPECT_FALSE(screen->chatPinnedMessageContainer()->isHidden());
    EXPECT_EQ(screen->chatPinnedMessageLabel()->text(), "Be water my friend!");
    // No voucher list to ask: the promo-code button stays hidden.
    screen->setShowId(QStringLiteral("show-1"));
    ui.clock().advance(11);
    EXPECT_TRUE(screen->promoCodeButton()->isHidden());
    EXPECT_EQ(screen->chatDataSource(), nullptr);
    EXPECT_EQ(screen->voucherPopupController(), nullptr);
    EXPECT_TRUE(log.empty());  // no card listens for won vouchers
}

TEST_F(LiveShowControllerTest, WithoutAHeartImageTheLikeButtonLaunchesNothing) {
    screen = new LiveShowController();
    screen->config.likeAnimationImage = std::nullopt;
    screen->loadViewIfNeeded();
    EXPECT_FALSE(screen->likeAnimation()->image.has_value());
    screen->setLikesCount(5);
    EXPECT_TRUE(heartLaunches(2.0).empty());
    EXPECT_EQ(screen->likesCount(), 5);
}

TEST_F(LiveShowControllerTest, APinnedMessageUseCaseIsMadeOnceAndKeptWhenTheFactoryChanges) {
    show();
    const auto first = screen->getChatPinnedMessage();
    LiveShowController::setGetChatPinnedMessageFactory(
        std::make_shared<test::FakePinnedMessageFactory>());
    EXPECT_EQ(screen->getChatPinnedMessage(), first);
    EXPECT_EQ(pinned->made, 1);
    // A screen gone is told nothing more.
    delete screen;
    screen = nullptr;
    pinned->useCase->send(QStringLiteral("late"));
}

// An empty or blank pin is no pin: no dark pill over the video.
TEST_F(LiveShowControllerTest, AnEmptyOrBlankPinShowsNoPill) {
    show();
    for (const char* blank : {"", " ", "\n \t\n"}) {
        SCOPED_TRACE(blank);
        pinned->useCase->send(QStringLiteral("Quiz at 8"));
        EXPECT_FALSE(screen->chatPinnedMessageContainer()->isHidden());
        pinned->useCase->send(QString::fromUtf8(blank));
        EXPECT_TRUE(screen->chatPinnedMessageContainer()->isHidden());
    }
}

TEST_F(LiveShowControllerTest, CountdownModeThenLiveModeFadesInTheBadges) {
    show();
    int timeouts = 0;
    // The show starts in 2.5 s: the countdown ends at its third tick.
    screen->willStart(platform::Scheduler::main().currentDate().addMSecs(2500), [&] {
        ++timeouts;
        screen->start(true);
    });
    EXPECT_FALSE(screen->timerView()->isHidden());
    EXPECT_FALSE(screen->overlay()->isHidden());
    EXPECT_TRUE(screen->liveView()->isHidden());
    EXPECT_TRUE(screen->viewersView()->isHidden());
    EXPECT_EQ(screen->timerView()->timerLabel()->text(), "0:00:02");

    ui.clock().advance(2.0);
    EXPECT_EQ(screen->timerView()->timerLabel()->text(), "0:00:00");
    EXPECT_EQ(timeouts, 0);
    ui.clock().advance(1.0);
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(screen->liveView()->isHidden());
    EXPECT_FALSE(screen->viewersView()->isHidden());
    EXPECT_EQ(screen->liveView()->config().indicatorTintColor, QColor(0xFF, 0x5E, 0x6C));
    ui.clock().advance(0.125);
    EXPECT_NEAR(screen->overlay()->presentedAlpha(), 0.5, 0.05);
    EXPECT_NEAR(screen->liveView()->presentedAlpha(), 0.5, 0.05);
    ui.clock().advance(0.13);
    EXPECT_TRUE(screen->overlay()->isHidden());
    EXPECT_TRUE(screen->timerView()->isHidden());
    EXPECT_EQ(screen->overlay()->alpha(), 1);
    EXPECT_EQ(screen->timerView()->alpha(), 1);
    EXPECT_EQ(screen->viewersView()->presentedAlpha(), 1);
    ui.clock().advance(5);
    EXPECT_EQ(timeouts, 1);
}

TEST_F(LiveShowControllerTest, StartingWithoutAnimationShowsTheBadgesAtOnce) {
    show();
    screen->willStart(platform::Scheduler::main().currentDate().addSecs(3600), [] {});
    screen->start(false);
    ui.clock().flush();
    EXPECT_TRUE(screen->overlay()->isHidden());
    EXPECT_TRUE(screen->timerView()->isHidden());
    EXPECT_EQ(screen->overlay()->alpha(), 1);
    EXPECT_EQ(screen->timerView()->alpha(), 1);
    for (View* badge : std::initializer_list<View*>{screen->liveView(), screen->viewersView()}) {
        EXPECT_FALSE(badge->isHidden());
        EXPECT_EQ(badge->presentedAlpha(), 1);
    }
}

TEST_F(LiveShowControllerTest, ViewerCountsAndTheLoadingTextTakeTheBadge) {
    show();
    screen->setViewers(1500, true);
    EXPECT_EQ(screen->viewersView()->text(), "1.5K");
    EXPECT_TRUE(isPushingText(screen->viewersView()->label()));
    ui.clock().advance(0.2);
    screen->config.loadingText = QStringLiteral("Warming up");  // read when used
    screen->setViewers(std::nullopt, true);
    EXPECT_EQ(screen->viewersView()->text(), "Warming up");
    EXPECT_TRUE(isPushingText(screen->viewersView()->label()));
}

TEST_F(LiveShowControllerTest, ARiseInLikesLaunchesOneHeartPerLikeUpToThirtyAndAFallNone) {
    show();
    screen->setLikesCount(0);  // a new screen: already 0, no heart
    EXPECT_TRUE(heartLaunches(1.0).empty());

    screen->setLikesCount(10);
    heartLaunches(3.0);
    screen->setLikesCount(11);
    EXPECT_EQ(heartLaunches(1.0), (std::vector<double>{0.5}));
    EXPECT_EQ(screen->likeButton()->label()->text(), "11");

    screen->setLikesCount(16);
    EXPECT_EQ(heartLaunches(1.0), (std::vector<double>{0.5, 0.6, 0.7, 0.8, 0.9}));

    screen->setLikesCount(1500);
    const auto thirty = heartLaunches(4.0);
    ASSERT_EQ(thirty.size(), 30u);
    EXPECT_EQ(thirty.front(), 0.5);
    EXPECT_EQ(thirty.back(), 3.4);
    EXPECT_EQ(screen->likesCount(), 1500);
    EXPECT_EQ(screen->likeButton()->label()->text(), "1.5K");

    screen->setLikesCount(9);
    EXPECT_EQ(screen->likeButton()->label()->text(), "9");
    EXPECT_TRUE(isPushingText(screen->likeButton()->label()));
    EXPECT_TRUE(heartLaunches(1.0).empty());
    screen->setLikesCount(0);
    EXPECT_EQ(screen->likeButton()->label()->text(), "0");
    EXPECT_FALSE(isPushingText(screen->likeButton()->label()));
}

// A server swinging the count between 0 and a million ten thousand times a second: every swing up
// is no new like, so the first rise's thirty hearts are all that fly, and neither waiting work
// nor hearts on the view grow with the flood. Once the count has rested, a rise launches again.
TEST_F(LiveShowControllerTest, ALikeCountSwingingDownAndUpLaunchesNothingNewAndStaysBounded) {
    show();
    auto& scheduler = platform::Scheduler::main();
    const int idleWork = scheduler.pendingCount();
    std::set<std::shared_ptr<Floatie>> hearts;
    int mostWork = 0;
    std::size_t mostOnView = 0;
    for (int i = 0; i < 20000; ++i) {
        screen->setLikesCount(i % 2 == 0 ? 1'000'000 : 0);
        ui.clock().advance(0.0002);  // four seconds in all
        mostWork = std::max(mostWork, scheduler.pendingCount() - idleWork);
        mostOnView = std::max(mostOnView, screen->likeAnimation()->floaties().size());
        hearts.insert(screen->likeAnimation()->floaties().begin(),
                      screen->likeAnimation()->floaties().end());
    }
    EXPECT_EQ(hearts.size(), 30u);
    EXPECT_LE(mostOnView, 11u);  // one launched each tenth of a second, each flying a second
    EXPECT_LE(mostWork, 25);     // the launch timer and one stop per heart in flight
    EXPECT_EQ(screen->likesCount(), 0);

    ui.clock().advance(LiveShowController::kLikesFallMemory);
    EXPECT_TRUE(screen->likeAnimation()->floaties().empty());
    screen->setLikesCount(3);
    EXPECT_EQ(heartLaunches(1.0), (std::vector<double>{0.5, 0.6, 0.7}));
    // A fall and, soon after, a rise past the count before it: only the new likes fly.
    screen->setLikesCount(1);
    ui.clock().advance(0.5);
    screen->setLikesCount(5);
    EXPECT_EQ(heartLaunches(1.0), (std::vector<double>{0.5, 0.6}));
}

// A popular show, a hundred likes more every tenth of a second: hearts keep one launch each tenth
// of a second and at most thirty wait, so they end three seconds after the last rise.
TEST_F(LiveShowControllerTest, SteadyLargeRisesKeepTheHeartsPaceAndABoundedQueue) {
    show();
    std::vector<double> launches;  // seconds from the first rise
    std::set<std::shared_ptr<Floatie>> seen;
    std::size_t mostOnView = 0;
    for (int step = 0; step < 1000; ++step) {  // ten seconds in hundredths
        if (step % 10 == 0 && step < 500) screen->setLikesCount(10 * step + 100);
        ui.clock().advance(0.01);
        for (const auto& floatie : screen->likeAnimation()->floaties()) {
            if (seen.insert(floatie).second) launches.push_back((step + 1) / 100.0);
        }
        mostOnView = std::max(mostOnView, screen->likeAnimation()->floaties().size());
    }
    // From 0.5 s on, one each tenth of a second, until the thirty waiting at the last rise
    // (4.9 s) have gone.
    ASSERT_FALSE(launches.empty());
    EXPECT_NEAR(launches.front(), 0.5, 0.011);
    for (std::size_t i = 1; i < launches.size(); ++i) {
        EXPECT_NEAR(launches[i] - launches[i - 1], 0.1, 0.011) << i;
    }
    EXPECT_GE(launches.back(), 4.9 + 2.7);
    EXPECT_LE(launches.back(), 4.9 + 3.0 + 0.011);
    EXPECT_LE(mostOnView, 11u);
}

TEST_F(LiveShowControllerTest, ATouchDownOnLikeLaunchesAHeartEvenWhenTheTouchEndsOutside) {
    show();
    int likes = 0;
    screen->setOnLikeTapped([&] { ++likes; });
    platform::TouchSimulator touch(ui.root());
    const QPointF like = screen->likeButton()->frame().center();
    touch.press(like);
    ui.clock().flush();
    EXPECT_EQ(screen->likeAnimation()->floaties().size(), 1u);
    touch.move(QPointF(195, 300));
    touch.release(QPointF(195, 300));
    EXPECT_EQ(likes, 0);
    ui.clock().advance(0.2);  // the button springs back before it takes the next touch
    touch.tap(like);
    ui.clock().flush();
    EXPECT_EQ(likes, 1);
    EXPECT_EQ(screen->likeAnimation()->floaties().size(), 2u);
}

TEST_F(LiveShowControllerTest, TappingTheVideoFadesTheControlsOutAndBackUnlessDisabled) {
    show();
    screen->start(false);
    screen->setShowCartButton(true);
    ui.settle();
    std::vector<bool> told;
    screen->onToggleUI = [&](bool visible) { told.push_back(visible); };
    const QList<View*> faded{screen->liveView(),       screen->shareButton(),
                             screen->viewersView(),    screen->likeButton(),
                             screen->chatButton(),     screen->chatPinnedMessageContainer(),
                             screen->promoCodeButton()};
    const QList<View*> kept{screen->closeButton(), screen->cartButton(), screen->timerView(),
                            screen->overlay(), screen->likeAnimation()};
    View* titleView = screen->titleLabel();

    platform::TouchSimulator touch(ui.root());
    const QPointF video(195, 420);
    touch.tap(video);
    EXPECT_EQ(told, std::vector<bool>{false});  // told as the fade starts
    ui.clock().advance(0.125);
    EXPECT_NEAR(titleView->presentedAlpha(), 0.5, 0.05);
    ui.clock().advance(0.15);
    EXPECT_EQ(titleView->presentedAlpha(), 0);
    for (View* control : faded)
        EXPECT_EQ(control->presentedAlpha(), 0) << control->objectName().toStdString();
    for (View* control : kept)
        EXPECT_EQ(control->alpha(), 1) << control->objectName().toStdString();

    screen->toggleUIEnabled = false;
    touch.tap(video);
    ui.clock().advance(0.3);
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_EQ(titleView->alpha(), 0);

    screen->toggleUIEnabled = true;
    touch.tap(video);
    ui.clock().advance(0.3);
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
    for (View* control : faded) EXPECT_EQ(control->presentedAlpha(), 1);
}

// During the countdown the dimming and the countdown lie over the video: a tap through them
// still fades the controls. The title takes the empty badge row, and the pinned box shows on
// the black of a video not yet playing.
TEST_F(LiveShowControllerTest, InTheCountdownATapFadesTheControlsAndTheTitleTakesTheBadgesRow) {
    show();
    screen->setTitle(QStringLiteral("Spring collection, live"));
    screen->display(QStringLiteral("Ask us anything about sizes"));
    screen->willStart(platform::Scheduler::main().currentDate().addSecs(60), [] {});
    ui.settle();
    const QRectF title = screen->titleLabel()->frame();
    const QRectF close = screen->closeButton()->frame();
    EXPECT_NEAR(title.center().y(), close.center().y(), 1);
    EXPECT_LE(title.right(), close.left());

    // The box's top edge against the black above it, at the phone's density.
    constexpr int kDensity = 3;
    QImage shot(ui.root()->size() * kDensity, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(kDensity);
    shot.fill(Qt::black);
    ui.root()->render(&shot);
    const QRectF box = screen->chatPinnedMessageContainer()->frame();
    const auto pixel = [&](double x, double y) {
        return shot.pixelColor(QPointF(x * kDensity, y * kDensity).toPoint());
    };
    const QColor outside = pixel(box.center().x(), box.top() - 2);
    const QColor edge = pixel(box.center().x(), box.top() + 0.5);
    EXPECT_LT(outside.lightness(), 10);
    EXPECT_GT(edge.lightness() - outside.lightness(), 40);

    std::vector<bool> told;
    screen->onToggleUI = [&](bool visible) { told.push_back(visible); };
    platform::TouchSimulator touch(ui.root());
    const QPointF middle = screen->timerView()->frame().center();  // on the countdown itself
    touch.tap(middle);
    ui.clock().advance(0.3);
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_EQ(screen->titleLabel()->presentedAlpha(), 0);
    touch.tap(QPointF(60, 300));  // on the dimming
    ui.clock().advance(0.3);
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
    EXPECT_EQ(screen->titleLabel()->presentedAlpha(), 1);
}

// Hearts rise in a lane of their own: however they sway and rock, no heart crosses a button of
// the column or the chat preview and the pinned message.
TEST_F(LiveShowControllerTest, HeartsNeverCrossTheButtonsOrTheChat) {
    const auto restore = qScopeGuard([] { platform::Screen::main().reset(); });
    for (const QSizeF phone : {QSizeF(390, 844), QSizeF(320, 568)}) {
        SCOPED_TRACE(phone.width());
        platform::Screen::main().setSize(phone);  // its safe area too
        ui.root()->setFixedSize(phone.toSize());
        platform::performWithoutAnimation(
            [&] { ui.root()->setFrame(QRectF(QPointF(0, 0), phone)); });
        show();
        screen->start(false);
        screen->setShowCartButton(true);
        screen->display(
            QStringLiteral("Pinned: two lines of text that wrap in the box over "
                           "the chat preview"));
        ui.settle();
        const auto inRoot = [&](QWidget* w) {
            return QRectF(w->mapTo(ui.root(), QPoint(0, 0)), w->size());
        };
        QList<QRectF> obstacles;
        for (View* w : std::initializer_list<View*>{screen->likeButton(), screen->shareButton(),
                                                    screen->cartButton(), screen->chatButton(),
                                                    screen->chatPinnedMessageContainer()}) {
            obstacles.push_back(inRoot(w));
        }
        FlyingAnimationView* hearts = screen->likeAnimation();
        const QPointF origin = inRoot(hearts).topLeft();
        // A turned heart's image fits in a square of its diagonal.
        const double half = hearts->floatieSize.width() * std::numbers::sqrt2 / 2;
        int sampled = 0;
        for (int step = 0; step < 300; ++step) {
            if (step % 5 == 0 && step < 200) hearts->animate();
            ui.clock().advance(0.02);
            for (const auto& floatie : hearts->floaties()) {
                const QPointF c = origin + floatie->presentedImageCenter();
                const QRectF drawn(c - QPointF(half, half), QSizeF(2 * half, 2 * half));
                ++sampled;
                for (const QRectF& obstacle : obstacles) {
                    ASSERT_FALSE(drawn.intersects(obstacle))
                        << "heart at " << c.x() << "," << c.y() << " crosses " << obstacle.x()
                        << "," << obstacle.y() << " " << obstacle.width() << "x"
                        << obstacle.height();
                }
            }
        }
        EXPECT_GT(sampled, 100);
        delete screen;
        screen = nullptr;
        ui.clock().advance(2);
    }
}

TEST_F(LiveShowControllerTest, TheFadeReadsTheTitleSoBadgesShownMeanwhileComeBackWithTheRest) {
    show();
    screen->toggleUIComponents();  // faded out during the countdown
    ui.clock().advance(0.3);
    screen->start(false);  // the badges come back at alpha 1
    ui.clock().flush();
    EXPECT_EQ(screen->liveView()->alpha(), 1);
    screen->toggleUIComponents();  // the title reads 0: everything fades in
    ui.clock().advance(0.3);
    EXPECT_EQ(screen->titleLabel()->alpha(), 1);
    EXPECT_EQ(screen->liveView()->alpha(), 1);
}

// The show's title and its pinned message come from the backend: whatever they hold, both show
// as plain characters, the pinned box keeps to its three lines, and a tap still fades the controls.
TEST_F(LiveShowControllerTest, HostileTitlesAndPinnedMessagesShowAsPlainText) {
    show();
    screen->start(false);
    screen->view()->setFrame(QRectF(0, 0, 390, 844));
    const int lines = QFontMetrics(screen->chatPinnedMessageLabel()->font()).lineSpacing();
    platform::TouchSimulator touch(ui.root());
    int shown = 0;
    for (const test::HostileText& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        screen->setTitle(hostile.text);
        pinned->useCase->send(hostile.text);
        screen->view()->layoutIfNeeded();
        ui.settle();
        EXPECT_TRUE(test::showsAsPlainText(screen->titleLabel()->text(), hostile.text));
        EXPECT_TRUE(test::showsAsPlainText(screen->chatPinnedMessageLabel()->text(), hostile.text));
        EXPECT_LE(screen->chatPinnedMessageContainer()->frame().height(), 3 * lines + 18);
        EXPECT_LE(screen->titleLabel()->frame().right(), screen->view()->bounds().right());
        test::saveScreenshot(ui.root(), QStringLiteral("live-show-hostile-%1").arg(++shown));

        touch.tap(QPointF(195, 420));  // the video: the controls fade out, then back
        ui.clock().advance(1);
        EXPECT_EQ(screen->titleLabel()->alpha(), 0);
        touch.tap(QPointF(195, 420));
        ui.clock().advance(1);
        EXPECT_EQ(screen->titleLabel()->alpha(), 1);
    }
}

// A pinned message in Burmese, whose letters the pill's Medium face lacks and a heavier fallback
// face sets: on each phone every line it draws stays within the label's box, the third too where
// it ends in an ellipsis, and the screen's check of cut texts finds nothing in it.
TEST_F(LiveShowControllerTest, ABurmesePinnedMessageStaysWithinItsBox) {
    const auto restore = qScopeGuard([] { platform::Screen::main().reset(); });
    const char* const pins[] = {
        "ကြည့်နေပါတယ်! မေးခွန်းများကို ဖြေဆိုပြီး ဘောက်ချာ ရယူပါ။ ကြည့်နေပါတယ်!",
        "ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ မေးခွန်းများကို ဖြေဆိုပြီး ဘောက်ချာ ရယူပါ။ "
        "ကြည့်နေပါတယ်!",
        "ယနေ့ ရှိုးတွင် ဘယ်ဖိနပ်က အပေါ့ဆုံးလဲ? အပြေးဖိနပ် အပေါ့စား အပြာရောင် ကြည့်နေပါတယ်!",
        "ตอบควิซให้ถูกเพื่อลุ้นรับบัตรกำนัล! Jawab kuis untuk memenangkan voucher! ဘောက်ချာ ရယူရန် "
        "မေးခွန်းကို ဖြေပါ။",
    };
    for (const QSizeF phone : {QSizeF(430, 932), QSizeF(390, 844), QSizeF(320, 568)}) {
        platform::Screen::main().setSize(phone);
        ui.root()->setFixedSize(phone.toSize());
        platform::performWithoutAnimation(
            [&] { ui.root()->setFrame(QRectF(QPointF(0, 0), phone)); });
        show();
        screen->start(false);
        for (const char* pin : pins) {
            SCOPED_TRACE(QStringLiteral("%1 at %2")
                             .arg(QString::fromUtf8(pin))
                             .arg(phone.width())
                             .toStdString());
            pinned->useCase->send(QString::fromUtf8(pin));
            screen->view()->layoutIfNeeded();
            ui.settle();
            const platform::Label* label = screen->chatPinnedMessageLabel();
            const platform::TextLines lines = label->shownLines();
            ASSERT_FALSE(lines.lines.empty());
            for (const platform::TextLine& line : lines.lines) {
                EXPECT_GE(line.rect.left(), 0) << line.text.toStdString();
                EXPECT_LE(line.rect.right(), label->width() + 1.0 / 64) << line.text.toStdString();
            }
            for (const platform::CutText& cut : platform::cutTexts(*ui.root())) {
                if (cut.view == label) ADD_FAILURE() << cut.fault.toStdString();
            }
        }
        delete screen;
        screen = nullptr;
    }
}

TEST_F(LiveShowControllerTest, CartButtonAndForwardedCallbacksFollowTheScreensProperties) {
    show();
    screen->setShowCartButton(true);
    EXPECT_FALSE(screen->cartButton()->isHidden());
    screen->setShowCartButton(false);
    EXPECT_TRUE(screen->cartButton()->isHidden());
    screen->setShowCartButton(true);

    screen->setTitle(QStringLiteral("<b>Autumn</b> sale"));
    EXPECT_EQ(screen->title(), "<b>Autumn</b> sale");

    std::vector<std::string> taps;
    screen->setOnCloseTapped([&] { taps.push_back("close"); });
    screen->setOnShareTapped([&] { taps.push_back("share"); });
    screen->setOnCartTapped([&] { taps.push_back("cart"); });
    screen->setOnChatTapped([&] { taps.push_back("chat"); });
    ui.settle();
    platform::TouchSimulator touch(ui.root());
    for (View* button : std::initializer_list<View*>{screen->closeButton(), screen->shareButton(),
                                                     screen->cartButton(), screen->chatButton()}) {
        touch.tap(button->frame().center());
        ui.clock().advance(0.2);
    }
    EXPECT_EQ(taps, (std::vector<std::string>{"close", "share", "cart", "chat"}));

    // The chat list reaches the preview button, which shows it.
    auto chat = std::make_shared<ChatDataSource>(std::vector{
        std::make_shared<ChatMessage>(QStringLiteral("Mina"), QStringLiteral("Love it"))});
    screen->setChatDataSource(chat);
    EXPECT_EQ(screen->chatDataSource(), chat);
    EXPECT_EQ(screen->chatButton()->dataSource(), chat);
    EXPECT_EQ(screen->chatButton()->tableView()->numberOfRows(), 1);

    int errors = 0;
    screen->setOnVideoErrorOccured([&] { ++errors; });
    ASSERT_TRUE(static_cast<bool>(screen->videoController()->onError));
    screen->videoController()->onError();
    EXPECT_EQ(errors, 1);
}

// Everything the entry object or a host sets before the view has loaded: kept, and applied when
// it loads (no crash, nothing dropped, no hearts for a count that was handed over).
TEST_F(LiveShowControllerTest, SettersBeforeTheViewLoadsAreAppliedWhenItLoads) {
    screen = new LiveShowController();
    std::vector<std::string> taps;
    auto chat = std::make_shared<ChatDataSource>(std::vector{
        std::make_shared<ChatMessage>(QStringLiteral("Mina"), QStringLiteral("Love it"))});
    screen->setShowId(QStringLiteral("show-7"));
    screen->setLikesCount(1200);
    screen->setLikesCount(-5);  // no count: the one before stays
    screen->setViewers(48);
    screen->setViewers(-1);
    screen->setTitle(QStringLiteral("Autumn sale"));
    screen->setShowCartButton(true);
    screen->setChatDataSource(chat);
    screen->setOnCloseTapped([&] { taps.push_back("close"); });
    screen->setOnLikeTapped([&] { taps.push_back("like"); });
    screen->setOnShareTapped([&] { taps.push_back("share"); });
    screen->setOnCartTapped([&] { taps.push_back("cart"); });
    screen->setOnChatTapped([&] { taps.push_back("chat"); });
    EXPECT_EQ(screen->likesCount(), 1200);
    EXPECT_EQ(screen->chatDataSource(), chat);
    EXPECT_TRUE(showVouchers->asked.isEmpty());  // nothing to show them on yet
    ASSERT_FALSE(screen->isViewLoaded());
    delete screen;  // never loaded: goes without a trace

    screen = new LiveShowController();
    screen->setShowId(QStringLiteral("show-7"));
    screen->setLikesCount(1200);
    screen->setViewers(48);
    screen->setTitle(QStringLiteral("Autumn sale"));
    screen->setShowCartButton(true);
    screen->setChatDataSource(chat);
    screen->setOnCloseTapped([&] { taps.push_back("close"); });
    screen->setOnShareTapped([&] { taps.push_back("share"); });
    screen->setOnCartTapped([&] { taps.push_back("cart"); });
    screen->setOnChatTapped([&] { taps.push_back("chat"); });
    screen->loadViewIfNeeded();
    ui.root()->setRootViewController(screen);
    ui.root()->makeKeyAndVisible();
    ui.settle();
    EXPECT_EQ(screen->likeButton()->label()->text(), "1.2K");
    EXPECT_TRUE(heartLaunches(4.0).empty());
    EXPECT_EQ(screen->viewersView()->text(), "48");
    EXPECT_EQ(screen->title(), "Autumn sale");
    EXPECT_FALSE(screen->cartButton()->isHidden());
    EXPECT_EQ(screen->chatButton()->tableView()->numberOfRows(), 1);
    EXPECT_EQ(showVouchers->asked, QStringList{QStringLiteral("show-7")});
    platform::TouchSimulator touch(ui.root());
    for (View* button : std::initializer_list<View*>{screen->closeButton(), screen->shareButton(),
                                                     screen->cartButton(), screen->chatButton()}) {
        touch.tap(button->frame().center());
        ui.clock().advance(0.2);
    }
    EXPECT_EQ(taps, (std::vector<std::string>{"close", "share", "cart", "chat"}));

    // Loaded, a negative count still leaves the shown one.
    screen->setLikesCount(-3);
    screen->setViewers(-2, true);
    EXPECT_EQ(screen->likeButton()->label()->text(), "1.2K");
    EXPECT_EQ(screen->viewersView()->text(), "48");
}

TEST_F(LiveShowControllerTest, AppearingClosesPictureInPictureAndTakesTheVideoBack) {
    show();
    // The video moves into the floating window, as when a product page is pushed.
    auto* pip = new core::PIPContainerController();
    pip->embed(screen->videoController());
    core::PIPManager::show(pip, ui.root());
    ui.clock().advance(0.3);
    ASSERT_TRUE(core::PIPManager::isPIP());
    ASSERT_NE(screen->videoController()->view()->parentWidget(), screen->videoPlayerContainer());
    screen->viewWillAppear(false);
    EXPECT_FALSE(core::PIPManager::isPIP());
    EXPECT_EQ(screen->videoController()->view()->parentWidget(), screen->videoPlayerContainer());
    ui.settle();
    EXPECT_EQ(screen->videoController()->view()->frame(), screen->videoPlayerContainer()->bounds());
}

TEST_F(LiveShowControllerTest, PromoButtonShowsTenSecondsAfterTheFirstNonEmptyListOfItsShow) {
    show();
    ASSERT_NE(showVouchers, nullptr);
    screen->setShowId(std::nullopt);
    EXPECT_TRUE(showVouchers->asked.isEmpty());
    EXPECT_TRUE(screen->promoCodeButton()->isHidden());

    screen->setShowId(QStringLiteral("show-1"));
    EXPECT_EQ(showVouchers->asked, QStringList{"show-1"});
    showVouchers->answer(test::vouchers(2));  // from the cache, at once
    ui.clock().advance(4);
    showVouchers->answer(test::vouchers(3));  // then from the backend
    ui.clock().advance(5.9);
    EXPECT_TRUE(screen->promoCodeButton()->isHidden());
    ui.clock().advance(0.2);
    EXPECT_FALSE(screen->promoCodeButton()->isHidden());

    // An empty list or a failure leaves the button hidden.
    screen->setShowId(QStringLiteral("show-2"));
    EXPECT_TRUE(screen->promoCodeButton()->isHidden());
    showVouchers->answer(VoucherList{});
    showVouchers->answer(std::unexpected(Error(std::runtime_error("offline"))));
    ui.clock().advance(11);
    EXPECT_TRUE(screen->promoCodeButton()->isHidden());

    // A show change cancels the reveal still waiting, and an answer for the show before is
    // dropped.
    screen->setShowId(QStringLiteral("show-3"));
    showVouchers->answer(test::vouchers(1));
    ui.clock().advance(5);
    screen->setShowId(QStringLiteral("show-4"));
    showVouchers->answer(test::vouchers(4), 2);  // show-3's late backend answer
    ui.clock().advance(11);
    EXPECT_TRUE(screen->promoCodeButton()->isHidden());
}

}  // namespace
}  // namespace tarsio
