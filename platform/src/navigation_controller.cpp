/*
 * Holds a stack of child controllers and shows the top one's view below a fixed-height bar whose
 * title label shows the top's title. Each stack change, whether push, pop, popTo or
 * setViewControllers, builds a new stack and hands it to transition. transition adopts and
 * releases children, installs the new top's view, brackets the change with appearance calls, may
 * slide the views, and ends in finishTransition. While transitioning_ is set, further operations
 * wait in queued_ and run in order once it clears; afterTransition hooks run only after that queue
 * drains.
 */
#include <tarsio/platform/label.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>

#include <QLabel>

#include "controller_internal.h"

namespace tarsio::platform {

using internal::ManualAppearance;

NavigationController::NavigationController(QObject* parent) : ViewController(parent) {}

NavigationController::NavigationController(ViewController* root, QObject* parent)
    : ViewController(parent) {
    if (root != nullptr) setViewControllers({root}, false);
}

NavigationController::~NavigationController() = default;

// The bar and the title label are only created here; layoutContent finds the label later by its
// object name.
void NavigationController::loadView() {
    auto* view = new View(Screen::main().bounds());
    view->setBackgroundColor(Qt::white);
    auto* bar = new View(view);
    bar->setBackgroundColor(QColor(248, 248, 248));
    auto* title = new TextLabel(bar);
    // layoutContent looks the label up by this name; renaming it stops title updates.
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setTextFormat(Qt::PlainText);
    bar->setHidden(barHidden_);
    bar_ = bar;
    setView(view);
}

void NavigationController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Only the top's view goes in at load; later tops are added by transition.
    if (ViewController* top = topViewController()) {
        view()->addSubview(top->view());
        layoutContent();
    }
}

void NavigationController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // The container takes the size of whatever shows it (a window, a presentation): the top
    // screen and the bar follow it.
    layoutContent();
}

QRectF NavigationController::contentFrame() const {
    // An unloaded container gives an empty rect, and a hidden bar leaves the full bounds.
    const QRectF bounds = viewIfLoaded() ? viewIfLoaded()->bounds() : QRectF();
    if (barHidden_) return bounds;
    return bounds.adjusted(0, kNavigationBarHeight, 0, 0);
}

void NavigationController::layoutContent() {
    View* root = viewIfLoaded();
    if (root == nullptr) return;
    // Frames set here take effect at once, even when called inside an animation block.
    performWithoutAnimation([&] {
        if (bar_) {
            bar_->setFrame(QRectF(0, 0, root->bounds().width(), kNavigationBarHeight));
            bar_->setHidden(barHidden_);
            if (auto* title = bar_->findChild<QLabel*>(QStringLiteral("title"))) {
                title->setGeometry(bar_->rect());
                title->setText(topViewController() ? topViewController()->title() : QString());
            }
            // Raised last so the bar stays above the content view just placed.
            bar_->raise();
        }
        if (ViewController* top = topViewController(); top && top->viewIfLoaded()) {
            top->viewIfLoaded()->setFrame(contentFrame());
        }
    });
}

// `animated` is ignored: the bar shows or hides at once.
void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    barHidden_ = hidden;
    layoutContent();
}

QList<ViewController*> NavigationController::viewControllers() const {
    QList<ViewController*> result;
    // Entries that have become null are skipped, so a destroyed controller drops out of every
    // list.
    for (const auto& c : stack_) {
        if (c) result.push_back(c);
    }
    return result;
}

ViewController* NavigationController::topViewController() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (*it) return *it;
    }
    return nullptr;
}

ViewController* NavigationController::visibleViewController() const {
    // A presented controller comes before the stack's top.
    if (ViewController* presented = presentedViewController()) return presented;
    return topViewController();
}

void NavigationController::runOrQueue(std::function<void()> operation) {
    // During a transition, work is held and finishTransition runs it in arrival order.
    if (transitioning_) {
        queued_.push_back(std::move(operation));
        return;
    }
    operation();
}

