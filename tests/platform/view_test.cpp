/*
 * Tests for View: how it draws (alpha, transforms, shadows, rounded corners, borders,
 * transitions), how subviews are ordered and inserted, when removed views are freed, how tint is
 * inherited, when layout passes run, and how moves between windows are reported. The ViewDrawing
 * fixture builds a white 200 x 200 root with a red 100 x 100 child and grabs the root to read
 * pixels. A ManualClock in the fixture or test decides when deferred passes and animations run,
 * through flush and advance. One test checks the outlets and layout that the UI builder's
 * MessageCard sets up inside a view.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/transition.h>
#include <tarsio/platform/ui_builder.h>
#include <tarsio/platform/view.h>
#include <tarsio/platform/view_controller.h>

#include "support/test_support.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>

#include <vector>

using namespace tarsio::platform;

namespace {

class ViewDrawing : public ::testing::Test {
protected:
    // Animations on, because the transition tests read pictures midway through.
    void SetUp() override { setAnimationsEnabled(true); }
    ManualClock clock;

    // A white 200 x 200 scene with one red 100 x 100 child at (50, 50).
    void build() {
        root.setFrame(QRectF(0, 0, 200, 200));
        root.setBackgroundColor(Qt::white);
        child = new View(QRectF(50, 50, 100, 100));
        child->setBackgroundColor(Qt::red);
        root.addSubview(child);
    }
    // Grabs at once without a flush; every state these tests read is set directly, not on a pass.
    QImage render() { return root.grab().toImage(); }

    View root;
    View* child = nullptr;
};

TEST_F(ViewDrawing, TranslucentViewIsBlendedWithWhatLiesBelow) {
    build();
    child->setAlpha(0.5);
    // Half red over white: red stays 255, green is 255 × 0.5 ≈ 128, blue likewise.
    const QColor centre = render().pixelColor(100, 100);
    EXPECT_NEAR(centre.red(), 255, 2);
    EXPECT_NEAR(centre.green(), 128, 3);  // half red over white
    child->setAlpha(1);
    EXPECT_EQ(render().pixelColor(100, 100), QColor(Qt::red));
}

TEST_F(ViewDrawing, TransformedViewIsDrawnScaledAboutItsCentreWithItsSubviews) {
    build();
    auto* inner = new View(QRectF(0, 0, 20, 20));
    inner->setBackgroundColor(Qt::blue);
    child->addSubview(inner);
    // The child is scaled by half about its centre (100, 100), so it covers 75..125.
    child->setTransform(Transform::scale(0.5));
    const QImage image = render();
    EXPECT_EQ(image.pixelColor(55, 55), QColor(Qt::white));  // the corner moved in
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::red));
    // The 20-point subview at the child's origin maps to 75..85, so (78, 78) is blue.
    EXPECT_EQ(image.pixelColor(78, 78), QColor(Qt::blue));  // the subview went along: 75..85
    // Setting a new transform replaces the scale: translated by 40, the child spans 90..190
    // across.
    child->setTransform(Transform::translate(40, 0));
    EXPECT_EQ(render().pixelColor(55, 100), QColor(Qt::white));
    EXPECT_EQ(render().pixelColor(185, 100), QColor(Qt::red));
}

TEST_F(ViewDrawing, ShadowSpillsOutsideTheViewAndCoversSiblingsBelowIt) {
    build();
    auto* below = new View(QRectF(0, 150, 200, 50));
    below->setBackgroundColor(Qt::white);
    // Index 0 puts the white strip below the child, so the shadow must be drawn over a sibling,
    // not just over the root.
    root.insertSubview(below, 0);
    child->setShadowOpacity(0.8);
    child->setShadowRadius(4);
    child->setShadowOffset(QPointF(0, 6));
    const QImage image = render();
    // The child ends at y 150; with a 6-point offset and 4-point blur the shadow still darkens y
    // 153 on the strip below.
    EXPECT_LT(image.pixelColor(100, 153).lightness(), 200);  // under the bottom edge
    EXPECT_EQ(image.pixelColor(100, 40), QColor(Qt::white));  // nothing above it
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::red));
}

TEST_F(ViewDrawing, CornerRadiusRoundsTheBackgroundAndClipsSubviewsWhenAsked) {
    build();
    child->setCornerRadius(30);
    // A 30-point radius leaves the corner pixel (52, 52) outside the rounded background.
    EXPECT_EQ(render().pixelColor(52, 52), QColor(Qt::white));
    auto* filler = new View(QRectF(0, 0, 100, 100));
    filler->setBackgroundColor(Qt::green);
    child->addSubview(filler);
    // The square subview still covers that corner: the radius rounds only the background until
    // clipping is asked for.
    EXPECT_EQ(render().pixelColor(52, 52), QColor(Qt::green));  // not clipped yet
    child->setClipsToBounds(true);
    EXPECT_EQ(render().pixelColor(52, 52), QColor(Qt::white));
    EXPECT_EQ(render().pixelColor(100, 100), QColor(Qt::green));
}

TEST_F(ViewDrawing, BorderIsDrawnInsideTheBounds) {
    build();
    // A 4-point border is drawn inside the 50..149 bounds, covering columns 50..53.
    child->setBorderWidth(4);
    child->setBorderColor(Qt::black);
    const QImage image = render();
    EXPECT_EQ(image.pixelColor(51, 100), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(56, 100), QColor(Qt::red));
}

TEST_F(ViewDrawing, PushTransitionShowsBothStatesMidwayAndTheNewOneAfter) {
    build();
    auto* label = new View(QRectF(0, 0, 100, 100));
    label->setBackgroundColor(Qt::red);
    child->addSubview(label);
    bool finished = false;
    transition(child, TransitionKind::pushFromRight, 0.4,
               [&] { label->setBackgroundColor(Qt::blue); }, [&](bool f) { finished = f; });
    EXPECT_EQ(label->backgroundColor(), QColor(Qt::blue));  // the change is made at once
    clock.advance(0.2);
    QImage image = render();
    // The child spans 50..150; at 0.2 of 0.4 seconds the old red half has moved left and the new
    // blue half fills the right.
    EXPECT_EQ(image.pixelColor(70, 100), QColor(Qt::red));   // old state, leaving to the left
    EXPECT_EQ(image.pixelColor(130, 100), QColor(Qt::blue));  // new state, coming from the right
    tarsio::test::saveScreenshot(&root, QStringLiteral("view_push_transition_midway"));
    clock.advance(0.2);
    EXPECT_TRUE(finished);
    // Once finished, the child draws its live content again instead of the transition's pictures.
    EXPECT_FALSE(child->hasContentOverride());
    EXPECT_EQ(render().pixelColor(70, 100), QColor(Qt::blue));
}

TEST_F(ViewDrawing, FadeTransitionReplacedByAnotherReportsUnfinished) {
    build();
    std::vector<bool> results;
    transition(child, TransitionKind::fade, 0.4, [&] { child->setBackgroundColor(Qt::blue); },
               [&](bool f) { results.push_back(f); });
    clock.advance(0.2);
    const QColor mid = render().pixelColor(100, 100);
    // Halfway through a fade red and blue are mixed about equally, each near 128, within a wide
    // tolerance.
    EXPECT_NEAR(mid.red(), 128, 40);
    EXPECT_NEAR(mid.blue(), 128, 40);
    // A second transition on the same view replaces the first, which then reports false; the
    // second runs its full time and reports true.
    transition(child, TransitionKind::pushFromTop, 0.4, [&] { child->setBackgroundColor(Qt::green); },
               [&](bool f) { results.push_back(f); });
    clock.advance(0.4);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

TEST(ViewHierarchy, SubviewOrderAndInsertion) {
    View root;
    auto* a = new View;
    auto* b = new View;
    auto* c = new View;
    root.addSubview(a);
    root.addSubview(b);
    // Index 0 is the back, so c goes behind a and b.
    root.insertSubview(c, 0);
    EXPECT_EQ(root.subviews(), (QList<QWidget*>{c, a, b}));
    root.bringSubviewToFront(c);
    EXPECT_EQ(root.subviews(), (QList<QWidget*>{a, b, c}));
    // Moving c below or above a reorders the existing subviews without adding a duplicate.
    root.insertSubviewBelow(c, a);
    EXPECT_EQ(root.subviews(), (QList<QWidget*>{c, a, b}));
    root.insertSubviewAbove(c, a);
    EXPECT_EQ(root.subviews(), (QList<QWidget*>{a, c, b}));
    b->setHidden(true);
    root.addSubview(b);
    EXPECT_TRUE(b->isHidden());  // a hidden view stays hidden when moved
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_EQ(root.subviews(), (QList<QWidget*>{a, b}));
    // No clock runs in this test, so the removed view is deleted here by the test.
    delete c;
}

// The ownership rule of view.h: removed views that nobody holds are freed on the next pass.
TEST(ViewOwnership, ARemovedViewIsFreedOnTheNextPassWithItsAnimationsEndedUnlessHeld) {
    ManualClock clock;
    View root(QRectF(0, 0, 200, 200));
    auto* heart = new View(QRectF(0, 150, 50, 50));
    auto* image = new View(QRectF(0, 0, 50, 50));
    heart->addSubview(image);
    root.addSubview(heart);
    std::vector<bool> results;
    const auto record = [&](bool finished) { results.push_back(finished); };
    animate(
        2.0, 0, AnimationOption::repeat, [&] { heart->setCenter(QPointF(25, 0)); }, record);
    animate(
        2.0, [&] { image->setAlpha(0); }, record);
    QPointer<View> heartRef(heart);
    QPointer<View> imageRef(image);
    // Half a second in, both animations are still running.
    clock.advance(0.5);

    heart->removeFromSuperview();
    EXPECT_FALSE(heart->isAnimating());  // ended at once, subviews too
    EXPECT_FALSE(image->isAnimating());
    clock.flush();
    EXPECT_TRUE(heartRef.isNull());
    EXPECT_TRUE(imageRef.isNull());
    // Both completions report false: they were ended by the removal, not run to their end.
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_EQ(Scheduler::main().pendingCount(), 0);  // no frame ticks left behind

    // Moved elsewhere within the pass, held, or a controller's root view: it stays.
    auto* moved = new View;
    root.addSubview(moved);
    moved->removeFromSuperview();
    root.addSubview(moved);
    Held<View> held(new View);
    root.addSubview(held.get());
    held->removeFromSuperview();
    ViewController controller;
    root.addSubview(controller.view());
    controller.view()->removeFromSuperview();
    clock.flush();
    EXPECT_EQ(moved->superview(), &root);
    ASSERT_TRUE(held);
    EXPECT_NE(controller.viewIfLoaded(), nullptr);

    // Letting go of the last hold frees what has no superview.
    QPointer<View> heldRef(held.get());
    // Letting go of the last hold while the view has no superview frees it on the next pass.
    held = nullptr;
    clock.flush();
    EXPECT_TRUE(heldRef.isNull());
}

TEST(ViewHierarchy, TintIsInheritedUntilAViewSetsItsOwn) {
    struct Probe : View {
        int changes = 0;
        void tintColorDidChange() override { ++changes; }
    };
    View root;
    auto* probe = new Probe;
    root.addSubview(probe);
    // With no tint set anywhere, a view reports the default tint (0, 122, 255).
    EXPECT_EQ(probe->tintColor(), QColor(0, 122, 255));
    const int before = probe->changes;
    root.setTintColor(Qt::red);
    EXPECT_EQ(probe->tintColor(), QColor(Qt::red));
    // Setting the root's tint tells the inheriting subview exactly once.
    EXPECT_EQ(probe->changes, before + 1);
    probe->setTintColor(Qt::green);
    // Once the probe has its own tint, a later change on the root no longer reaches it.
    root.setTintColor(Qt::blue);
    EXPECT_EQ(probe->tintColor(), QColor(Qt::green));
}

TEST(ViewLayout, NeedsLayoutRunsOnceOnTheNextPassAndQtGeometryBecomesTheModel) {
    ManualClock clock;
    struct Probe : View {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    } view;
    view.show();  // Qt reports geometry changes of hidden widgets only once they show
    view.setNeedsLayout();
    // Two requests before a pass are merged into one layout.
    view.setNeedsLayout();
    EXPECT_EQ(view.layouts, 0);
    clock.flush();
    EXPECT_EQ(view.layouts, 1);
    view.setNeedsLayout();
    // layoutIfNeeded lays out at once and clears the request, so the next flush finds nothing to
    // do.
    view.layoutIfNeeded();
    EXPECT_EQ(view.layouts, 2);
    clock.flush();
    EXPECT_EQ(view.layouts, 2);

    view.resize(120, 80);  // e.g. from a Qt layout
    // A resize made through Qt updates the view's frame directly.
    EXPECT_EQ(view.frame().size(), QSizeF(120, 80));
    clock.flush();
    // The Qt resize also asks for a layout, which runs on the next pass.
    EXPECT_EQ(view.layouts, 3);
}

TEST(ViewLayout, WorkPendingWhenTheClockIsReplacedIsScheduledAgain) {
    // A view made before the manual clock: its pending layout and subview showing were dropped
    // with the old clock's queue, which must not stop later requests.
    struct Probe : View {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    } view;
    view.show();
    view.setNeedsLayout();
    auto* child = new View(&view);  // shown on the next pass
    // The clock is made after the view has already queued work, the case the comment above
    // describes.
    ManualClock clock;
    view.setNeedsLayout();
    new View(&view);
    clock.flush();
    EXPECT_EQ(view.layouts, 1);
    EXPECT_TRUE(child->isVisible());
}

TEST(ViewHierarchy, MovesBetweenWindowsAreReported) {
    struct Probe : View {
        int superviewMoves = 0;
        int windowMoves = 0;
        void didMoveToSuperview() override { ++superviewMoves; }
        void didMoveToWindow() override { ++windowMoves; }
    };
    Window window;
    View holder;
    auto* probe = new Probe;
    holder.addSubview(probe);
    // Adding to a superview reports one superview move, but no window move while the holder is in
    // no window.
    EXPECT_EQ(probe->superviewMoves, 1);
    EXPECT_EQ(probe->windowMoves, 0);
    window.addSubview(&holder);
    EXPECT_EQ(probe->containingWindow(), &window);
    // Adding the holder to the window also moves the probe into it, so its window move count goes
    // to 1.
    EXPECT_EQ(probe->windowMoves, 1);  // told through its superview's move
    holder.setParent(nullptr);  // handed back: the holder lives on the stack
    EXPECT_EQ(probe->containingWindow(), nullptr);
    // Detaching the holder takes the probe out of the window, the second window move.
    EXPECT_EQ(probe->windowMoves, 2);
}

TEST(ViewHierarchy, SubviewCreatedInsideAVisibleViewIsShownOnTheNextPass) {
    ManualClock clock;
    View root(QRectF(0, 0, 100, 100));
    root.show();
    auto* shown = new View(QRectF(0, 0, 10, 10), &root);
    auto* hidden = new View(QRectF(0, 0, 10, 10), &root);
    // Hidden before the next pass, so the pass that shows new subviews leaves this one hidden.
    hidden->setHidden(true);
    clock.flush();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(hidden->isVisible());
}

TEST(InterfaceBuilder, BuilderFillsTheOutletsAndLaysOutTheCard) {
    View root(QRectF(0, 0, 390, 844));
    root.setBackgroundColor(QColor(230, 230, 235));
    Ui::MessageCard ui;
    // setupUi builds the card and its labels inside root and fills the outlets the checks below
    // read.
    ui.setupUi(&root);
    ASSERT_NE(ui.card, nullptr);
    ASSERT_NE(ui.titleLabel, nullptr);
    ASSERT_NE(ui.messageLabel, nullptr);
    EXPECT_EQ(ui.card->superview(), &root);
    EXPECT_EQ(ui.titleLabel->parentWidget(), ui.card);
    // The card is centred in the root's bounds.
    EXPECT_EQ(ui.card->frame().center(), root.bounds().center());
    // Both texts are drawn in the system font's typeface, as the rest of the screens.
    const QString family = QFontInfo(Fonts::systemFont(15)).family();
    EXPECT_EQ(QFontInfo(ui.titleLabel->font()).family(), family);
    EXPECT_EQ(QFontInfo(ui.messageLabel->font()).family(), family);
    EXPECT_EQ(ui.titleLabel->font().weight(), QFont::Bold);
    ui.titleLabel->setText(QStringLiteral("Saved"));
    ui.messageLabel->setText(QStringLiteral("Your address is kept for the next order."));
    tarsio::test::saveScreenshot(&root, QStringLiteral("ui_builder_message_card"));
}

}  // namespace
