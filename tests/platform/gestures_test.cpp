#include <gtest/gtest.h>

#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>

#include <functional>
#include <string>
#include <vector>

using namespace tarsio::platform;

namespace {

using Log = std::vector<std::string>;

// A 300 x 300 screen with a 100 x 100 control at (100, 100).
class Touch : public ::testing::Test {
protected:
    void SetUp() override {
        setAnimationsEnabled(true);
        root.setFrame(QRectF(0, 0, 300, 300));
        control = new Control;
        control->setFrame(QRectF(100, 100, 100, 100));
        root.addSubview(control);
        control->onTouchDown = [this] { log.push_back("down"); };
        control->onTouchUpInside = [this] { log.push_back("upInside"); };
        control->onTouchUpOutside = [this] { log.push_back("upOutside"); };
        control->onTouchCancel = [this] { log.push_back("cancel"); };
        root.show();
    }

    // Public: the case table drives the fixture.
public:
    ManualClock clock;
    View root;
    Control* control = nullptr;
    TouchSimulator touch{&root};
    Log log;
};

struct TouchCase {
    std::string name;
    std::function<void(Touch&)> run;
    Log expected;
};

class ControlOutcome : public Touch, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(ControlOutcome, TellsTheTouchOutcomesApart) {
    GetParam().run(*this);
    EXPECT_EQ(log, GetParam().expected);
    EXPECT_FALSE(control->isTracking());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlOutcome,
    ::testing::Values(
        TouchCase{"releaseInside", [](Touch& t) { t.touch.tap({150, 150}); },
                  {"down", "upInside"}},
        TouchCase{"releaseOutside",
                  [](Touch& t) {
                      t.touch.press({150, 150});
                      t.touch.move({250, 150});
                      t.touch.release({250, 150});
                  },
                  {"down", "upOutside"}},
        TouchCase{"outAndBackIn",
                  [](Touch& t) {
                      t.touch.press({150, 150});
                      t.touch.move({250, 150});
                      t.touch.move({160, 150});
                      t.touch.release({160, 150});
                  },
                  {"down", "upInside"}},
        TouchCase{"hiddenMidTouch",
                  [](Touch& t) {
                      t.touch.press({150, 150});
                      t.control->setHidden(true);
                      t.touch.release({150, 150});
                  },
                  {"down", "cancel"}},
        TouchCase{"parentHiddenMidTouch",
                  [](Touch& t) {
                      t.touch.press({150, 150});
                      t.root.hide();
                      t.touch.release({150, 150});
                  },
                  {"down", "cancel"}},
        TouchCase{"disabledMidTouch",
                  [](Touch& t) {
                      t.touch.press({150, 150});
                      t.control->setEnabled(false);
                      t.touch.release({150, 150});
                  },
                  {"down", "cancel"}},
        TouchCase{"interactionOffMidTouch",
                  [](Touch& t) {
                      t.touch.press({150, 150});
                      t.root.setUserInteractionEnabled(false);
                      t.touch.release({150, 150});
                  },
                  {"down", "cancel"}},
        TouchCase{"removedMidTouch",
                  [](Touch& t) {
                      t.touch.press({150, 150});
                      t.control->removeFromSuperview();
                      t.touch.release({150, 150});
                      t.root.addSubview(t.control);  // back to its owner
                  },
                  {"down", "cancel"}},
        TouchCase{"parentPanTakesOver",
                  [](Touch& t) {
                      t.root.addGestureRecognizer(new PanGestureRecognizer);
                      t.touch.press({150, 150});
                      t.touch.move({150, 170});
                      t.touch.release({150, 170});
                  },
                  {"down", "cancel"}},
        TouchCase{"pressOutside", [](Touch& t) { t.touch.tap({20, 20}); }, {}},
        TouchCase{"interactionOff",
                  [](Touch& t) {
                      t.control->setUserInteractionEnabled(false);
                      t.touch.tap({150, 150});
                  },
                  {}},
        TouchCase{"disabled",
                  [](Touch& t) {
                      t.control->setEnabled(false);
                      t.touch.tap({150, 150});
                  },
                  {}}),
    [](const ::testing::TestParamInfo<TouchCase>& info) { return info.param.name; });

TEST_F(Touch, AnimatingViewIgnoresTouchesUnlessItsAnimationAllowsThem) {
    animate(0.3, [&] { control->setTransform(Transform::scale(0.9)); });
    touch.tap({150, 150});
    EXPECT_TRUE(log.empty());
    clock.advance(0.3);
    touch.tap({150, 150});
    EXPECT_EQ(log, (Log{"down", "upInside"}));

    log.clear();
    animate(0.3, 0, AnimationOption::allowUserInteraction,
            [&] { control->setTransform(Transform::identity()); });
    touch.tap({150, 150});
    EXPECT_EQ(log, (Log{"down", "upInside"}));
}

TEST_F(Touch, AnAllButTransparentCoverLetsTheTouchThroughToTheControlBeneath) {
    struct Case {
        double alpha;
        bool interaction;
        bool reachesControl;
    };
    auto* cover = new View(QRectF(0, 0, 300, 300));
    cover->setBackgroundColor(Qt::black);
    root.addSubview(cover);  // above the control
    for (const Case c : {Case{0.0, true, true}, Case{0.005, true, true}, Case{0.5, true, false},
                         Case{1.0, true, false}, Case{1.0, false, true}, Case{0.0, false, true}}) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << ", interaction " << c.interaction);
        cover->setAlpha(c.alpha);
        cover->setUserInteractionEnabled(c.interaction);
        log.clear();
        touch.tap({150, 150});
        EXPECT_EQ(log, c.reachesControl ? (Log{"down", "upInside"}) : Log{});
    }
    // Shown again, it takes touches again; a view transparent on purpose stays so.
    cover->setUserInteractionEnabled(true);
    cover->setAlpha(1.0);
    log.clear();
    touch.tap({150, 150});
    EXPECT_TRUE(log.empty());
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setAlpha(0.0);
    cover->setAlpha(1.0);
    touch.tap({150, 150});
    EXPECT_EQ(log, (Log{"down", "upInside"}));
}

