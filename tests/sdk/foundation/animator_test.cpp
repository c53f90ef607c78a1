#include <tarsio/foundation/animator.h>
#include <tarsio/foundation/extensions.h>

#include <tarsio/platform/animation.h>
#include <tarsio/platform/preferences.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using tarsio::Animator;
using tarsio::platform::AnimatableProperty;
using tarsio::platform::ManualClock;
using tarsio::platform::Preferences;

namespace {

const QString kKey = "Animator.areAnimationsEnabledEncodedKey";

// The one animator; a test starts "another process" with Animator::resetShared().
static_assert(!std::is_default_constructible_v<Animator> &&
              !std::is_copy_constructible_v<Animator>);

TEST(Animator, SwitchIsPersistedAndMirroredOntoThePlatform) {
    // Each round reads the preferences file again and makes the animator afresh, as a new
    // process would.
    const auto nextProcess = [] {
        Preferences::resetStandard();
        Animator::resetShared();
    };
    Preferences::standard().remove(kKey);
    nextProcess();
    EXPECT_TRUE(Animator::shared().areAnimationsEnabled());  // first run: on, and stored
    EXPECT_EQ(Preferences::standard().boolValue(kKey), true);
    EXPECT_TRUE(tarsio::platform::areAnimationsEnabled());
    Animator::shared().setEnableAnimations(false);
    EXPECT_FALSE(tarsio::platform::areAnimationsEnabled());

    tarsio::platform::setAnimationsEnabled(true);
    nextProcess();
    EXPECT_FALSE(Animator::shared().areAnimationsEnabled());
    EXPECT_FALSE(tarsio::platform::areAnimationsEnabled());  // set as soon as it is made

    Preferences::standard().set(kKey, "false");  // not a Boolean: counts as absent
    nextProcess();
    EXPECT_TRUE(Animator::shared().areAnimationsEnabled());
    EXPECT_EQ(Preferences::standard().boolValue(kKey), true);
    EXPECT_TRUE(tarsio::platform::areAnimationsEnabled());
    EXPECT_EQ(&Animator::shared(), &tarsio::animator());
}

// The durations are watched where they pace what a user sees: a popup comes in over the
// animation's 0.3 s (the quiz card's first tick), a result icon pops in after twice that (the
// choice row's tests).
TEST(NotificationName, IsReadFromItsExactRawValue) {
    EXPECT_EQ(tarsio::notificationNameFromRawValue("SessionExpired"),
              tarsio::NotificationName::sessionExpiredNotification);
    EXPECT_EQ(tarsio::notificationNameFromRawValue("sessionexpired"), std::nullopt);
}

// Runs every test on the manual clock with the shared switch in a known state.
class AnimateTest : public ::testing::Test {
protected:
    void SetUp() override { Animator::shared().setEnableAnimations(true); }
    void TearDown() override { Animator::shared().setEnableAnimations(true); }

    Animator::Block record(const std::string& what) {
        return [this, what] { log.push_back(what); };
    }
    Animator::Completion completion() {
        return [this](bool finished) { log.push_back(finished ? "done" : "cut"); };
    }

