/*
 * Tests a popup view controller's show and hide animations, using a fixture clock that
 * `ui.advance` steps and `ui.settle` runs out. `CardPopup` builds a root view with an optional
 * black overlay and a white card, and registers them through `setOverlayView` and
 * `setContainerView`. The tests present the popup on the fixture screen, move the clock and check
 * the card's and overlay's presented alpha and transform. They also check when completion handlers
 * run and when the screen's presented controller is cleared. The fixture turns animations back on
 * afterwards, because one test turns them off on the shared animator.
 */
#include "overlays_test_support.h"

#include <tarsio/foundation/animator.h>
#include <tarsio/overlays/popup_view_controller.h>

#include <gtest/gtest.h>

namespace tarsio {
namespace {

using platform::Transform;
using platform::View;

// A popup with a full-screen overlay and a centred card, shown over the whole screen.
class CardPopup : public PopUpViewController {
public:
    CardPopup() { setModalPresentationStyle(platform::ModalPresentationStyle::overFullScreen); }
    // `loadView` reads this, so it must be set before the view loads, as `presentPopup` does
    // before presenting.
    bool withOverlay = true;

protected:
    // The card is centred in the 390 by 844 root: 45 + 300 + 45 = 390 across and 322 + 200 + 322 =
    // 844 down.
    void loadView() override {
        auto* root = new View(QRectF(0, 0, 390, 844));
        if (withOverlay) {
            auto* overlay = new View(root);
            overlay->setFrame(root->bounds());
            overlay->setBackgroundColor(Qt::black);
            // Without this call `overlayView()` stays null, which `expectShown` and the no-overlay
            // test rely on.
            setOverlayView(overlay);
        }
        auto* card = new View(root);
        card->setFrame(QRectF(45, 322, 300, 200));
        card->setBackgroundColor(Qt::white);
        setContainerView(card);
        setView(root);
    }
};

class PopUpViewControllerTest : public ::testing::Test {
protected:
    // `Animator::shared()` is shared across tests, so one test that turns animations off would
    // otherwise leave them off for every later test.
    ~PopUpViewControllerTest() override { Animator::shared().setEnableAnimations(true); }

    CardPopup* presentPopup(bool withOverlay = true) {
        auto* popup = new CardPopup();
        popup->withOverlay = withOverlay;
        // The presentation itself is not animated, yet the popup's own show animation still
        // starts, as the first test checks right after presenting.
        ui.screen()->present(popup, false);
        return popup;
    }
    // The shown state has an opaque card with no transform, while the overlay ends at 0.75 alpha
    // rather than 1.
    static void expectShown(const CardPopup& popup) {
        EXPECT_DOUBLE_EQ(popup.containerView()->presentedAlpha(), 1.0);
        EXPECT_EQ(popup.containerView()->presentedTransform(), Transform::identity());
        if (popup.overlayView()) {
            EXPECT_DOUBLE_EQ(popup.overlayView()->presentedAlpha(), 0.75);
        }
    }

