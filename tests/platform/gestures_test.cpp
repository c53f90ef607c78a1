/*
 * Checks how touches, driven by a TouchSimulator on a 300 x 300 root, reach a Control and the
 * gesture recognizers attached to views. The Touch fixture builds the root with one control and
 * turns each control callback into a word in log, so every test compares the sequence of outcomes
 * with an expected list; an empty list means the control never took the touch. ManualClock lets
 * tests advance or flush time, so animations are still running or already finished at chosen
 * moments. Parameterised suites reuse the fixture through case tables whose lambdas act on it,
 * then check log against the case's expected words.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/table_view.h>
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
        // Animations are switched on because several tests depend on an animation still being
        // under way at the moment they touch.
        setAnimationsEnabled(true);
        root.setFrame(QRectF(0, 0, 300, 300));
        control = new Control;
        control->setFrame(QRectF(100, 100, 100, 100));
        root.addSubview(control);
        // Each callback appends one fixed word, so a test sees which outcomes fired and in what
        // order, for example {"down", "cancel"} for a touch that was interrupted.
        control->onTouchDown = [this] { log.push_back("down"); };
        control->onTouchUpInside = [this] { log.push_back("upInside"); };
        control->onTouchUpOutside = [this] { log.push_back("upOutside"); };
        control->onTouchCancel = [this] { log.push_back("cancel"); };
        root.show();
    }

    // Public: the case table drives the fixture.
public:
    // Tests move time by hand: advance(0.3) carries a 0.3 s animation to its end, and advance
    // between moves sets the time gaps the pan velocity is measured over.
    ManualClock clock;
    View root;
    Control* control = nullptr;
    // Members are initialised in declaration order, so root already exists when the simulator is
    // given its address.
    TouchSimulator touch{&root};
    Log log;
};

// The name becomes the test's name through the suites' name generator, so each name must be unique
// within its suite and usable as a gtest name.
struct TouchCase {
    std::string name;
    std::function<void(Touch&)> run;
    Log expected;
};

class ControlOutcome : public Touch, public ::testing::WithParamInterface<TouchCase> {};

// Whatever the case did, the control must end up not tracking: every path has to finish the touch,
// either by a release or by a cancel.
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
                      // The control spans x 100 to 200; releasing at 280, 80 points past its right
                      // edge, counts as outside.
                      t.touch.press({150, 150});
                      t.touch.move({280, 150});
                      t.touch.release({280, 150});
                  },
                  {"down", "upOutside"}},
        TouchCase{"releaseJustOffTheEdgeStillInside",
                  [](Touch& t) {
                      // Released at 260, 60 points past the right edge, the touch still counts as
                      // inside, so the control's inside test reaches more than 60 but less than 80
                      // points beyond its frame.
                      t.touch.press({150, 150});
                      t.touch.move({260, 150});
                      t.touch.release({260, 150});
                  },
                  {"down", "upInside"}},
        TouchCase{"outAndBackIn",
                  [](Touch& t) {
                      // The finger leaves the control and comes back before lifting; the expected
                      // upInside shows that the release position, not the excursion, decides the
                      // outcome.
                      t.touch.press({150, 150});
                      t.touch.move({290, 150});
                      t.touch.move({160, 150});
                      t.touch.release({160, 150});
                  },
                  {"down", "upInside"}},
        TouchCase{"hiddenMidTouch",
                  [](Touch& t) {
                      // This case and the four after it change the control or an ancestor between
                      // press and release; each is expected to end the touch with a cancel instead
                      // of an up event.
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
                      // A pan on the root begins once the finger has moved 20 points and claims
                      // the touch, so the control that already had its down gets a cancel.
                      t.root.addGestureRecognizer(new PanGestureRecognizer);
                      t.touch.press({150, 150});
                      t.touch.move({150, 170});
                      t.touch.release({150, 170});
                  },
                  {"down", "cancel"}},
        TouchCase{"pressOutside", [](Touch& t) { t.touch.tap({20, 20}); }, {}},
        TouchCase{"interactionOff",
                  [](Touch& t) {
                      // The control gets no down at all in this case and the next: a view that
                      // takes no touches, or a disabled control, is never handed the touch.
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

// While a view animates without allowUserInteraction, taps on it are dropped; once the clock
// carries the 0.3 s animation to its end, the same tap reaches it.
TEST_F(Touch, AnimatingViewIgnoresTouchesUnlessItsAnimationAllowsThem) {
    animate(0.3, [&] { control->setTransform(Transform::scale(0.9)); });
    touch.tap({150, 150});
    EXPECT_TRUE(log.empty());
    clock.advance(0.3);
    touch.tap({150, 150});
    EXPECT_EQ(log, (Log{"down", "upInside"}));

    log.clear();
    // The second animation passes allowUserInteraction, so the tap reaches the control while the
    // animation is still running, without any clock advance.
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
    // The cover is added after the control and spans the whole root, so every tap at (150, 150)
    // hits it first.
    auto* cover = new View(QRectF(0, 0, 300, 300));
    cover->setBackgroundColor(Qt::black);
    root.addSubview(cover);  // above the control
    // With interaction on, alpha 0.0 and 0.005 let the tap through while 0.5 and 1.0 stop it, so
    // the pass-through cut-off lies above 0.005 and at or below 0.5; with interaction off, the tap
    // always passes.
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
    // The Qt attribute is set by hand here, and the alpha round trip below must leave it set, so
    // the following tap still reaches the control.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setAlpha(0.0);
    cover->setAlpha(1.0);
    touch.tap({150, 150});
    EXPECT_EQ(log, (Log{"down", "upInside"}));
}

// A backdrop over everything that keeps only the touches on its own content.
class PassThrough : public View {
public:
    using View::View;
    // Claims the point only where a visible View child claims it, after mapping the point into
    // that child's coordinates; non-View children are skipped, so empty parts of the backdrop let
    // the touch through to what lies beneath.
    bool pointInside(const QPointF& point) const override {
        for (QWidget* child : subviews()) {
            auto* view = qobject_cast<View*>(child);
            if (view != nullptr && !view->isHidden() &&
                view->pointInside(mapPoint(point, this, view))) {
                return true;
            }
        }
        return false;
    }
};

// Hit testing as view.h tells it: the touch goes where the control is drawn, past what does not
// take touches.
class HitTesting : public Touch, public ::testing::WithParamInterface<TouchCase> {};

// Unlike ControlOutcome, tracking is not checked here, because some cases never deliver a touch to
// the control.
TEST_P(HitTesting, TheTouchGoesToTheViewFoundThere) {
    GetParam().run(*this);
    EXPECT_EQ(log, GetParam().expected);
}

// The log of a complete tap on the control, shared by the cases that expect the touch to land.
const Log kTapped{"down", "upInside"};

INSTANTIATE_TEST_SUITE_P(
    Cases, HitTesting,
    ::testing::Values(TouchCase{"movedByItsTransform",
                                [](Touch& t) {
                                    // Translated by 100, the control is drawn over x 200 to 300,
                                    // so the tap at x 250 lands on it.
                                    t.control->setTransform(Transform::translate(100, 0));
                                    t.touch.tap({250, 150});
                                },
                                kTapped},
                      TouchCase{"notWhereItStoodBeforeTheMove",
                                [](Touch& t) {
                                    t.control->setTransform(Transform::translate(100, 0));
                                    // The old frame, x 100 to 200, no longer takes the touch once
                                    // the transform has moved what is drawn.
                                    t.touch.tap({150, 150});
                                },
                                {}},
                      TouchCase{"scaledUpAboutItsCentre",
                                [](Touch& t) {
                                    // Scaling by 1.5 about the centre (150, 150) widens the drawn
                                    // control to x 75 through 225, so x 80 is inside it, although
                                    // it lies outside the untransformed frame.
                                    t.control->setTransform(Transform::scale(1.5));
                                    t.touch.tap({80, 150});
                                },
                                kTapped},
                      TouchCase{"insideAMovedParent",
                                [](Touch& t) {
                                    // The control is moved into a full-size card, which is then
                                    // shifted up 90 points: the control is now drawn over y 10 to
                                    // 110, so a tap at y 20 hits it.
                                    auto* card = new View(QRectF(0, 0, 300, 300));
                                    t.root.addSubview(card);
                                    card->addSubview(t.control);
                                    card->setTransform(Transform::translate(0, -90));
                                    t.clock.flush();
                                    t.touch.tap({150, 20});
                                },
                                kTapped},
                      TouchCase{"underAnAnimatingCover",
                                [](Touch& t) {
                                    auto* cover = new View(QRectF(0, 0, 300, 300));
                                    t.root.addSubview(cover);
                                    // The cover's alpha animation runs without
                                    // allowUserInteraction, so the cover ignores the tap and it
                                    // falls through to the control; a still cover at alpha 0.5
                                    // would stop it, as the earlier test shows.
                                    animate(1.0, [cover] { cover->setAlpha(0.5); });
                                    t.touch.tap({150, 150});
                                },
                                kTapped},
                      TouchCase{"notOnAnAnimatingControlThroughItsContent",
                  [](Touch& t) {
                      // A full-size child covers the control, so the point is found on that child;
                      // the expected empty log shows that the animating control still does not
                      // take the touch through its content.
                      t.control->addSubview(new View(QRectF(0, 0, 100, 100)));  // Qt's pick
                      animate(1.0, [&t] { t.control->setAlpha(0.5); });
                      t.clock.flush();
                      t.touch.tap({150, 150});
                  },
                  {}},
        TouchCase{"underAPassThroughBackdrop",
                                [](Touch& t) {
                                    // The backdrop's only content is a strip over y 0 to 50, so
                                    // the tap at y 150 falls through the backdrop to the control.
                                    auto* backdrop = new PassThrough(QRectF(0, 0, 300, 300));
                                    backdrop->addSubview(new View(QRectF(0, 0, 300, 50)));
                                    t.root.addSubview(backdrop);
                                    t.touch.tap({150, 150});
                                },
                                kTapped},
                      TouchCase{"onThePassThroughBackdropsContent",
                                [](Touch& t) {
                                    auto* backdrop = new PassThrough(QRectF(0, 0, 300, 300));
                                    // This content covers the control's top half, over y 100 to
                                    // 150; the tap at y 120 is kept by the content, so the control
                                    // logs nothing.
                                    backdrop->addSubview(new View(QRectF(100, 100, 100, 50)));
                                    t.root.addSubview(backdrop);
                                    t.touch.tap({150, 120});
                                },
                                {}}),
    [](const ::testing::TestParamInfo<TouchCase>& info) { return info.param.name; });

// The press itself starts a 0.15 s shrink; releasing 0.05 s into it must still finish the touch
// with upInside, even though a view that is already animating drops new touches.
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
        // Each firing logs the state first and then the location as whole numbers, so a single tap
        // yields exactly two entries.
        taps.push_back(r.state() == GestureState::ended ? "ended" : "other");
        const QPointF at = r.location();
        taps.push_back(std::to_string(int(at.x())) + "," + std::to_string(int(at.y())));
    });
    root.addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), &root);

    touch.tap({40, 60});
    EXPECT_EQ(taps, (Log{"ended", "40,60"}));
    // After it ends, the recognizer is back in possible and ready for the next touch.
    EXPECT_EQ(tap->state(), GestureState::possible);  // ready for the next touch

    taps.clear();
    touch.press({40, 60});
    // A 30-point move is more than a tap allows, so the release fires nothing.
    touch.move({70, 60});  // too far for a tap
    touch.release({70, 60});
    EXPECT_TRUE(taps.empty());

    // A touch that begins on a control is the control's.
    touch.tap({150, 150});
    EXPECT_TRUE(taps.empty());
    EXPECT_EQ(log, (Log{"down", "upInside"}));

    // A disabled recognizer ignores even a touch it would otherwise take.
    tap->setEnabled(false);
    touch.tap({40, 60});
    EXPECT_TRUE(taps.empty());
}

TEST_F(Touch, TapLocationIsInTheAskedViewsCoordinates) {
    QPointF inControl;
    // location(control) maps the root point into the control's coordinates: (90, 80) minus the
    // control's origin (100, 100) gives (-10, -20).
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
    // A 5-point move stays under the pan threshold and produces no callback; the move to y 40, 20
    // points from the press, is what makes it begin.
    touch.move({20, 25});  // under the threshold
    EXPECT_TRUE(steps.empty());
    clock.advance(0.016);
    touch.move({20, 40});
    clock.advance(0.016);
    touch.move({20, 60});
    clock.advance(0.05);
    touch.release({20, 60});

    // Began fires at y 40 with translation (0, 20), changed fires at y 60 with (0, 40), and ended
    // fires at the release; the sub-threshold move adds nothing.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].state, GestureState::began);
    EXPECT_EQ(steps[0].translation, QPointF(0, 20));
    EXPECT_EQ(steps[1].state, GestureState::changed);
    EXPECT_EQ(steps[1].translation, QPointF(0, 40));
    // The changed velocity spreads the 40-point translation over the 0.048 s since the press
    // (three 0.016 s steps), giving about 833 points per second.
    EXPECT_NEAR(steps[1].velocity.y(), 40 / 0.048, 1);  // 40 points in three frames
    EXPECT_EQ(steps[2].state, GestureState::ended);
    EXPECT_GT(steps[2].velocity.y(), 0);
    EXPECT_EQ(pan->state(), GestureState::possible);

    // setTranslation moves the origin.
    steps.clear();
    // The second target zeroes the translation at began, so the origin moves to y 40 and the later
    // move to y 50 reports (0, 10) at the changed step.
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
    // Hiding the card mid-pan yields cancelled; the later move and the release add no states.
    card->setHidden(true);
    touch.move({50, 85});
    touch.release({50, 85});
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::began, GestureState::cancelled}));

    states.clear();
    card->setHidden(false);
    touch.press({50, 50});
    touch.move({50, 80});
    // Turning the recognizer off mid-pan cancels it in the same way.
    pan->setEnabled(false);
    touch.release({50, 80});
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::began, GestureState::cancelled}));
}

// A view over the whole screen that takes no touch (a toast) times out and goes while a finger
// drags a card beneath it: the drag goes on to its end, as the window system keeps sending the
// finger's moves after the widget it first landed on is gone.
TEST_F(Touch, ADragGoesOnWhenTheCoverItBeganUnderGoes) {
    auto* card = new View(QRectF(0, 150, 300, 150));
    root.addSubview(card);
    std::vector<GestureState> states;
    card->addGestureRecognizer(
        new PanGestureRecognizer([&](GestureRecognizer& r) { states.push_back(r.state()); }));
    // Touchable only where it draws: nowhere here.
    struct Cover : View {
        using View::View;
        // Declines every point, so the press at (150, 160) goes through it to the card beneath.
        bool pointInside(const QPointF&) const override { return false; }
    };
    auto* cover = new Cover(root.bounds());
    root.addSubview(cover);

    touch.press({150, 160});
    touch.move({150, 190});
    // The cover is destroyed while the drag is under way; the remaining moves and the release must
    // still give the card's pan changed and ended.
    delete cover;
    touch.move({150, 220});
    touch.release({150, 220});
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::began, GestureState::changed,
                                                 GestureState::ended}));
}

// The inner pan sits on the card and the outer one on the root; by default only one of them may
// begin for a single touch, and the test expects the card's.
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
    // Allowing simultaneous recognition on the inner pan lets the outer one begin as well, in that
    // order.
    inner->shouldRecognizeSimultaneously = [](GestureRecognizer&, GestureRecognizer&) { return true; };
    touch.press({50, 50});
    touch.move({50, 80});
    touch.release({50, 80});
    EXPECT_EQ(seen, (Log{"inner", "outer"}));

    // The outer one waits for the inner one to fail; the inner one refuses to begin.
    seen.clear();
    // Clearing the hook restores exclusion, so the outcome below depends only on shouldBegin.
    inner->shouldRecognizeSimultaneously = nullptr;
    inner->shouldBegin = [](GestureRecognizer&) { return false; };
    touch.press({50, 50});
    touch.move({50, 80});
    touch.move({50, 85});
    touch.release({50, 85});
    EXPECT_EQ(seen, (Log{"outer"}));
}

// A card that can be dragged, holding a list whose rows have a button on their left half: the
// sliding panel's scene. The list scrolls by its own pan recognizer, which the card's delegate
// answers hold back or share.
class RowsWithButtons : public TableViewDataSource {
public:
    explicit RowsWithButtons(Log& log) : log_(log) {}
    // Twenty rows of 50 points overflow the 300-point list, so it has room to scroll.
    int numberOfRows(TableView&) override { return 20; }
    TableViewCell* cellForRow(TableView& table, int) override {
        // A reused cell already holds its button, so the button is added only when a cell is
        // created, never twice.
        TableViewCell* cell = table.dequeueReusableCell(QStringLiteral("Row"));
        if (cell != nullptr) return cell;
        cell = new TableViewCell(QStringLiteral("Row"));
        auto* button = new Control;
        // The button fills the left 100 points of a 50-point row, matching the list's row height.
        button->setFrame(QRectF(0, 0, 100, 50));
        button->onTouchDown = [this] { log_.push_back("down"); };
        button->onTouchCancel = [this] { log_.push_back("cancel"); };
        cell->addSubview(button);
        return cell;
    }

private:
    Log& log_;
};

// configure may be empty for cases that leave the card's pan as it is; listOffset is the vertical
// content offset the list must have after the drag.
struct DragCase {
    std::string name;
    std::function<void(PanGestureRecognizer& card)> configure;
    QPointF start;
    Log expected;
    double listOffset;
};

class CardOverList : public Touch, public ::testing::WithParamInterface<DragCase> {
protected:
    // The list fills the card, so every press lands on the list while the card's pan also hears
    // it; reloadData followed by a clock flush lets the rows exist before any touch.
    void SetUp() override {
        Touch::SetUp();
        card = new View(QRectF(0, 0, 300, 300));
        root.addSubview(card);
        cardPan = new PanGestureRecognizer([this](GestureRecognizer& r) {
            if (r.state() == GestureState::began) log.push_back("cardBegan");
        });
        card->addGestureRecognizer(cardPan);
        list = new TableView;
        list->setFrame(QRectF(0, 0, 300, 300));
        list->setRowHeight(50);
        list->setDataSource(&rows);
        card->addSubview(list);
        list->reloadData();
        clock.flush();
    }

public:
    // log belongs to the base fixture, and base subobjects are built before this member, so the
    // reference it takes is already valid.
    RowsWithButtons rows{log};
    View* card = nullptr;
    PanGestureRecognizer* cardPan = nullptr;
    TableView* list = nullptr;
};

TEST_P(CardOverList, TheDeclaredAnswersDecideWhoTakesTheDrag) {
    const DragCase& c = GetParam();
    if (c.configure) c.configure(*cardPan);
    touch.press(c.start);
    // The finger moves up 10, 50 and then 100 points before lifting; a list that takes the drag
    // ends with offset 100.
    for (double dy : {10.0, 50.0, 100.0}) touch.move(c.start - QPointF(0, dy));
    touch.release(c.start - QPointF(0, 100));
    EXPECT_EQ(log, c.expected);
    EXPECT_DOUBLE_EQ(list->contentOffset().y(), c.listOffset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardOverList,
    ::testing::Values(
        DragCase{"theListBeginsFirstAndTheCardFails", {}, {250, 250}, {}, 100},
        DragCase{"theListWaitsForTheCardWhichTakesTheDrag",
                 [](PanGestureRecognizer& card) {
                     // Every other recognizer must wait for the card's pan to fail; since the card
                     // does not fail, it takes the drag and the list stays at offset 0.
                     card.shouldBeRequiredToFailBy = [](auto&, auto&) { return true; };
                 },
                 {250, 250},
                 {"cardBegan"},
                 0},
        DragCase{"theListScrollsOnceTheCardItWaitsForFails",
                 [](PanGestureRecognizer& card) {
                     card.shouldBeRequiredToFailBy = [](auto&, auto&) { return true; };
                     // The card now refuses to begin and so fails, which frees the waiting list to
                     // scroll the full 100 points.
                     card.shouldBegin = [](auto&) { return false; };
                 },
                 {250, 250},
                 {},
                 100},
        DragCase{"bothWhenTheCardShares",
                 [](PanGestureRecognizer& card) {
                     // Sharing lets the card begin alongside the list, which still scrolls its
                     // full 100 points.
                     card.shouldRecognizeSimultaneously = [](auto&, auto&) { return true; };
                 },
                 {250, 250},
                 {"cardBegan"},
                 100},
        DragCase{"aDragFromARowsButtonScrollsAndCancelsTheButton",
                 {},
                 {50, 225},
                 {"down", "cancel"},
                 100},
        DragCase{"theCardTakingTheDragCancelsTheButton",
                 [](PanGestureRecognizer& card) {
                     // From (50, 225) the press lands on the button of the row over y 200 to 250;
                     // when the card takes the drag, the button's touch is cancelled before the
                     // card begins.
                     card.shouldBeRequiredToFailBy = [](auto&, auto&) { return true; };
                 },
                 {50, 225},
                 {"down", "cancel", "cardBegan"},
                 0}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.name; });

// A tap that waits for a pan to fail (shouldBeRequiredToFailBy) fires at the release of a still
// touch, and not after a drag.
TEST_F(Touch, ATapWaitingForAPanFiresOnceThePanHasFailed) {
    // The tap comes first: it hears of the release while the pan may still begin.
    root.addGestureRecognizer(
        new TapGestureRecognizer([this](GestureRecognizer&) { log.push_back("tap"); }));
    // Added after the tap, this pan makes the tap wait for it to fail; a still touch lets the pan
    // fail and the tap fires, while a 40-point drag begins the pan and suppresses the tap.
    auto* pan = new PanGestureRecognizer([this](GestureRecognizer& r) {
        if (r.state() == GestureState::began) log.push_back("pan");
    });
    pan->shouldBeRequiredToFailBy = [](auto&, auto&) { return true; };
    root.addGestureRecognizer(pan);
    touch.tap({20, 20});
    EXPECT_EQ(log, (Log{"tap"}));
    log.clear();
    touch.press({20, 20});
    touch.move({20, 60});
    touch.release({20, 60});
    EXPECT_EQ(log, (Log{"pan"}));
}

}  // namespace