TEST_F(Touch, ReleaseDuringThePressAnimationStillEndsTheTouch) {
    control->onTouchDown = [this] {
        log.push_back("down");
        animate(0.15, [this] { control->setTransform(Transform::scale(0.9)); });
    };
    touch.press({150, 150});
    clock.advance(0.05);
    touch.release({150, 150});
    EXPECT_EQ(log, (Log{"down", "upInside"}));
}

TEST_F(Touch, TapRecognizerFiresOnceForAShortStillTouch) {
    Log taps;
    auto* tap = new TapGestureRecognizer([&](GestureRecognizer& r) {
        taps.push_back(r.state() == GestureState::ended ? "ended" : "other");
        const QPointF at = r.location();
        taps.push_back(std::to_string(int(at.x())) + "," + std::to_string(int(at.y())));
    });
    root.addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), &root);

    touch.tap({40, 60});
    EXPECT_EQ(taps, (Log{"ended", "40,60"}));
    EXPECT_EQ(tap->state(), GestureState::possible);  // ready for the next touch

    taps.clear();
    touch.press({40, 60});
    touch.move({70, 60});  // too far for a tap
    touch.release({70, 60});
    EXPECT_TRUE(taps.empty());

    // A touch that begins on a control is the control's.
    touch.tap({150, 150});
    EXPECT_TRUE(taps.empty());
    EXPECT_EQ(log, (Log{"down", "upInside"}));

    tap->setEnabled(false);
    touch.tap({40, 60});
    EXPECT_TRUE(taps.empty());
}

TEST_F(Touch, TapLocationIsInTheAskedViewsCoordinates) {
    QPointF inControl;
    auto* tap = new TapGestureRecognizer([&](GestureRecognizer& r) { inControl = r.location(control); });
    root.addGestureRecognizer(tap);
    touch.tap({90, 80});
    EXPECT_EQ(inControl, QPointF(-10, -20));  // above and left of the control
}