void NavigationController::push(ViewController* controller, bool animated) {
    if (controller == nullptr) return;
    // The guard lets a queued push skip a controller destroyed in the meantime, or one already on
    // the stack.
    QPointer<ViewController> ref(controller);
    runOrQueue([this, ref, animated] {
        if (!ref || viewControllers().contains(ref.data())) return;
        auto stack = viewControllers();
        stack.push_back(ref);
        transition(stack, animated, true);
    });
}

ViewController* NavigationController::pop(bool animated) {
    // A queued pop returns nullptr because the popped controller is not known until it runs.
    if (transitioning_) {
        runOrQueue([this, animated] { pop(animated); });
        return nullptr;
    }
    auto stack = viewControllers();
    // The root is never popped.
    if (stack.size() <= 1) return nullptr;
    ViewController* popped = stack.takeLast();
    transition(stack, animated, false);
    return popped;
}

QList<ViewController*> NavigationController::popToRoot(bool animated) {
    auto stack = viewControllers();
    if (stack.isEmpty()) return {};
    return popTo(stack.front(), animated);
}

QList<ViewController*> NavigationController::popTo(ViewController* controller, bool animated) {
    if (transitioning_) {
        QPointer<ViewController> ref(controller);
        runOrQueue([this, ref, animated] {
            if (ref) popTo(ref, animated);
        });
        return {};
    }
    auto stack = viewControllers();
    const auto index = stack.indexOf(controller);
    // An unknown controller or the current top does nothing. Example: for [A,B,C,D], popTo(B)
    // returns [C,D] and leaves [A,B].
    if (index < 0 || index == stack.size() - 1) return {};
    const QList<ViewController*> popped = stack.mid(index + 1);
    transition(stack.mid(0, index + 1), animated, false);
    return popped;
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers,
                                              bool animated) {
    QList<QPointer<ViewController>> refs;
    for (auto* c : controllers) refs.push_back(c);
    runOrQueue([this, refs, animated] {
        QList<ViewController*> stack;
        for (const auto& c : refs) {
            // Destroyed and repeated entries are dropped, keeping the first occurrence.
            if (c && !stack.contains(c.data())) stack.push_back(c);
        }
        // Counted as forward unless the current top stays in the new stack.
        const bool forward = !stack.contains(topViewController());
        transition(stack, animated, forward);
    });
}

void NavigationController::afterTransition(std::function<void()> work) {
    if (!work) return;
    if (transitioning_ || !queued_.empty()) {
        afterTransition_.push_back(std::move(work));
        return;
    }
    // With nothing running or queued, work waits only for the scheduler's next pass.
    Scheduler::main().nextPass(std::move(work), this);
}

