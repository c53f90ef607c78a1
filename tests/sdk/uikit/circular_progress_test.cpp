/*
 * Checks ZelCircularProgress: how its setters clamp or wrap their inputs and copy them onto
 * progressLayer(), where colour stops come from, the radius taken from the width, and how angle
 * animations run on the fixture clock. As with the buttons, angle() is the model value, set at
 * once when an animation starts, while presentedAngle() is what is on screen. Pause and removal
 * from the superview copy the presented angle back into the model. Completion callbacks report
 * once each: false when the animation is interrupted or paused, true when it ends. The last tests
 * check which setters ask for a redraw and that the layer keeps its gradient cache while nothing
 * changes.
 */
#include "uikit_test_support.h"

#include <tarsio/uikit/circular_progress.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tarsio {
namespace {

class CircularProgressTest : public ::testing::Test {
protected:
    test::UiKitFixture ui;
    // Rings made here are placed in the fixture root and so are displayed, unlike the stack-built
    // rings in other tests.
    ZelCircularProgress* ring() {
        return ui.place(new ZelCircularProgress(QRectF(0, 0, 100, 100)), QRectF(20, 20, 100, 100));
    }
};

TEST_F(CircularProgressTest, InputsAreNormalisedAndMirroredIntoTheLayer) {
    ZelCircularProgress view(QRectF(0, 0, 100, 50));
    // Width 100 gives radius 40, and width 200 gives 80 in the layout test below; the height plays
    // no part.
    EXPECT_EQ(view.progressLayer().radius(), 40);  // only the width counts

    struct ProgressCase {
        double progress, angle;
    };
    // progress() keeps the value as given, while the angle is progress × 360 clamped to the range
    // 0 to 360: 0.5 gives 180, 1.7 gives 360 and -1 gives 0.
    for (const ProgressCase c : {ProgressCase{0.5, 180}, {1.7, 360}, {-1, 0}}) {
        view.setProgress(c.progress);
        EXPECT_EQ(view.progress(), c.progress);
        EXPECT_EQ(view.angle(), c.angle) << c.progress;
        EXPECT_EQ(view.progressLayer().angle, c.angle) << c.progress;
    }
    struct StartCase {
        double given, stored;
    };
    // Start angles wrap into the range 0 to 360, but a nonzero positive multiple of 360 maps to
    // 360 and a negative one to 0: 370 gives 10, -90 gives 270, 720 gives 360 and -360 gives 0.
    for (const StartCase c : {StartCase{370, 10}, {-90, 270}, {360, 360}, {720, 360}, {-360, 0}}) {
        view.setStartAngle(c.given);
        EXPECT_EQ(view.startAngle(), c.stored) << c.given;
        EXPECT_EQ(view.progressLayer().startAngle, c.stored) << c.given;
    }
    // Glow and both thicknesses are clamped to the range 0 to 1. The layer receives half the
    // progress thickness (1 becomes 0.5) but the track thickness unchanged.
    view.setGlowAmount(2);
    EXPECT_EQ(view.glowAmount(), 1);
    view.setProgressThickness(1.5);
    EXPECT_EQ(view.progressThickness(), 1);
    EXPECT_EQ(view.progressLayer().progressThickness, 0.5);
    view.setTrackThickness(-0.1);
    EXPECT_EQ(view.trackThickness(), 0);
    EXPECT_EQ(view.progressLayer().trackThickness, 0);
    view.setProgressInsideFillColor(std::nullopt);
    EXPECT_EQ(view.progressLayer().progressInsideFillColor, QColor(Qt::transparent));
    // A NaN progress gives angle 0 rather than propagating NaN.
    view.setProgress(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(view.angle(), 0);
}

TEST_F(CircularProgressTest, ColourStopsFromCodeOrInterfaceFile) {
    EXPECT_EQ(ZelCircularProgress(QRectF(0, 0, 10, 10)).progressColors(),
              (QList<QColor>{Qt::white, Qt::cyan}));
    EXPECT_EQ(ZelCircularProgress(QRectF(0, 0, 10, 10), {Qt::red, Qt::blue}).progressColors(),
              (QList<QColor>{Qt::red, Qt::blue}));

    // The interface-file path alone gives the default white and cyan stops. With only IBColor2
    // set, the next awakeFromNib gives that single stop.
    ZelCircularProgress fromFile;  // the interface-file path
    fromFile.awakeFromNib();
    EXPECT_EQ(fromFile.progressColors(), (QList<QColor>{Qt::white, Qt::cyan}));
    fromFile.setIBColor2(QColor(Qt::green));
    fromFile.awakeFromNib();
    EXPECT_EQ(fromFile.progressColors(), QList<QColor>{Qt::green});
}

TEST_F(CircularProgressTest, LayoutRecomputesTheRadiusFromTheWidth) {
    auto* view = ring();
    view->setFrame(QRectF(20, 20, 200, 50));
    ui.settle();
    EXPECT_EQ(view->progressLayer().radius(), 80);
}

TEST_F(CircularProgressTest, DurationIsRelativeOrTheTravelledShareOfAFullTurn) {
    auto* view = ring();
    struct Case {
        double from, to, expected;
    };
    // Without the relative flag, the duration is 2.0 scaled by the travelled share of a turn. From
    // 0 to 90 that is 2 × 90 / 360 = 0.5, and from 90 to 0 the travel is 270, giving 1.5. With the
    // flag the duration is always the given 2.0.
    for (const Case c : {Case{0, 90, 0.5}, {90, 0, 1.5}, {0, 360, 2}, {10, 10, 0}}) {
        view->animate(c.from, c.to, 2.0, false);
        EXPECT_DOUBLE_EQ(view->animationDuration(), c.expected) << c.from << "->" << c.to;
        view->animate(c.from, c.to, 2.0, true);
        EXPECT_DOUBLE_EQ(view->animationDuration(), 2.0);
    }
}

// The ring turns linearly, so halfway through the second it shows 90. After the end it reports
// true once and stays attached.
TEST_F(CircularProgressTest, AngleAnimatesLinearlyAndStaysAttachedAfterItsEnd) {
    auto* view = ring();
    std::vector<bool> reports;
    view->animate(0, 180, 1.0, true, [&](bool finished) { reports.push_back(finished); });
    EXPECT_EQ(view->angle(), 180);  // the model holds the end value at once
    EXPECT_TRUE(view->isAnimating());
    ui.clock().advance(0.5);
    EXPECT_NEAR(view->presentedAngle(), 90, 2);
    ui.clock().advance(0.6);
    EXPECT_EQ(view->presentedAngle(), 180);
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_TRUE(view->isAnimating());  // ended but attached

    // The next animation starts from the angle on screen.
    view->animate(270, 1.0);
    ui.clock().advance(0.5);
    EXPECT_NEAR(view->presentedAngle(), 225, 2);
    ui.clock().advance(0.6);
    EXPECT_EQ(reports.size(), 1u);

    // Stopping detaches the animation and resets both the model and the presented angle to 0.
    view->stopAnimation();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->angle(), 0);
    EXPECT_EQ(view->presentedAngle(), 0);
}

// Replacing a running animation calls the first completion with false at once and never again.
// Pausing halfway through 0 to 100 reports false and freezes the model near 50.
TEST_F(CircularProgressTest, CompletionRunsOnceWithTheFirstStopReport) {
    auto* view = ring();
    std::vector<bool> first, second;
    view->animate(0, 360, 1.0, true, [&](bool f) { first.push_back(f); });
    ui.clock().advance(0.25);
    // Interrupting reports the first animation unfinished before the new one takes over.
    view->animate(360, 1.0, true, [&](bool f) { second.push_back(f); });
    EXPECT_EQ(first, std::vector<bool>{false});
    ui.clock().advance(2.0);
    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_EQ(second, std::vector<bool>{true});

    std::vector<bool> paused;
    view->animate(0, 100, 1.0, true, [&](bool f) { paused.push_back(f); });
    ui.clock().advance(0.5);
    view->pauseAnimation();
    EXPECT_EQ(paused, std::vector<bool>{false});
    EXPECT_NEAR(view->angle(), 50, 2);  // frozen where it showed
    EXPECT_FALSE(view->isAnimating());
    ui.clock().advance(1.0);
    EXPECT_EQ(paused.size(), 1u);
    EXPECT_NEAR(view->presentedAngle(), 50, 2);
}

TEST_F(CircularProgressTest, PauseAndStopAtTheEdges) {
    // Never displayed: a pause has nothing on screen to freeze, also when the ring has run
    // frames out of sight, or is in the window but not drawn yet.
    ZelCircularProgress hidden(QRectF(0, 0, 100, 100));
    hidden.animate(0, 90, 1.0, true);
    ui.clock().advance(0.5);
    auto* justAdded = new ZelCircularProgress(QRectF(0, 0, 100, 100));
    ui.root()->addSubview(justAdded);
    ASSERT_TRUE(justAdded->isVisible());
    justAdded->animate(0, 90, 1.0, true);
    // A ring that was never drawn keeps its end angle of 90 and its attached animation when
    // paused.
    for (ZelCircularProgress* never : {&hidden, justAdded}) {
        never->pauseAnimation();
        EXPECT_EQ(never->angle(), 90);
        EXPECT_TRUE(never->isAnimating());
    }
    delete justAdded;
    // Stop without an animation still resets the angle.
    ZelCircularProgress idle(QRectF(0, 0, 100, 100));
    // Stopping with no animation still resets the angle to 0.
    idle.setAngle(120);
    idle.stopAnimation();
    EXPECT_EQ(idle.angle(), 0);

    // Leaving the superview mid-animation freezes the on-screen angle.
    auto* view = ring();
    view->animate(0, 200, 2.0, true);
    ui.clock().advance(1.0);
    // Halfway through 0 to 200 over 2 s, removal freezes the model near 100 and detaches the
    // animation.
    view->removeFromSuperview();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_NEAR(view->angle(), 100, 2);
    delete view;
}

// Counts the ring's drawings.
class CountingRing : public ZelCircularProgress {
public:
    using ZelCircularProgress::ZelCircularProgress;
    int drawings = 0;

protected:
    // Counts draw() calls and still draws through the base class.
    void draw(QPainter& painter) override {
        ++drawings;
        ZelCircularProgress::draw(painter);
    }
};

TEST_F(CircularProgressTest, OnlyTheSettersMarkedSoAskForARedraw) {
    auto* view = ui.place(new CountingRing(QRectF(0, 0, 100, 100)), QRectF(20, 20, 100, 100));
    struct Case {
        const char* name;
        std::function<void()> set;
        bool redraws;
    };
    const Case cases[] = {
        {"angle", [&] { view->setAngle(90); }, true},
        {"start angle", [&] { view->setStartAngle(45); }, true},
        {"clockwise", [&] { view->setClockwise(false); }, true},
        {"track colour", [&] { view->setTrackColor(Qt::red); }, true},
        {"colour stops",
         [&] {
             view->setProgressColors({Qt::red, Qt::blue});
         },
         true},
        {"rounded corners", [&] { view->setRoundedCorners(false); }, false},
        {"lerp colour mode", [&] { view->setLerpColorMode(true); }, false},
        {"gradient rotate speed", [&] { view->setGradientRotateSpeed(1); }, false},
        {"glow amount", [&] { view->setGlowAmount(0.5); }, false},
        {"glow mode", [&] { view->setGlowMode(ZelCircularProgressGlowMode::constant); }, false},
        {"progress thickness", [&] { view->setProgressThickness(0.2); }, false},
        {"track thickness", [&] { view->setTrackThickness(0.2); }, false},
        {"inside fill colour", [&] { view->setProgressInsideFillColor(QColor(Qt::green)); }, false},
    };
    // Settling before the count flushes any pending drawing, so only a redraw caused by the setter
    // is counted. Only the first five setters in the table cause one.
    for (const auto& c : cases) {
        ui.settle();
        const int before = view->drawings;
        c.set();
        ui.settle();
        EXPECT_EQ(view->drawings > before, c.redraws) << c.name;
    }
}

// After a drawing, the layer keeps both gradient and location caches; changing the colour stops
// drops the gradient cache.
TEST_F(CircularProgressTest, ARingAtRestKeepsItsGradientBetweenDrawings) {
    auto* view = ring();
    view->setProgressColors({Qt::red, Qt::blue});
    view->setProgress(0.5);
    view->grab();
    ASSERT_TRUE(view->progressLayer().gradientCache().has_value());
    EXPECT_TRUE(view->progressLayer().locationsCache().has_value());
    view->setProgressColors({Qt::green, Qt::blue});
    EXPECT_FALSE(view->progressLayer().gradientCache().has_value());
}

}  // namespace
}  // namespace tarsio