    ManualClock clock;
    std::vector<std::string> log;
};

TEST_F(AnimateTest, SwitchedOffRunsToAfterTheDelayWithoutFrom) {
    Animator::shared().setEnableAnimations(false);
    Animator::shared().animate(true, 0.3, 0.5, std::nullopt, std::nullopt, {}, record("from"),
                               record("to"), completion());
    EXPECT_TRUE(log.empty());  // nothing during the call
    clock.advance(0.499);
    EXPECT_TRUE(log.empty());
    clock.advance(0.001);
    EXPECT_EQ(log, (std::vector<std::string>{"to", "done"}));

    log.clear();
    Animator::shared().animate(true, 0.3, 0.0009, std::nullopt, std::nullopt, {}, record("from"),
                               record("to"), completion());
    EXPECT_TRUE(log.empty());  // 0 whole milliseconds, still on the main queue
    clock.flush();
    EXPECT_EQ(log, (std::vector<std::string>{"to", "done"}));

    log.clear();
    Animator::shared().animate(true, 0.3, 0, std::nullopt, std::nullopt, {}, record("from"),
                               record("to"), completion());
    EXPECT_EQ(log, (std::vector<std::string>{"to", "done"}));  // at once
}

TEST_F(AnimateTest, DelayedWorkEndsWithItsOwner) {
    Animator::shared().setEnableAnimations(false);
    auto owner = std::make_unique<QObject>();
    Animator::shared().animate({.delay = 0.2, .owner = owner.get()}, {}, record("to"),
                               completion());
    owner.reset();
    clock.advance(1);
    EXPECT_TRUE(log.empty());
}

TEST_F(AnimateTest, DisabledCallBehavesAsSwitchedOff) {
    AnimatableProperty<double> value(1.0);
    Animator::shared().animate(
        {.isEnabled = false}, record("from"), [&] { value.set(0.0); }, completion());
    EXPECT_EQ(value.presented(), 0.0);  // jumped
    EXPECT_EQ(log, (std::vector<std::string>{"done"}));
}

TEST_F(AnimateTest, AnimatedRunsFromAtOnceAndToAfterTheDelay) {
    AnimatableProperty<double> value(1.0);
    Animator::shared().animate(
        {.duration = 0.2, .delay = 0.5}, record("from"), [&] { value.set(0.0); }, completion());
    EXPECT_EQ(log, (std::vector<std::string>{"from"}));
    EXPECT_EQ(value.value(), 0.0);  // the model changes at once
    clock.advance(0.45);
    EXPECT_EQ(value.presented(), 1.0);  // still waiting for the delay
    clock.advance(0.15);
    EXPECT_GT(value.presented(), 0.0);
    EXPECT_LT(value.presented(), 1.0);
    clock.advance(0.2);
    EXPECT_EQ(value.presented(), 0.0);
    EXPECT_EQ(log, (std::vector<std::string>{"from", "done"}));
}

// The largest value the presented value reaches while animating from 0 to 1.
double peak(ManualClock& clock, const Animator::Parameters& parameters) {
    AnimatableProperty<double> value(0.0);
    double highest = 0;
    value.setOnPresentedChanged([&] { highest = std::max(highest, value.presented()); });
    Animator::shared().animate(parameters, {}, [&] { value.set(1.0); });
    clock.advance(parameters.duration + 0.1);
    EXPECT_EQ(value.presented(), 1.0);
    return highest;
}

TEST_F(AnimateTest, SpringNeedsBothDampingAndVelocity) {
    EXPECT_GT(
        peak(clock, {.duration = 1, .usingSpringWithDamping = 0.2, .initialSpringVelocity = 0}),
        1.05);  // a spring overshoots
    EXPECT_LE(peak(clock, {.duration = 1, .usingSpringWithDamping = 0.2}), 1.0);
    EXPECT_LE(peak(clock, {.duration = 1, .initialSpringVelocity = 3}), 1.0);
}

class CountingView : public tarsio::platform::View {
public:
    int layouts = 0;

protected:
    void layoutSubviews() override {
        ++layouts;
        View::layoutSubviews();
    }
};

TEST_F(AnimateTest, LayoutSwitchedOffLaysOutBeforeReturning) {
    Animator::shared().setEnableAnimations(false);
    CountingView view;
    bool done = false;
    Animator::shared().layout(
        true, 0.3, [&] { view.setNeedsLayout(); }, &view, [&](bool finished) { done = finished; });
    EXPECT_EQ(view.layouts, 1);
    EXPECT_TRUE(done);

    Animator::shared().setEnableAnimations(true);
    done = false;
    Animator::shared().layout([&] { view.setNeedsLayout(); }, &view,
                              [&](bool finished) { done = finished; });
    EXPECT_EQ(view.layouts, 2);  // laid out inside the animation block
    clock.advance(0.31);
    EXPECT_TRUE(done);
}

}  // namespace
