/*
 * Checks that a BackgroundPopupView laid over a full-screen button passes taps down to the button.
 * Taps get through except where a shown, interaction-enabled subview of the backdrop takes them,
 * and a subview whose pointInside override narrows its touch area to a circle takes only taps
 * inside that circle.
 */
#include "overlays_test_support.h"

#include <tarsio/overlays/popup_panel.h>
#include <tarsio/platform/gestures.h>

#include <gtest/gtest.h>

namespace tarsio {
namespace {

using platform::View;

// A round subview that takes touches only inside its circle.
class Dot : public View {
public:
    using View::View;
    bool pointInside(const QPointF& point) const override {
        const QPointF d = point - bounds().center();
        // A point counts as inside only within 25 points of the bounds' centre. For the 100 by 100
        // dot, window point (205,205) is local (5,5), about 64 points from the centre (50,50), so
        // that tap falls through.
        return d.x() * d.x() + d.y() * d.y() <= 25 * 25;
    }
};

TEST(BackgroundPopupView, LetsTouchesThroughExceptOnItsShownInteractiveSubviews) {
    test::OverlaysFixture ui;
    View* screen = ui.screen()->view();
    int beneath = 0;
    auto* button = new platform::Control(screen);
    button->setFrame(screen->bounds());
    button->onTouchUpInside = [&] { ++beneath; };
    auto* backdrop = new BackgroundPopupView(screen);
    backdrop->setFrame(screen->bounds());
    ui.settle();
    platform::TouchSimulator touch(ui.window());

    touch.tap(QPointF(100, 100));  // no subviews: through
    EXPECT_EQ(beneath, 1);

    auto* card = new View(QRectF(50, 50, 100, 100), backdrop);
    auto* hidden = new View(QRectF(200, 50, 100, 100), backdrop);
    hidden->hide();
    auto* inert = new View(QRectF(50, 200, 100, 100), backdrop);
    inert->setUserInteractionEnabled(false);
    auto* dot = new Dot(QRectF(200, 200, 100, 100), backdrop);
    ui.settle();
    struct Case {
        const char* name;
        QPointF point;
        bool through;
    };
    // Each case taps once and compares the button's count before and after. A rise of one means
    // the tap went through, and no change means the backdrop's subview took it.
    for (const Case& c :
         {Case{"on the card", {100, 100}, false}, Case{"on a hidden subview", {250, 100}, true},
          Case{"on a subview without interaction", {100, 250}, true},
          Case{"on the dot", {250, 250}, false},
          Case{"beside the dot, in its bounds", {205, 205}, true},
          Case{"on the bare backdrop", {195, 600}, true}}) {
        const int before = beneath;
        touch.tap(c.point);
        EXPECT_EQ(beneath - before, c.through ? 1 : 0) << c.name;
    }
    // Q_UNUSED marks the two pointers as used only for their side effect of existing as subviews.
    Q_UNUSED(card);
    Q_UNUSED(dot);
}

}  // namespace
}  // namespace tarsio
