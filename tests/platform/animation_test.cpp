/*
 * Exercises the animation layer against a manual clock: animate blocks set model values at once,
 * while presented values follow curves, springs, keyframes and repeats as the clock advances. Most
 * tests move time only through clock.advance and clock.flush, then read a view's presented values
 * and count completion calls with the Completion recorder. Changes to one property add up unless
 * beginFromCurrentState replaces the running animation. Completions run on a clock pass, not
 * inside animate or a setter. The global animations switch is shared state, so the fixture turns
 * it back on before and after each test.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/animation.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tarsio::platform;

namespace {

// Every test runs on the manual clock with animations on.
class Animation : public ::testing::Test {
protected:
    // A test may switch animations off; enabling them here and again in TearDown keeps that global
    // switch from leaking into the next test.
    void SetUp() override { setAnimationsEnabled(true); }
    void TearDown() override { setAnimationsEnabled(true); }
    ManualClock clock;
};

// Records how a completion was called: calls counts every call, so a test can demand exactly one,
// and finished keeps the last flag and stays empty until the first call.
struct Completion {
    int calls = 0;
    std::optional<bool> finished;
    // The callback captures this, so the Completion must outlive the animation it is handed to;
    // each test keeps it alive to the end.
    std::function<void(bool)> callback() {
        return [this](bool f) {
            ++calls;
            finished = f;
        };
    }
};

// One animatable value of a view, seen as a number: how to set it and how to read the model and
// the presented value.
struct PropertyCase {
    std::string name;
    std::function<void(View&, double)> set;
    std::function<double(const View&)> model;
    std::function<double(const View&)> presented;
};

// Runs the same timing checks once for each PropertyCase in the instantiation below.
class AnimatedViewProperty : public Animation, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(AnimatedViewProperty, PresentedValueFollowsTheCurveWhileTheModelJumps) {
    const PropertyCase& c = GetParam();
    View view;
    // Colours keep 16 bits a channel, hence the tolerance.
    constexpr double kTolerance = 1e-4;
    // Outside an animate block the value lands in model and presented alike.
    c.set(view, 0.2);  // outside a block: jumps
    EXPECT_NEAR(c.model(view), 0.2, kTolerance);
    EXPECT_NEAR(c.presented(view), 0.2, kTolerance);

    Completion done;
    animate(0.3, [&] { c.set(view, 1.0); }, done.callback());
    EXPECT_NEAR(c.model(view), 1.0, kTolerance);  // the model value is set at once
    // After a clock pass the presented value is still at the start.
    clock.flush();
    EXPECT_NEAR(c.presented(view), 0.2, kTolerance);  // start

    // 0.15 s is half of 0.3 s, so progress 0.5 gives 0.2 + 0.8 * 0.5 = 0.6.
    clock.advance(0.15);
    EXPECT_NEAR(c.presented(view), 0.6, kTolerance);  // middle: ease-in-out is half way at half time
    EXPECT_EQ(done.calls, 0);

    // At 0.2 s progress is past half, so the value lies strictly between 0.6 and the target.
    clock.advance(0.05);
    const double at200ms = c.presented(view);
    EXPECT_GT(at200ms, 0.6);
    EXPECT_LT(at200ms, 1.0);

    // At 0.3 s in total the completion runs exactly once, with true, and nothing is left running.
    clock.advance(0.1);  // end
    EXPECT_NEAR(c.presented(view), 1.0, kTolerance);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.finished, true);
    EXPECT_FALSE(view.isAnimating());
}

// Each case is named by PropertyCase::name. Scale reads the model from scaleX and the presented
// value from scaleY, so it also checks that both axes move together. Frame width is 100 * x,
// divided back by 100 so every case runs over the same 0.2 to 1 range.
INSTANTIATE_TEST_SUITE_P(
    Properties, AnimatedViewProperty,
    ::testing::Values(
        PropertyCase{"alpha", [](View& v, double x) { v.setAlpha(x); },
                     [](const View& v) { return v.alpha(); },
                     [](const View& v) { return v.presentedAlpha(); }},
        PropertyCase{"scale", [](View& v, double x) { v.setTransform(Transform::scale(x)); },
                     [](const View& v) { return v.transform().scaleX; },
                     [](const View& v) { return v.presentedTransform().scaleY; }},
        PropertyCase{"frameWidth",
                     [](View& v, double x) { v.setFrame(QRectF(10, 20, 100 * x, 50)); },
                     [](const View& v) { return v.frame().width() / 100; },
                     [](const View& v) { return v.presentedFrame().width() / 100; }},
        PropertyCase{"backgroundRed",
                     [](View& v, double x) { v.setBackgroundColor(QColor::fromRgbF(x, 0, 0)); },
                     [](const View& v) { return double(v.backgroundColor().redF()); },
                     [](const View& v) { return double(v.presentedBackgroundColor().redF()); }}),
    [](const ::testing::TestParamInfo<PropertyCase>& info) { return info.param.name; });

TEST_F(Animation, FrameAnimationMovesTheWidgetAndLaysOutOnceForTheFinalSize) {
    // Probe records the bounds size at each layout pass, so the test can count the passes and see
    // the size each one used.
    struct Probe : View {
        std::vector<QSizeF> layouts;
        void layoutSubviews() override { layouts.push_back(bounds().size()); }
    } view;
    view.setFrame(QRectF(0, 0, 100, 100));
    // The first layout is run and cleared, so only passes caused by the animation are counted.
    clock.flush();
    view.layouts.clear();

    // Linear over 1 s from (0,0,100,100): at 0.5 s x is 100 * 0.5 = 50 and width is 100 + 200 *
    // 0.5 = 200.
    animate(1.0, 0, AnimationOption::curveLinear, [&] { view.setFrame(QRectF(100, 0, 300, 100)); });
    clock.advance(0.5);
    EXPECT_EQ(view.geometry(), QRect(50, 0, 200, 100));  // the widget shows the presented frame
    EXPECT_EQ(view.frame(), QRectF(100, 0, 300, 100));
    clock.advance(0.5);
    EXPECT_EQ(view.geometry(), QRect(100, 0, 300, 100));
    // A single layout at 300 x 100 shows that intermediate frames move the widget without laying
    // it out.
    EXPECT_EQ(view.layouts, (std::vector<QSizeF>{QSizeF(300, 100)}));
}

TEST_F(Animation, DelayHoldsTheStartValue) {
    View view;
    // Duration 0.2 s after a 0.5 s delay: at 0.4 s the animation has not begun, so alpha stays at
    // its starting 1.
    animate(0.2, 0.5, AnimationOption::curveLinear, [&] { view.setAlpha(0); });
    clock.advance(0.4);
    EXPECT_DOUBLE_EQ(view.presentedAlpha(), 1.0);
    // 0.6 s in total is 0.1 s into the 0.2 s linear run, half of 1 to 0.
    clock.advance(0.2);  // 0.1 s into the animation
    EXPECT_NEAR(view.presentedAlpha(), 0.5, 1e-9);
}

TEST_F(Animation, SecondAnimationOfAPropertyAddsToTheFirstAndBothFinish) {
    View view;
    Completion first;
    Completion second;
    animate(1.0, 0, AnimationOption::curveLinear, [&] { view.setAlpha(0); }, first.callback());
    clock.advance(0.5);
    EXPECT_NEAR(view.presentedAlpha(), 0.5, 1e-9);

    // Without beginFromCurrentState this change is added on top of the first instead of replacing
    // it.
    animate(
        1.0, 0, AnimationOption::curveLinear, [&] { view.setAlpha(1); }, second.callback());
    clock.flush();
    EXPECT_NEAR(view.presentedAlpha(), 0.5, 1e-9);  // no jump
    EXPECT_EQ(first.calls, 0);                      // still running

    // Each change fades in on its own timing: 1 - 1 * 0.75 + 1 * 0.25 at 0.25 s.
    clock.advance(0.25);
    EXPECT_NEAR(view.presentedAlpha(), 0.5, 1e-9);
    // The first's 1 s runs out 0.5 s after the second began; the second, half way from 0 to 1,
    // alone gives 0.5.
    clock.advance(0.25);  // the first ends on time
    EXPECT_EQ(first.finished, true);
    EXPECT_NEAR(view.presentedAlpha(), 0.5, 1e-9);
    EXPECT_EQ(second.calls, 0);
    clock.advance(0.25);
    EXPECT_NEAR(view.presentedAlpha(), 0.75, 1e-9);
    clock.advance(0.25);
    EXPECT_EQ(second.finished, true);
    EXPECT_DOUBLE_EQ(view.presentedAlpha(), 1.0);
    EXPECT_FALSE(view.isAnimating());
}

TEST_F(Animation, BeginningFromTheCurrentStateReplacesTheRunningAnimationWithoutAJump) {
    View view;
    Completion first;
    Completion second;
    animate(
        1.0, 0, AnimationOption::curveLinear, [&] { view.setAlpha(0); }, first.callback());
    clock.advance(0.5);
    // beginFromCurrentState starts from the on-screen 0.5 and cancels the first animation.
    animate(
        1.0, 0, AnimationOption::curveLinear | AnimationOption::beginFromCurrentState,
        [&] { view.setAlpha(1); }, second.callback());
    EXPECT_NEAR(view.presentedAlpha(), 0.5, 1e-9);  // starts from where it is on screen
    EXPECT_EQ(first.calls, 0);                      // never inside the setter
    // The cancelled first completion runs on this pass, with false.
    clock.flush();
    EXPECT_EQ(first.finished, false);
    // Linear from 0.5 to 1 over 1 s: half way is 0.75.
    clock.advance(0.5);
    EXPECT_NEAR(view.presentedAlpha(), 0.75, 1e-9);
    clock.advance(0.5);
    EXPECT_EQ(second.finished, true);
}

// A floating heart: a rise of the position, then an endless sway of the same position.
TEST_F(Animation, RiseFollowedByAnEndlessSwayMovesBothWaysAndTheRiseCompletes) {
    View view(QRectF(0, 0, 50, 50));
    view.setCenter(QPointF(100, 500));
    Completion rise;
    // Rise: centre y from 500 to 100 over 1 s linear, so 300 at 0.5 s.
    animate(
        1.0, 0, AnimationOption::curveLinear, [&] { view.setCenter(QPointF(100, 100)); },
        rise.callback());
    // center().y() already returns the model 100 set by the rise, so the sway only moves x, 100 to
    // 200 in 2 s legs that reverse and repeat without end.
    animate(2.0, 0,
            AnimationOption::repeat | AnimationOption::autoreverse | AnimationOption::curveLinear,
            [&] { view.setCenter(QPointF(200, view.center().y())); });
    clock.advance(0.5);
    EXPECT_NEAR(view.presentedFrame().center().y(), 300, 1e-6);  // half way up
    EXPECT_NEAR(view.presentedFrame().center().x(), 125, 1e-6);  // a quarter of a sway leg
    clock.advance(0.5);
    EXPECT_EQ(rise.finished, true);
    EXPECT_NEAR(view.presentedFrame().center().y(), 100, 1e-6);
    EXPECT_NEAR(view.presentedFrame().center().x(), 150, 1e-6);
    // At 2.5 s the forward leg has ended on 200 at 2.0 s, and 0.5 s back gives 175.
    clock.advance(1.5);  // swaying on, back from the far side
    EXPECT_NEAR(view.presentedFrame().center().x(), 175, 1e-6);
    EXPECT_TRUE(view.isAnimating());
}

TEST_F(Animation, CompletionBoundToAnOwnerNeverRunsAfterIt) {
    View view;
    int ran = 0;
    auto owner = std::make_unique<QObject>();
    animate(
        0.3, 0, AnimationOption::none, [&] { view.setAlpha(0); }, [&](bool) { ++ran; },
        owner.get());
    // The owner dies before the 0.3 s animation ends, so its completion is dropped.
    owner.reset();
    clock.advance(0.5);
    EXPECT_FALSE(view.isAnimating());
    // Not animated, the completion waits for the next pass; the owner goes first.
    setAnimationsEnabled(false);
    owner = std::make_unique<QObject>();
    // With animations off the change applies at once and the completion waits for the next pass,
    // but the owner is gone before flush.
    animate(
        0.3, 0, AnimationOption::none, [&] { view.setAlpha(1); }, [&](bool) { ++ran; },
        owner.get());
    owner.reset();
    clock.flush();
    setAnimationsEnabled(true);
    EXPECT_EQ(ran, 0);
    // An unbound completion runs after 0.3 s; ran reaching exactly 1 shows neither bound
    // completion ever ran.
    animate(
        0.3, [&] { view.setAlpha(0.5); }, [&](bool) { ++ran; });  // unbound: runs
    clock.advance(0.5);
    EXPECT_EQ(ran, 1);
}

TEST_F(Animation, SetterOutsideABlockJumpsAndReportsTheAnimationUnfinished) {
    View view;
    Completion done;
    animate(1.0, [&] { view.setTransform(Transform::scale(2)); }, done.callback());
    clock.advance(0.3);
    // A plain set during the scale animation cancels it, and presented jumps to the new value.
    view.setTransform(Transform::translate(5, 5));
    EXPECT_EQ(view.presentedTransform(), Transform::translate(5, 5));
    clock.advance(2.0);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.finished, false);
}

TEST_F(Animation, BlockWithSeveralPropertiesCompletesOnceWhenTheLastEnds) {
    View view;
    Completion done;
    animate(0.3, [&] {
        view.setAlpha(0.5);
        // The corner radius is set without animation even inside the block, so its presented value
        // is 8 at once.
        performWithoutAnimation([&] { view.setCornerRadius(8); });
        view.setTransform(Transform::scale(1.125));
    }, done.callback());
    EXPECT_DOUBLE_EQ(view.presentedCornerRadius(), 8);  // opted out of the animation
    clock.advance(0.3);
    // Alpha and transform share one completion, called once when both have ended.
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.finished, true);
}

TEST_F(Animation, BlockThatChangesNothingCompletesOnTheNextPass) {
    View view;
    Completion done;
    // Alpha is already 1, so nothing animates; the completion still waits for the next pass.
    animate(0.3, [&] { view.setAlpha(1); }, done.callback());
    EXPECT_EQ(done.calls, 0);
    clock.flush();
    EXPECT_EQ(done.finished, true);
}

TEST_F(Animation, SpringOvershootsAndSettlesExactlyAtTheDuration) {
    struct Case {
        double damping;
        double velocity;
        bool overshoots;
    };
    // Damping below 1 must overshoot; 1.0 and 2.0 must rise without turning back. The second case
    // also starts with velocity 2.
    for (const Case c : {Case{0.3, 0, true}, Case{0.6, 2, true}, Case{1.0, 0, false},
                         Case{2.0, 0, false}}) {
        SCOPED_TRACE(c.damping);
        View view;
        view.setTransform(Transform::scale(0.5));
        Completion done;
        animateWithSpring(0.6, 0, c.damping, c.velocity, AnimationOption::none,
                          [&] { view.setTransform(Transform::scale(1)); }, done.callback());
        double highest = 0;
        double previous = 0.5;
        bool monotonic = true;
        // 36 frames of 1/60 s cover the 0.6 s duration; only the last may run the completion.
        for (int frame = 0; frame < 36; ++frame) {
            clock.advance(1.0 / 60);
            const double s = view.presentedTransform().scaleX;
            highest = std::max(highest, s);
            // Only a drop larger than 1e-12 counts as turning back, so rounding noise does not.
            if (s < previous - 1e-12) monotonic = false;
            previous = s;
            if (frame < 35) {
                EXPECT_EQ(done.calls, 0);
            }
        }
        // Overshoot counts only when it passes the target by more than 1e-3.
        EXPECT_EQ(highest > 1.0 + 1e-3, c.overshoots);
        EXPECT_EQ(monotonic, !c.overshoots);
        EXPECT_DOUBLE_EQ(view.presentedTransform().scaleX, 1.0);
        EXPECT_EQ(done.finished, true);
    }
}

TEST_F(Animation, InitialSpringVelocityStartsFaster) {
    // The calls differ only in the second argument, 5 against 0, and the first must lead by more
    // than 0.05.
    EXPECT_GT(springProgress(1.0, 5.0, 1.0, 0.05), springProgress(1.0, 0.0, 1.0, 0.05) + 0.05);
    EXPECT_DOUBLE_EQ(springProgress(0.5, 0, 1.0, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(springProgress(0.5, 0, 1.0, 0.0), 0.0);
    // Settled to within a fraction of a per cent shortly before the end, so the end is no jump.
    EXPECT_NEAR(springProgress(0.5, 0, 1.0, 0.95), 1.0, 5e-3);
}

TEST_F(Animation, RepeatWithAutoreverseRunsForwardAndBackThenSnapsToTheModel) {
    View view;
    view.setAlpha(0);
    Completion done;
    AnimationParameters p;
    p.duration = 0.2;
    p.options = AnimationOption::repeat | AnimationOption::autoreverse |
                AnimationOption::curveLinear;
    // Each repeat is 0.2 s forward and 0.2 s back, so two repeats end at 0.8 s; the samples trace
    // 0 to 1 and back twice, stopping half way down at 0.7 s.
    p.repeatCount = 2;
    animate(p, [&] { view.setAlpha(1); }, done.callback());
    const std::vector<std::pair<double, double>> expected = {
        {0.1, 0.5}, {0.2, 1.0}, {0.3, 0.5}, {0.4, 0.0}, {0.5, 0.5}, {0.6, 1.0}, {0.7, 0.5}};
    double t = 0;
    for (const auto& [time, alpha] : expected) {
        clock.advance(time - t);
        t = time;
        EXPECT_NEAR(view.presentedAlpha(), alpha, 1e-9) << "at " << time;
    }
    EXPECT_EQ(done.calls, 0);
    // The return leg would end on 0, but presented snaps to the model 1.
    clock.advance(0.1);
    EXPECT_DOUBLE_EQ(view.presentedAlpha(), 1.0);  // snaps to the model value
    EXPECT_EQ(done.finished, true);
}

TEST_F(Animation, EndlessRepeatNeverCompletesUntilInterrupted) {
    View view;
    Completion done;
    animate(0.5, 0, AnimationOption::repeat | AnimationOption::curveLinear,
            [&] { view.setTransform(Transform::rotate(6.283185307179586)); }, done.callback());
    // 10.25 s is 20 turns of 0.5 s plus half a turn, so π.
    clock.advance(10.25);
    EXPECT_NEAR(view.presentedTransform().rotation, 3.14159265, 1e-6);  // half a turn in
    EXPECT_EQ(done.calls, 0);
    // Removing the animations puts presented back on the model at once; the completion reports
    // false on the next pass.
    view.removeAllAnimations();
    EXPECT_EQ(view.presentedTransform(), view.transform());
    clock.flush();
    EXPECT_EQ(done.finished, false);
}

TEST_F(Animation, KeyframesPassThroughTheValuesAndReturnToTheModel) {
    AnimatableProperty<double> angle(0.25);
    int changes = 0;
    angle.setOnPresentedChanged([&] { ++changes; });
    Completion done;
    // Values 0, 1, 0.5 at times 0, 0.5, 1 over 1 s linear: 0.5 at 0.25 s and 0.75 at 0.75 s.
    angle.animateKeyframes({0.0, 1.0, 0.5}, {0.0, 0.5, 1.0}, 1.0, AnimationOption::curveLinear, 0,
                           done.callback());
    EXPECT_DOUBLE_EQ(angle.presented(), 0.0);
    const std::vector<std::pair<double, double>> expected = {
        {0.25, 0.5}, {0.5, 1.0}, {0.75, 0.75}};
    double t = 0;
    for (const auto& [time, value] : expected) {
        clock.advance(time - t);
        t = time;
        EXPECT_NEAR(angle.presented(), value, 1e-9) << "at " << time;
    }
    // At the end presented returns to the model 0.25, not to the last keyframe.
    clock.advance(0.25);
    EXPECT_DOUBLE_EQ(angle.presented(), 0.25);
    EXPECT_DOUBLE_EQ(angle.value(), 0.25);
    EXPECT_EQ(done.finished, true);
    // More than ten notifications show that changes are reported during the run, not just at its
    // ends.
    EXPECT_GT(changes, 10);
}

TEST_F(Animation, CustomPropertiesAnimateInTheSameTransaction) {
    AnimatableProperty<QColor> fill(QColor(Qt::black));
    AnimatableProperty<double> progress(0.0);
    Completion done;
    animate(1.0, 0, AnimationOption::curveLinear, [&] {
        fill.set(QColor(Qt::white));
        progress.set(360.0);
    }, done.callback());
    clock.advance(0.5);
    // Black to white at half time gives red 0.5, and 0 to 360 gives 180; one completion covers
    // both.
    EXPECT_NEAR(fill.presented().redF(), 0.5, 0.01);
    EXPECT_NEAR(progress.presented(), 180.0, 1e-9);
    clock.advance(0.5);
    EXPECT_EQ(done.calls, 1);
}

TEST_F(Animation, SwitchedOffBlocksApplyAtOnceAndCompleteOnTheNextPass) {
    setAnimationsEnabled(false);
    View view;
    Completion done;
    // While switched off, the delay and spring settings have no effect and the alpha lands at
    // once.
    animateWithSpring(0.5, 0.2, 0.5, 0, AnimationOption::none, [&] {
        view.setAlpha(0.3);
        EXPECT_FALSE(isInsideAnimationBlock());
    }, done.callback());
    EXPECT_DOUBLE_EQ(view.presentedAlpha(), 0.3);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(done.calls, 0);
    clock.flush();
    EXPECT_EQ(done.finished, true);

    AnimatableProperty<double> spinner(0);
    Completion keyframes;
    // Even a repeating keyframe animation does not start; its completion reports true on the next
    // pass.
    spinner.animateKeyframes({0.0, 1.0}, {}, 1.0, AnimationOption::repeat, 0, keyframes.callback());
    EXPECT_FALSE(spinner.isAnimating());
    clock.flush();
    EXPECT_EQ(keyframes.finished, true);
}

TEST_F(Animation, DestroyedViewReportsItsAnimationUnfinished) {
    Completion done;
    {
        View view;
        animate(1.0, [&] { view.setAlpha(0); }, done.callback());
        clock.advance(0.2);
    }
    // The view was destroyed 0.2 s into a 1 s animation; its completion runs once, with false.
    clock.advance(1.0);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.finished, false);
}

TEST(Curves, EaseCurvesKeepTheirShape) {
    for (auto curve : {AnimationCurve::linear, AnimationCurve::easeIn, AnimationCurve::easeOut,
                       AnimationCurve::easeInOut}) {
        EXPECT_NEAR(applyCurve(curve, 0), 0, 1e-9);
        EXPECT_NEAR(applyCurve(curve, 1), 1, 1e-9);
    }
    // Ease-in lags the diagonal early, ease-out leads it, and ease-in-out lags early and leads
    // late.
    EXPECT_LT(applyCurve(AnimationCurve::easeIn, 0.25), 0.25);
    EXPECT_GT(applyCurve(AnimationCurve::easeOut, 0.25), 0.25);
    EXPECT_LT(applyCurve(AnimationCurve::easeInOut, 0.25), 0.25);
    EXPECT_GT(applyCurve(AnimationCurve::easeInOut, 0.75), 0.75);
    // curveOf picks the curve out of combined options and falls back to ease-in-out.
    EXPECT_EQ(curveOf(AnimationOption::curveEaseIn | AnimationOption::repeat), AnimationCurve::easeIn);
    EXPECT_EQ(curveOf(AnimationOption::none), AnimationCurve::easeInOut);
}

TEST(TransformValue, ComposesInTheToolkitsOrder) {
    // a.concat(b) applies a first: (1,1) scaled is (2,2), then +10 in x gives (12,2).
    const Transform t = Transform::scale(2).concat(Transform::translate(10, 0));
    EXPECT_EQ(t.map(QPointF(1, 1)), QPointF(12, 2));  // scale, then translate
    // Translating first gives (11,1), then doubling gives (22,2).
    const Transform u = Transform::scale(2).translated(10, 0);  // translate first, then scale
    EXPECT_EQ(u.map(QPointF(1, 1)), QPointF(22, 2));
    const Transform r = Transform::rotate(3.0).concat(Transform::rotate(3.0));
    EXPECT_NEAR(r.rotation, 6.0, 1e-9);  // whole turns are kept
    const Transform inv = u.inverted();
    const QPointF back = inv.map(u.map(QPointF(3, 4)));
    EXPECT_NEAR(back.x(), 3, 1e-9);
    EXPECT_NEAR(back.y(), 4, 1e-9);
    EXPECT_TRUE(Transform::identity().isIdentity());
    EXPECT_FALSE(Transform::scale(1.125).isIdentity());
}

}  // namespace