    test::OverlaysFixture ui;
};

TEST_F(PopUpViewControllerTest, LoadsHiddenThenFadesAndShrinksInOverPointThreeSeconds) {
    CardPopup popup;
    popup.loadViewIfNeeded();
    EXPECT_EQ(popup.containerView()->alpha(), 0);
    EXPECT_EQ(popup.overlayView()->alpha(), 0);
    EXPECT_EQ(popup.containerView()->transform(), Transform::identity());  // left alone on load
    EXPECT_DOUBLE_EQ(popup.animationDuration(), 0.3);

    CardPopup* shown = presentPopup();
    View* card = shown->containerView();
    // On presentation the card's presented layer starts fully transparent and scaled up by 1.125,
    // then fades in and shrinks to its normal size.
    EXPECT_DOUBLE_EQ(card->presentedAlpha(), 0.0);
    EXPECT_EQ(card->presentedTransform(), Transform::scale(1.125));
    // At 0.15 s, half of the 0.3 s duration, the bounds are loose so that an eased curve still
    // passes.
    ui.advance(0.15);
    EXPECT_GT(card->presentedAlpha(), 0.2);
    EXPECT_LT(card->presentedAlpha(), 0.8);
    EXPECT_GT(card->presentedTransform().scaleX, 1.0);
    EXPECT_LT(card->presentedTransform().scaleX, 1.125);
    ui.advance(0.15);
    expectShown(*shown);
}

TEST_F(PopUpViewControllerTest, TheAppearanceHandlerRunsWhenTheShowAnimationHasFinished) {
    CardPopup popup;
    popup.loadViewIfNeeded();
    int handled = 0;
    // The popup is never presented here, and the handler is called directly: it must not fire at
    // 0.29 s, but it must fire by 0.31 s.
    popup.viewDidAppear(false, [&] { ++handled; });
    ui.advance(0.29);
    EXPECT_EQ(handled, 0);
    ui.advance(0.02);
    EXPECT_EQ(handled, 1);

    // Interrupted, the animation does not report: no handler.
    popup.showAnimate([&] { ++handled; });
    ui.advance(0.1);
    // Setting alpha outside an animation interrupts the running show, so the handler must not run
    // even after the full duration.
    platform::performWithoutAnimation([&] { popup.containerView()->setAlpha(0.5); });
    ui.advance(0.3);
    EXPECT_EQ(handled, 1);
}

TEST_F(PopUpViewControllerTest, WithAnimationsOffItAppearsAndLeavesAtOnce) {
    Animator::shared().setEnableAnimations(false);
    CardPopup* popup = presentPopup();
    // With animations off, the card and overlay are at their shown values at once.
    expectShown(*popup);  // no time has passed
    int handled = 0;
    popup->showAnimate([&] { ++handled; });
    // The handler runs synchronously, before `showAnimate` returns.
    EXPECT_EQ(handled, 1);

    bool dismissed = false;
    popup->dismiss(true, [&] { dismissed = true; });
    // The hide jumps straight to zero alpha, but the dismissal itself completes only once the
    // screen settles.
    EXPECT_DOUBLE_EQ(popup->containerView()->presentedAlpha(), 0.0);
    ui.settle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(ui.screen()->presentedViewController(), nullptr);
}

TEST_F(PopUpViewControllerTest, AnimatedDismissalHidesFirstThenDismissesAndCompletes) {
    CardPopup* popup = presentPopup();
    ui.advance(0.3);
    bool completed = false;
    popup->dismiss(true, [&] { completed = true; });
    // The 0.3 s hide must finish before the screen dismisses the popup, so at 0.29 s it is still
    // presented and the completion has not run.
    ui.advance(0.29);
    EXPECT_FALSE(completed);
    EXPECT_EQ(ui.screen()->presentedViewController(), popup);
    ui.advance(0.02);
    EXPECT_TRUE(completed);
    EXPECT_EQ(ui.screen()->presentedViewController(), nullptr);
}

TEST_F(PopUpViewControllerTest, AnInterruptedHideStillDismissesAndCompletes) {
    CardPopup* popup = presentPopup();
    ui.advance(0.3);
    bool completed = false;
    popup->dismiss(true, [&] { completed = true; });
    ui.advance(0.1);
    // This jumps the card back to full alpha mid-hide, interrupting the hide animation; unlike an
    // interrupted show, dismissal still goes ahead.
    platform::performWithoutAnimation([&] { popup->containerView()->setAlpha(1); });
    ui.advance(0.2);  // the rest of the hide runs out, reporting an interruption
    EXPECT_TRUE(completed);
    EXPECT_EQ(ui.screen()->presentedViewController(), nullptr);
}

TEST_F(PopUpViewControllerTest, DismissingWithoutAnimationSkipsTheHide) {
    CardPopup* popup = presentPopup();
    ui.advance(0.3);
    bool completed = false;
    popup->dismiss(false, [&] {
        completed = true;
        // By the time the completion runs, the screen no longer presents the popup.
        EXPECT_EQ(ui.screen()->presentedViewController(), nullptr);
    });
    EXPECT_DOUBLE_EQ(popup->containerView()->presentedAlpha(), 1.0);  // no hide animation
    ui.settle();
    EXPECT_TRUE(completed);
}

TEST_F(PopUpViewControllerTest, WhilePresentingItDismissesOnlyWhatItPresents) {
    CardPopup* popup = presentPopup();
    ui.advance(0.3);
    // A plain view controller is presented over the popup.
    auto* sheet = new platform::ViewController();
    popup->present(sheet, false);
    bool completed = false;
    // While the popup is presenting something, `dismiss` removes only that controller, and the
    // popup itself stays on screen.
    popup->dismiss(false, [&] { completed = true; });
    ui.settle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(ui.screen()->presentedViewController(), popup);
    EXPECT_EQ(popup->presentedViewController(), nullptr);
    ui.advance(0.3);  // uncovered, it appears again
    expectShown(*popup);
}

TEST_F(PopUpViewControllerTest, APopupWithoutOverlayStillShowsAndHidesItsCard) {
    // With no overlay registered, only the card animates, and `expectShown` skips the overlay
    // check.
    CardPopup* popup = presentPopup(false);
    EXPECT_EQ(popup->overlayView(), nullptr);
    ui.advance(0.3);
    expectShown(*popup);
    bool completed = false;
    popup->dismiss(true, [&] { completed = true; });
    // 0.31 s runs just past the 0.3 s hide, so dismissal has completed.
    ui.advance(0.31);
    EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace tarsio