void NavigationController::transition(QList<ViewController*> newStack, bool animated,
                                      bool forward) {
    const QList<ViewController*> oldStack = viewControllers();
    ViewController* oldTop = topViewController();
    ViewController* newTop = newStack.isEmpty() ? nullptr : newStack.back();

    QList<ViewController*> added;
    QList<ViewController*> removed;
    for (auto* c : newStack) {
        if (!oldStack.contains(c)) added.push_back(c);
    }
    for (auto* c : oldStack) {
        if (!newStack.contains(c)) removed.push_back(c);
    }
    for (auto* c : added) {
        // A controller taken from another parent is detached there first.
        if (c->parent() != nullptr && c->parent() != this) c->removeFromParent();
        addChild(c);
    }
    // Removed children get willMove(nullptr) now and leave their parent only in `finish`.
    for (auto* c : removed) c->willMove(nullptr);
    // stack_ changes before any view work, so topViewController() and layoutContent already see
    // the new top.
    stack_.clear();
    for (auto* c : newStack) stack_.push_back(c);

    View* container = viewIfLoaded();
    // A container still appearing (mid-presentation) is on screen for this too: a top that
    // changes then must appear with it, or it would stay off screen for good.
    const bool onScreen = appearanceState() == AppearanceState::appeared ||
                          appearanceState() == AppearanceState::appearing;
    const bool changesTop = oldTop != newTop;
    // Sliding needs both tops and the old view loaded; otherwise the change is applied at once.
    const bool run = animated && areAnimationsEnabled() && container != nullptr && changesTop &&
                     oldTop != nullptr && newTop != nullptr && oldTop->viewIfLoaded() != nullptr;

    if (container != nullptr && newTop != nullptr && changesTop) {
        View* view = newTop->view();
        {
            // Appearance is not triggered by adding the view; beginAppearanceTransition below
            // brackets it.
            ManualAppearance manual;
            container->addSubview(view);
        }
        layoutContent();
        // Going back, the old view stays above the new one while it slides off; the bar stays
        // above both.
        if (!forward && oldTop && oldTop->viewIfLoaded()) oldTop->viewIfLoaded()->raise();
        if (bar_) bar_->raise();
        view->layoutIfNeeded();
    }

    // Set before the appearance calls, so stack operations started from their callbacks are
    // queued.
    transitioning_ = true;
    if (onScreen && changesTop) {
        if (oldTop) oldTop->beginAppearanceTransition(false, animated);
        if (newTop) newTop->beginAppearanceTransition(true, animated);
    }

    QPointer<NavigationController> self(this);
    QPointer<ViewController> oldRef(oldTop);
    QPointer<ViewController> newRef(newTop);
    QList<QPointer<ViewController>> addedRefs(added.begin(), added.end());
    QList<QPointer<ViewController>> removedRefs(removed.begin(), removed.end());
    // The captured QPointers let `finish` skip controllers destroyed during the animation.
    auto finish = [self, oldRef, newRef, addedRefs, removedRefs, onScreen, changesTop](bool) {
        if (!self) return;
        // The old view is removed only if it is still in this container's view.
        if (changesTop && oldRef && oldRef->viewIfLoaded() &&
            oldRef->viewIfLoaded()->parentWidget() == self->viewIfLoaded()) {
            View* oldView = oldRef->viewIfLoaded();
            {
                ManualAppearance manual;
                oldView->removeFromSuperview();
            }
            performWithoutAnimation([&] { oldView->setTransform(Transform::identity()); });
        }
        if (newRef && newRef->viewIfLoaded()) {
            performWithoutAnimation(
                [&] { newRef->viewIfLoaded()->setTransform(Transform::identity()); });
        }
        if (onScreen && changesTop) {
            if (oldRef) oldRef->endAppearanceTransition();
            // In a container still appearing, the new top has appeared when the container has:
            // the container's own end, forwarded to the children in its view, ends it.
            if (newRef && self->appearanceState() != AppearanceState::appearing) {
                newRef->endAppearanceTransition();
            }
        }
        for (const auto& c : removedRefs) {
            if (c) c->removeFromParent();
        }
        for (const auto& c : addedRefs) {
            if (c) c->didMove(self);
        }
        self->finishTransition();
    };

    if (run) {
        View* newView = newTop->view();
        View* oldView = oldTop->viewIfLoaded();
        const double width = container->bounds().width();
        performWithoutAnimation([&] {
            // Example at width 400: going forward, the new view starts 400 to the right while the
            // old one ends 120 to the left; going back, the new view starts 120 to the left and
            // the old one ends 400 to the right.
            newView->setTransform(Transform::translate(forward ? width : -width * 0.3, 0));
        });
        animate(
            kNavigationTransitionDuration, 0, AnimationOption::curveEaseInOut,
            [&] {
                newView->setTransform(Transform::identity());
                oldView->setTransform(Transform::translate(forward ? -width * 0.3 : width, 0));
            },
            finish);
    } else {
        // Without sliding, `finish` runs inside transition and so calls finishTransition before
        // transition returns.
        finish(true);
    }
}

void NavigationController::finishTransition() {
    transitioning_ = false;
    QPointer<NavigationController> self(this);
    // The loop stops when a queued operation starts a transition; that transition's own finish
    // drains the rest. `self` is rechecked because an operation may destroy this controller.
    while (self && !transitioning_ && !queued_.empty()) {
        auto operation = std::move(queued_.front());
        queued_.pop_front();
        operation();
    }
    if (!self || transitioning_) return;
    // Hooks are moved out first, so one added while they run goes through afterTransition again
    // rather than extending this loop.
    auto hooks = std::move(afterTransition_);
    afterTransition_.clear();
    for (auto& hook : hooks) {
        if (!self) return;
        hook();
    }
}

}  // namespace tarsio::platform