TEST_F(Touch, PanReportsItsStatesTranslationAndVelocity) {
    struct Step {
        GestureState state;
        QPointF translation;
        QPointF velocity;
    };
    std::vector<Step> steps;
    auto* pan = new PanGestureRecognizer([&](GestureRecognizer& r) {
        auto& p = static_cast<PanGestureRecognizer&>(r);
        steps.push_back({p.state(), p.translation(), p.velocity()});
    });
    root.addGestureRecognizer(pan);

    touch.press({20, 20});
    clock.advance(0.016);
    touch.move({20, 25});  // under the threshold
    EXPECT_TRUE(steps.empty());
    clock.advance(0.016);
    touch.move({20, 40});
    clock.advance(0.016);
    touch.move({20, 60});
    clock.advance(0.05);
    touch.release({20, 60});

    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].state, GestureState::began);
    EXPECT_EQ(steps[0].translation, QPointF(0, 20));
    EXPECT_EQ(steps[1].state, GestureState::changed);
    EXPECT_EQ(steps[1].translation, QPointF(0, 40));
    EXPECT_NEAR(steps[1].velocity.y(), 40 / 0.048, 1);  // 40 points in three frames
    EXPECT_EQ(steps[2].state, GestureState::ended);
    EXPECT_GT(steps[2].velocity.y(), 0);
    EXPECT_EQ(pan->state(), GestureState::possible);

    // setTranslation moves the origin.
    steps.clear();
    pan->addTarget([&](GestureRecognizer& r) {
        auto& p = static_cast<PanGestureRecognizer&>(r);
        if (p.state() == GestureState::began) p.setTranslation({});
    });
    touch.press({20, 20});
    touch.move({20, 40});
    touch.move({20, 50});
    touch.release({20, 50});
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].translation, QPointF(0, 10));
}

TEST_F(Touch, PanIsCancelledWhenItsViewHidesOrItIsTurnedOff) {
    auto* card = new View(QRectF(0, 0, 300, 90));
    root.addSubview(card);
    std::vector<GestureState> states;
    auto* pan = new PanGestureRecognizer([&](GestureRecognizer& r) { states.push_back(r.state()); });
    card->addGestureRecognizer(pan);
    touch.press({50, 50});
    touch.move({50, 80});
    card->setHidden(true);
    touch.move({50, 85});
    touch.release({50, 85});
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::began, GestureState::cancelled}));

    states.clear();
    card->setHidden(false);
    touch.press({50, 50});
    touch.move({50, 80});
    pan->setEnabled(false);
    touch.release({50, 80});
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::began, GestureState::cancelled}));
}

TEST_F(Touch, RecognizersOfOneTouchExcludeEachOtherUnlessAllowed) {
    auto* card = new View(QRectF(0, 0, 300, 90));
    root.addSubview(card);
    Log seen;
    auto* inner = new PanGestureRecognizer([&](GestureRecognizer& r) {
        if (r.state() == GestureState::began) seen.push_back("inner");
    });
    auto* outer = new PanGestureRecognizer([&](GestureRecognizer& r) {
        if (r.state() == GestureState::began) seen.push_back("outer");
    });
    card->addGestureRecognizer(inner);
    root.addGestureRecognizer(outer);
    touch.press({50, 50});
    touch.move({50, 80});
    touch.release({50, 80});
    EXPECT_EQ(seen, (Log{"inner"}));

    seen.clear();
    inner->shouldRecognizeSimultaneously = [](GestureRecognizer&, GestureRecognizer&) { return true; };
    touch.press({50, 50});
    touch.move({50, 80});
    touch.release({50, 80});
    EXPECT_EQ(seen, (Log{"inner", "outer"}));

    // The outer one waits for the inner one to fail; the inner one refuses to begin.
    seen.clear();
    inner->shouldRecognizeSimultaneously = nullptr;
    inner->shouldBegin = [](GestureRecognizer&) { return false; };
    touch.press({50, 50});
    touch.move({50, 80});
    touch.move({50, 85});
    touch.release({50, 85});
    EXPECT_EQ(seen, (Log{"outer"}));
}

}  // namespace
