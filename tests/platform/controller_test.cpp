/*
 * Exercises the view-controller layer: lazy view loading, the order of appearance and containment
 * callbacks, modal presentation and dismissal, navigation pushes and pops, and which controllers
 * stay alive once they leave the screen. A Screen appends each lifecycle callback to a shared log
 * as "name:event", with a trailing "*" when the callback was animated. The Controllers fixture
 * owns that log, a manual clock and a window. Tests show a root, drive transitions by advancing or
 * flushing the clock, and compare the drained log with an exact expected sequence. Freed
 * controllers are detected with QPointer after a flush runs the pass that deletes them.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>

#include "support/log_capture.h"
#include "support/test_support.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tarsio::platform;

namespace {

using Log = std::vector<std::string>;

// Records its lifecycle as "name:event".
class Screen : public ViewController {
public:
    // The colour is only stored here; viewDidLoad paints it, so a Screen built away from any
    // window has no view and no colour on screen yet.
    Screen(std::string name, Log& log, QColor colour = Qt::white)
        : name_(std::move(name)), log_(log), colour_(colour) {}

    // Logs "load" after the base hook and the colour, once per built view. A controller whose view
    // was torn down logs "load" again when a new view is built, as the outliving test expects.
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(colour_);
        record("load");
    }
    // These hooks only record and do not call the base. A true animated flag adds the star, so
    // present(b, true) logs "B:willAppear*" while an unanimated call logs "B:willAppear".
    void viewWillAppear(bool animated) override { record("willAppear", animated); }
    void viewDidAppear(bool animated) override { record("didAppear", animated); }
    void viewWillDisappear(bool animated) override { record("willDisappear", animated); }
    void viewDidDisappear(bool animated) override { record("didDisappear", animated); }
    // A non-null parent logs "willMoveTo" and null logs "willMoveFrom". The base is called first,
    // so the log entry follows whatever the base does.
    void willMove(ViewController* parent) override {
        ViewController::willMove(parent);
        record(parent ? "willMoveTo" : "willMoveFrom");
    }
    void didMove(ViewController* parent) override {
        ViewController::didMove(parent);
        record(parent ? "didMoveTo" : "didMoveFrom");
    }

private:
    // Containment events pass no flag and never get a star. Appearance events passing false get
    // none either, so only an animated call is marked.
    void record(const std::string& event, std::optional<bool> animated = {}) {
        log_.push_back(name_ + ":" + event + (animated.has_value() && *animated ? "*" : ""));
    }
    std::string name_;
    // Refers to the fixture's log: a Screen writes into it for as long as it lives, so it must not
    // outlive that log.
    Log& log_;
    QColor colour_;
};

class Controllers : public ::testing::Test {
protected:
    // setAnimationsEnabled is a free function whose setting outlives a test, so each test in this
    // fixture starts with animations on.
    void SetUp() override { setAnimationsEnabled(true); }
    // Controllers let go by a dismissal or a pop are deleted on the next pass: run it while the
    // manual clock is still there (it drops pending work when it goes).
    void TearDown() override { clock.flush(); }

    // Puts `root` into a shown window and clears the log.
    void show(ViewController* root) {
        // Setting the root already loads its view, and makeKeyAndVisible makes it appear. Clearing
        // afterwards leaves only the events the test itself causes.
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        log.clear();
    }
    // Returns the log and leaves it empty, so each take compares only the events since the
    // previous one.
    Log take() { return std::exchange(log, {}); }

    // Members are destroyed in reverse order: the window first, then the log, then the clock. A
    // Screen torn down with the window still has a log to write into.
    ManualClock clock;
    Log log;
    Window window;
};

// Loading happens at setRootViewController, appearance only at makeKeyAndVisible. show is not used
// here, so "A:load" stays in the log ahead of the appearance events.
TEST_F(Controllers, ViewLoadsLazilyOnceAndWindowMakesTheRootAppear) {
    auto* a = new Screen("A", log);
    EXPECT_FALSE(a->isViewLoaded());
    window.setRootViewController(a);
    EXPECT_TRUE(a->isViewLoaded());
    // The root's view is given the window's full bounds, 390 by 844.
    EXPECT_EQ(a->view()->frame(), QRectF(0, 0, 390, 844));
    window.makeKeyAndVisible();
    EXPECT_EQ(take(), (Log{"A:load", "A:willAppear", "A:didAppear"}));
    EXPECT_EQ(Window::keyWindow(), &window);
    EXPECT_EQ(a->containingWindow(), &window);
}

// One case per presentation style: the events expected at the present call, at the end of the
// transition, at the dismiss call and at the end of the dismissal.
struct PresentCase {
    std::string name;
    ModalPresentationStyle style;
    Log present;   // at the call
    Log presented; // when the transition ends
    Log dismiss;
    Log dismissed;
};

class Presentation : public Controllers, public ::testing::WithParamInterface<PresentCase> {};

// Presents B animated, checks it halfway through, finishes the transition, dismisses it and
// finally flushes, so that B is freed.
TEST_P(Presentation, AppearanceCallbacksFollowTheStyle) {
    const PresentCase& c = GetParam();
    auto* a = new Screen("A", log);
    show(a);
    auto* b = new Screen("B", log);
    b->setModalPresentationStyle(c.style);
    bool presented = false;
    // The completion runs only when the transition ends, not inside present.
    a->present(b, true, [&] { presented = true; });
    EXPECT_EQ(take(), c.present);
    EXPECT_TRUE(b->isBeingPresented());
    // Halfway through, B's view is offset by a value strictly between 0 and the window height of
    // 844, so it is partly on screen.
    clock.advance(kModalTransitionDuration / 2);
    EXPECT_GT(b->view()->presentedTransform().translationY, 0);  // sliding up
    EXPECT_LT(b->view()->presentedTransform().translationY, 844);
    EXPECT_FALSE(presented);
    clock.advance(kModalTransitionDuration / 2);
    EXPECT_EQ(take(), c.presented);
    EXPECT_TRUE(presented);
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    // Only fullScreen hides the presenter's view once the transition ends. The over styles leave A
    // visible beneath, which is also why their cases log no A callbacks.
    EXPECT_EQ(a->view()->isHidden(), c.style == ModalPresentationStyle::fullScreen);

    // Tracks B so the test can see when it is deleted.
    QPointer<ViewController> ref(b);
    bool dismissed = false;
    b->dismiss(true, [&] { dismissed = true; });  // asks its presenter
    EXPECT_EQ(take(), c.dismiss);
    // One full duration completes the dismissal.
    clock.advance(kModalTransitionDuration);
    EXPECT_EQ(take(), c.dismissed);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_FALSE(a->view()->isHidden());
    // The pass that deletes controllers released by a dismissal runs here.
    clock.flush();
    EXPECT_TRUE(ref.isNull());  // the presentation owned it
}

// The name generator turns each case's name into the test name, for example the fullScreen case.
INSTANTIATE_TEST_SUITE_P(
    Styles, Presentation,
    ::testing::Values(
        PresentCase{"fullScreen", ModalPresentationStyle::fullScreen,
                    {"B:load", "A:willDisappear*", "B:willAppear*"},
                    {"A:didDisappear*", "B:didAppear*"},
                    {"B:willDisappear*", "A:willAppear*"},
                    {"B:didDisappear*", "A:didAppear*"}},
        PresentCase{"overFullScreen", ModalPresentationStyle::overFullScreen,
                    {"B:load", "B:willAppear*"}, {"B:didAppear*"}, {"B:willDisappear*"},
                    {"B:didDisappear*"}},
        PresentCase{"overCurrentContext", ModalPresentationStyle::overCurrentContext,
                    {"B:load", "B:willAppear*"}, {"B:didAppear*"}, {"B:willDisappear*"},
                    {"B:didDisappear*"}}),
    [](const ::testing::TestParamInfo<PresentCase>& info) { return info.param.name; });

// Context is a child of Root placed at (0, 400) with size 390 by 444 and defines the presentation
// context. Inner is Context's child. Presenting from Inner must stop at Context and leave Root
// alone.
TEST_F(Controllers, OverCurrentContextCoversTheControllerThatDefinesTheContext) {
    auto* root = new Screen("Root", log);
    show(root);
    auto* context = new Screen("Context", log);
    root->addChild(context);
    root->view()->addSubview(context->view());
    context->view()->setFrame(QRectF(0, 400, 390, 444));
    context->didMove(root);
    context->setDefinesPresentationContext(true);
    auto* inner = new Screen("Inner", log);
    context->addChild(inner);
    context->view()->addSubview(inner->view());
    inner->didMove(context);
    // Drops the setup events so only the presentation's events are compared.
    take();

    auto* popup = new Screen("Popup", log, Qt::transparent);
    popup->setModalPresentationStyle(ModalPresentationStyle::overCurrentContext);
    popup->setModalTransitionStyle(ModalTransitionStyle::crossDissolve);
    // Unanimated, so all three callbacks arrive inside the call and none of them carries a star.
    inner->present(popup, false);
    EXPECT_EQ(take(), (Log{"Popup:load", "Popup:willAppear", "Popup:didAppear"}));
    EXPECT_EQ(popup->view()->superview(), context->view());
    // The frame is in Context's coordinates: it starts at (0, 0), not at (0, 400), and takes
    // Context's size.
    EXPECT_EQ(popup->view()->frame(), QRectF(0, 0, 390, 444));
    EXPECT_EQ(popup->presentingViewController(), context);
    EXPECT_EQ(inner->presentedViewController(), popup);  // seen from inside the context too
    // Root neither presents nor gets callbacks, since the walk up from Inner stops at Context.
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// B is mid-push, still appearing, when the popup is presented over it. Once the push time has
// passed, both must have finished appearing.
TEST_F(Controllers, APopupPresentedWhileItsScreenIsStillAppearingAppearsToo) {
    auto* a = new Screen("A", log);
    auto* nav = new NavigationController(a);
    show(nav);
    auto* b = new Screen("B", log);
    b->setDefinesPresentationContext(true);  // the popup covers B, which is still sliding in
    nav->push(b, true);
    ASSERT_EQ(b->appearanceState(), AppearanceState::appearing);
    take();

    auto* popup = new Screen("Popup", log, Qt::transparent);
    popup->setModalPresentationStyle(ModalPresentationStyle::overCurrentContext);
    b->present(popup, true);
    // Only the presence of each event is checked below, not the order in which they interleave.
    clock.advance(kNavigationTransitionDuration);
    const Log seen = take();
    for (const char* event : {"Popup:willAppear*", "Popup:didAppear*", "B:didAppear*"}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), event), seen.end()) << event;
    }
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(b->isVisible());
}

// B keeps the default presentation style, which hides A, but only after the fade ends. During the
// fade B's alpha lies strictly between 0 and 1 and A stays visible beneath it.
TEST_F(Controllers, CrossDissolveFadesAndFullScreenCoversOnlyAfterTheTransition) {
    auto* a = new Screen("A", log);
    show(a);
    auto* b = new Screen("B", log);
    b->setModalTransitionStyle(ModalTransitionStyle::crossDissolve);
    a->present(b, true);
    clock.advance(kModalTransitionDuration / 2);
    EXPECT_GT(b->view()->presentedAlpha(), 0.0);
    EXPECT_LT(b->view()->presentedAlpha(), 1.0);
    EXPECT_FALSE(a->view()->isHidden());  // still visible beneath during the fade
    clock.advance(kModalTransitionDuration / 2);
    EXPECT_TRUE(a->view()->isHidden());
}

// A shows B, so presenting C is refused: its completion never runs, even after a flush, and C
// stays unattached.
TEST_F(Controllers, SecondPresentationIsRefusedWhileOneIsShown) {
    auto* a = new Screen("A", log);
    show(a);
    auto* b = new Screen("B", log);
    a->present(b, false);
    // C is held by a unique_ptr because a refused controller is taken by nobody, so the test frees
    // it itself.
    auto c = std::make_unique<Screen>("C", log);
    bool ran = false;
    a->present(c.get(), false, [&] { ran = true; });
    clock.flush();
    EXPECT_FALSE(ran);
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(c->presentingViewController(), nullptr);
}

// B is a QPointer because the dismissal frees it. Both dismiss calls arrive while the presentation
// is still sliding in.
TEST_F(Controllers, ADismissalAskedForDuringATransitionRunsWhenItEnds) {
    auto* a = new Screen("A", log);
    show(a);
    QPointer<ViewController> b(new Screen("B", log));
    std::vector<std::string> order;
    a->present(b, true, [&] { order.push_back("presented"); });
    clock.advance(kModalTransitionDuration / 2);
    b->dismiss(true, [&] { order.push_back("dismissed"); });  // the show ended mid-slide
    // Asked while the first dismissal is still waiting; when its turn comes, nothing is left to
    // dismiss.
    b->dismiss(false, [&] { order.push_back("nothing left"); });
    clock.advance(kModalTransitionDuration / 2);
    // At the end of the presentation only its own completion has run. The queued dismissal starts
    // only then.
    EXPECT_EQ(order, (std::vector<std::string>{"presented"}));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isBeingDismissed());  // sliding out now
    clock.advance(kModalTransitionDuration);
    // The flush runs the deferred completion of the second dismiss and the pass that deletes B.
    clock.flush();
    // The second found nothing left to dismiss: its completion only.
    EXPECT_EQ(order, (std::vector<std::string>{"presented", "dismissed", "nothing left"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(a->isVisible());
}

// An owner that holds a controller keeps it across its dismissal, pop or removal and shows it
// again; once nobody holds it, it goes.
TEST_F(Controllers, AHeldControllerIsKeptAndShownAgainUntilItsHolderLetsGo) {
    auto* a = new Screen("A", log);
    auto* nav = new NavigationController(a);
    show(nav);
    // Held keeps the panel alive across dismissals and pops, so it can be shown again.
    Held<Screen> panel(new Screen("Panel", log));
    QPointer<Screen> ref(panel.get());

    // Presents, dismisses and flushes: the controller survives because Held still refers to it.
    a->present(panel.get(), false);
    panel->dismiss(false);
    clock.flush();
    ASSERT_TRUE(ref);
    take();
    a->present(panel.get(), false);  // shown again, with the view it built the first time
    // There is no "Panel:load" because the view from the first showing is kept, and no stars
    // because both calls were unanimated.
    EXPECT_EQ(take(),
              (Log{"A:willDisappear", "Panel:willAppear", "A:didDisappear", "Panel:didAppear"}));
    panel->dismiss(false);

    // A held controller also survives a push, a pop and the following pass, and can be pushed
    // again.
    nav->push(panel.get(), false);
    nav->pop(false);
    clock.flush();
    ASSERT_TRUE(ref);
    nav->push(panel.get(), false);
    EXPECT_EQ(nav->topViewController(), panel.get());

    // Let go while it is on the stack: the stack takes it, and frees it when it is popped.
    panel = nullptr;
    // Released while on the stack, the panel is kept by the stack through this pass.
    clock.flush();
    ASSERT_TRUE(ref);
    // Popping drops the last holder, so the following flush frees it.
    nav->pop(false);
    clock.flush();
    EXPECT_TRUE(ref.isNull());

    // Let go while it is shown nowhere: it goes on the next pass.
    Held<Screen> spare(new Screen("Spare", log));
    // This time the controller is released after a dismissal, while shown nowhere.
    QPointer<Screen> spareRef(spare.get());
    a->present(spare.get(), false);
    // Dismissing from the presenter takes away what it presented.
    a->dismiss(false);
    spare = nullptr;
    clock.flush();
    EXPECT_TRUE(spareRef.isNull());
}

// A presents B with the default style, and B presents C over the full screen. Dismissing from A
// removes the whole chain: C and B disappear, top first, and A appears, with all "will" events
// before all "did" events.
TEST_F(Controllers, DismissingFromTheBottomTakesTheWholeChainAway) {
    auto* a = new Screen("A", log);
    show(a);
    auto* b = new Screen("B", log);
    auto* c = new Screen("C", log);
    c->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    a->present(b, false);
    b->present(c, false);
    take();
    a->dismiss(false);
    EXPECT_EQ(take(), (Log{"C:willDisappear", "B:willDisappear", "A:willAppear", "C:didDisappear",
                           "B:didDisappear", "A:didAppear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    // With the chain gone, A is again the top controller of the window.
    EXPECT_EQ(window.topPresentedController(), a);
}

// A dismiss with nothing presented still calls its completion, but never inside the call; it waits
// for the next pass.
TEST_F(Controllers, DismissWithNothingPresentedStillCompletesOnTheNextPass) {
    auto* a = new Screen("A", log);
    show(a);
    bool ran = false;
    a->dismiss(true, [&] { ran = true; });
    EXPECT_FALSE(ran);
    clock.flush();
    EXPECT_TRUE(ran);
}

// With animations off, an animated present finishes inside the call, yet the callbacks still carry
// the star because the request asked for animation.
TEST_F(Controllers, SwitchedOffAnimationsPresentAtOnce) {
    setAnimationsEnabled(false);
    auto* a = new Screen("A", log);
    show(a);
    auto* b = new Screen("B", log);
    bool done = false;
    a->present(b, true, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(take(), (Log{"B:load", "A:willDisappear*", "B:willAppear*", "A:didDisappear*",
                           "B:didAppear*"}));
    // Restored here too, because tests outside this fixture do not switch animations back on
    // themselves.
    setAnimationsEnabled(true);
}

// Covers the order used to add a child and to remove it again, and shows that a child follows its
// parent when the parent is covered.
TEST_F(Controllers, ChildAppearsWithItsViewAndFollowsItsParent) {
    auto* parent = new Screen("P", log);
    show(parent);
    auto* child = new Screen("C", log);

    // The order a popup shows itself in: notice, view, containment, notice.
    child->willMove(parent);
    // Adding the view to a visible parent loads it and makes the child appear. addChild then sends
    // its own willMove, which is why "C:willMoveTo" is logged twice.
    parent->view()->addSubview(child->view());
    parent->addChild(child);
    child->didMove(parent);
    EXPECT_EQ(take(), (Log{"C:willMoveTo", "C:load", "C:willAppear", "C:didAppear", "C:willMoveTo",
                           "C:didMoveTo"}));
    EXPECT_EQ(child->parent(), parent);
    EXPECT_EQ(parent->children(), (QList<ViewController*>{child}));

    // Covering the parent covers the child.
    auto* cover = new Screen("Cover", log);
    // The child's callbacks follow its parent's, after the parent's own at each stage.
    parent->present(cover, false);
    EXPECT_EQ(take(), (Log{"Cover:load", "P:willDisappear", "C:willDisappear", "Cover:willAppear",
                           "P:didDisappear", "C:didDisappear", "Cover:didAppear"}));
    cover->dismiss(false);
    EXPECT_EQ(take(), (Log{"Cover:willDisappear", "P:willAppear", "C:willAppear",
                           "Cover:didDisappear", "P:didAppear", "C:didAppear"}));

    // Closing: notice, view out (ends the appearance), containment out.
    QPointer<ViewController> ref(child);
    // willMove(nullptr) logs "willMoveFrom", removing the view ends the appearance, and
    // removeFromParent sends the "didMoveFrom".
    child->willMove(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParent();
    EXPECT_EQ(take(), (Log{"C:willMoveFrom", "C:willDisappear", "C:didDisappear", "C:didMoveFrom"}));
    EXPECT_TRUE(parent->children().isEmpty());
    // The parent owned the child, so once it is removed the next pass frees it.
    clock.flush();
    EXPECT_TRUE(ref.isNull());  // the parent owned it
}

// The parent's view is loaded by addSubview before any window exists. Clearing the log drops both
// loads, and once shown, both "will" events come before both "did" events.
TEST_F(Controllers, ChildAddedBeforeItsParentShowsAppearsWithIt) {
    auto* parent = new Screen("P", log);
    auto* child = new Screen("C", log);
    parent->addChild(child);
    parent->view()->addSubview(child->view());
    child->didMove(parent);
    log.clear();
    window.setRootViewController(parent);
    window.makeKeyAndVisible();
    EXPECT_EQ(take(), (Log{"P:willAppear", "C:willAppear", "P:didAppear", "C:didAppear"}));
}

// An owner other than the containment parent keeps the controller alive after removeFromParent and
// the next pass.
TEST_F(Controllers, ControllerWithAnOwnerIsKeptAfterItLeaves) {
    auto* parent = new Screen("P", log);
    show(parent);
    QObject owner;
    auto* child = new Screen("C", log);
    child->setParent(&owner);
    parent->addChild(child);
    child->removeFromParent();
    clock.flush();
    // QObject::parent is named explicitly because the containment parent is reached through
    // parent().
    EXPECT_EQ(child->QObject::parent(), &owner);
    QPointer<ViewController> ref(child);
    EXPECT_FALSE(ref.isNull());
}

// Controllers that outlive their window: the window takes their views down with it. Nothing of
// theirs runs while the views are half destroyed, and shown again they build new views and appear
// again.
TEST_F(Controllers, ControllersOutlivingTheirViewsAppearAgainWithNewViews) {
    // Owns both controllers so they survive the short-lived window and are deleted when the test
    // body ends.
    QObject owner;
    auto* parent = new Screen("P", log);
    auto* child = new Screen("C", log);
    parent->setParent(&owner);
    child->setParent(&owner);
    {
        // Destroying this window at the end of the block takes its controllers' views down with
        // it.
        Window shortLived;
        shortLived.setRootViewController(parent);
        shortLived.makeKeyAndVisible();
        parent->addChild(child);
        parent->view()->addSubview(child->view());
        EXPECT_TRUE(child->isVisible());
        take();
    }
    // Tearing the views down logged nothing: no callbacks ran while they were being destroyed.
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(parent->isViewLoaded());
    EXPECT_FALSE(child->isViewLoaded());
    EXPECT_EQ(parent->appearanceState(), AppearanceState::disappeared);
    EXPECT_EQ(child->appearanceState(), AppearanceState::disappeared);

    // Shown again, the parent builds a new view and appears. The child is still the parent's
    // child, so only its new view needs adding before it loads and appears too.
    window.setRootViewController(parent);
    window.makeKeyAndVisible();
    parent->view()->addSubview(child->view());
    EXPECT_EQ(take(), (Log{"P:load", "P:willAppear", "P:didAppear", "C:load", "C:willAppear",
                           "C:didAppear"}));
    // Detaches the root before the owner, a local, deletes the parent at the end of the body,
    // while the fixture's window lives on.
    window.setRootViewController(nullptr);
}

// --- Navigation ------------------------------------------------------------------------------

class Navigation : public Controllers {};

// With the bar hidden, the screens fill the container, so the mid-slide offsets can be compared
// with the width of 390.
TEST_F(Navigation, PushAndPopRunTheirAppearanceInOrderAndSlide) {
    auto* a = new Screen("A", log, QColor(200, 230, 255));
    auto* nav = new NavigationController(a);
    nav->setNavigationBarHidden(true);
    show(nav);
    EXPECT_EQ(a->navigationController(), nav);

    auto* b = new Screen("B", log, QColor(255, 220, 200));
    int hooks = 0;
    nav->push(b, true);
    // Registered after the push, the hook runs only when that push ends.
    nav->afterTransition([&] { ++hooks; });
    EXPECT_EQ(take(), (Log{"B:willMoveTo", "B:load", "A:willDisappear*", "B:willAppear*"}));
    EXPECT_TRUE(nav->isTransitioning());
    clock.advance(kNavigationTransitionDuration / 2);
    // Halfway through, B is still entering from the right, strictly between 0 and 390, while A has
    // moved to the left.
    const double x = b->view()->presentedTransform().translationX;
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 390);
    EXPECT_LT(a->view()->presentedTransform().translationX, 0);
    tarsio::test::saveScreenshot(&window, QStringLiteral("navigation_mid_push"));
    EXPECT_EQ(hooks, 0);
    clock.advance(kNavigationTransitionDuration / 2);
    // "didMoveTo" comes only after the transition, following both "did" appearance events.
    EXPECT_EQ(take(), (Log{"A:didDisappear*", "B:didAppear*", "B:didMoveTo"}));
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(nav->viewControllers(), (QList<ViewController*>{a, b}));
    // Once covered, A's view is taken off screen entirely.
    EXPECT_EQ(a->view()->superview(), nullptr);  // off screen

    QPointer<ViewController> ref(b);
    // Popping sends "willMoveFrom" at once and "didMoveFrom" after the slide. Popping the root
    // returns null and leaves the stack as it is.
    EXPECT_EQ(nav->pop(true), b);
    EXPECT_EQ(take(), (Log{"B:willMoveFrom", "B:willDisappear*", "A:willAppear*"}));
    clock.advance(kNavigationTransitionDuration);
    EXPECT_EQ(take(), (Log{"B:didDisappear*", "A:didAppear*", "B:didMoveFrom"}));
    EXPECT_EQ(nav->viewControllers(), (QList<ViewController*>{a}));
    EXPECT_EQ(nav->pop(true), nullptr);  // never the root
    clock.flush();
    EXPECT_TRUE(ref.isNull());
}

// A push asked for during a transition waits its turn: the stack shows only A and B until the
// first push ends. A hook registered after both pushes runs only when the second one ends.
TEST_F(Navigation, OperationsDuringATransitionWaitTheirTurn) {
    auto* a = new Screen("A", log);
    auto* nav = new NavigationController(a);
    show(nav);
    auto* b = new Screen("B", log);
    auto* c = new Screen("C", log);
    std::vector<std::string> order;
    nav->push(b, true);
    nav->push(c, true);
    nav->afterTransition([&] { order.push_back("after both"); });
    EXPECT_EQ(nav->viewControllers(), (QList<ViewController*>{a, b}));
    clock.advance(kNavigationTransitionDuration);
    EXPECT_EQ(nav->viewControllers(), (QList<ViewController*>{a, b, c}));
    EXPECT_TRUE(order.empty());
    clock.advance(kNavigationTransitionDuration);
    EXPECT_EQ(order, (std::vector<std::string>{"after both"}));
    take();

    // popToRoot returns the popped controllers in stack order. B was off screen, so it gets only
    // its containment events, while the appearance events belong to C and A.
    const auto popped = nav->popToRoot(false);
    EXPECT_EQ(popped, (QList<ViewController*>{b, c}));
    EXPECT_EQ(take(), (Log{"B:willMoveFrom", "C:willMoveFrom", "C:willDisappear", "A:willAppear",
                           "C:didDisappear", "A:didAppear", "B:didMoveFrom", "C:didMoveFrom"}));
}

// Off screen, even an animated setViewControllers starts no transition and sends only containment
// events. Once shown, only the top controller loads and appears, and A's view is never built.
TEST_F(Navigation, StackChangesOffScreenRunNoAppearanceUntilTheContainerShows) {
    auto* a = new Screen("A", log);
    auto* b = new Screen("B", log);
    auto* nav = new NavigationController;
    nav->setViewControllers({a, b}, true);
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(take(), (Log{"A:willMoveTo", "B:willMoveTo", "A:didMoveTo", "B:didMoveTo"}));
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    EXPECT_EQ(take(), (Log{"B:load", "B:willAppear", "B:didAppear"}));
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_EQ(nav->supportedInterfaceOrientations(), Qt::PortraitOrientation);
    EXPECT_FALSE(nav->shouldAutorotate());
    // With the bar shown the screen sits below it; hidden, it fills the container.
    EXPECT_EQ(b->view()->frame().top(), NavigationController::kNavigationBarHeight);
    nav->setNavigationBarHidden(true);
    EXPECT_EQ(b->view()->frame(), QRectF(0, 0, 390, 844));
}

// A show's screens replace the loading screen as soon as the start-up answers, which can be while
// their navigation controller is still sliding up.
TEST_F(Navigation, ATopChangedWhileTheContainerIsAppearingAppearsWithIt) {
    // Runs once replacing the stack and once pushing over it. Each pass presents a fresh
    // navigation controller over a fresh root.
    for (const bool push : {false, true}) {
        SCOPED_TRACE(push ? "push" : "replace");
        auto* root = new Screen("Root", log);
        show(root);
        QPointer<Screen> a = new Screen("A", log);
        auto* nav = new NavigationController(a);
        root->present(nav, true);
        // 0.05 s into the modal slide, which the assert confirms is still running.
        clock.advance(0.05);
        ASSERT_EQ(nav->appearanceState(), AppearanceState::appearing);
        auto* b = new Screen("B", log);
        if (push) {
            nav->push(b, false);
        } else {
            nav->setViewControllers({b}, false);
        }
        // Added unanimated while the container is appearing, B takes on the container's appearing
        // state and finishes with it.
        EXPECT_EQ(b->appearanceState(), AppearanceState::appearing);
        clock.advance(1.0);
        EXPECT_EQ(nav->appearanceState(), AppearanceState::appeared);
        EXPECT_EQ(b->appearanceState(), AppearanceState::appeared);
        // Pushed over, A stays on the stack; replaced, nobody holds it any more and it is freed.
        if (push) {
            ASSERT_TRUE(a);
            EXPECT_EQ(a->appearanceState(), AppearanceState::disappeared);
        } else {
            EXPECT_FALSE(a);
        }
        Log seen = take();
        // Stars are stripped because the check only needs each event exactly once, whether or not
        // it was animated.
        for (std::string& event : seen) std::erase(event, '*');  // animated or not
        for (const char* event : {"B:willAppear", "B:didAppear", "A:didDisappear"}) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), event), 1) << event;
        }
        // Dismissing and flushing frees this pass's controllers before the next pass shows a new
        // root.
        root->dismiss(false);
        clock.flush();
    }
}

// The stack presents on behalf of its screens, so the popup becomes both the stack's visible
// controller and the window's top one.
TEST_F(Navigation, PresentedOverTheStackItIsTheVisibleController) {
    auto* a = new Screen("A", log);
    auto* nav = new NavigationController(a);
    show(nav);
    auto* popup = new Screen("Popup", log);
    popup->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    a->present(popup, false);
    EXPECT_EQ(nav->visibleViewController(), popup);
    EXPECT_EQ(popup->presentingViewController(), nav);  // the stack presents for its screens
    EXPECT_EQ(window.topPresentedController(), popup);
}

}  // namespace

// A desktop scale the window cannot take changes nothing and says why, once: a ratio outside
// (0, 1], one given after the window was shown (the first makeKeyAndVisible fixed it), one given
// where there is no display to draw on (these suites run offscreen).
TEST(WindowDesktopScale, ARatioTheWindowCannotTakeIsRefusedWithAWarning) {
    // Each case names a scale, whether the window is shown before the scale is set, and a phrase
    // the warning must contain.
    struct Case {
        const char* name;
        double scale;
        bool shownFirst;
        const char* said;
    };
    const Case cases[] = {
        {"zero", 0, false, "must be above 0 and at most 1"},
        {"above one", 1.5, false, "must be above 0 and at most 1"},
        {"after the window was shown", 0.8, true, "comes after the window was shown"},
        {"without a display", 0.8, false, "has no display"},
    };
    // A fresh window per case keeps one case's first showing from fixing the scale for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        if (c.shownFirst) window.makeKeyAndVisible();
        // Capture starts after any first showing, so only what the scale and the second showing
        // produce is counted.
        tarsio::test::LogCapture log;
        window.setDesktopScale(c.scale);
        // Shows the window after the scale is set; across the set and this showing exactly one
        // warning line may appear.
        window.makeKeyAndVisible();
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.lines().front().contains(QLatin1String(c.said)))
            << log.lines().front().toStdString();
        // Whatever the reason for refusing, the scale stays 1.0 and the window draws itself as the
        // desktop widget.
        EXPECT_EQ(window.desktopScale(), 1.0);
        EXPECT_EQ(window.desktopWidget(), &window);
    }
}
