/*
 * Implements view controllers that load a root view on demand, run a four-state appearance cycle
 * (appearing, appeared, disappearing, disappeared), and pass appearance transitions on to child
 * controllers whose views sit inside their own. Controllers also present and dismiss modal
 * controllers over a context controller or a whole window, queueing dismissals that arrive while a
 * transition runs. A controller with no QObject parent is adopted by a container (parent
 * controller, presenter or window) and is deleted on a later scheduler pass once nothing owns or
 * holds it. Window hosts a root controller, records the key window in a static slot, and can draw
 * itself through a scaled view when the screen is too small. Callers must pair each
 * beginAppearanceTransition with endAppearanceTransition, and must call setDesktopScale before
 * makeKeyAndVisible.
 */
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/view_controller.h>

#include "controller_internal.h"
#include "logging.h"
#include "scaled_window.h"

#include <QCloseEvent>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStackedLayout>

namespace tarsio::platform {

namespace {

// Function-local static holding the key window; it returns a reference so callers can assign it,
// and ~Window resets it so it never keeps a destroyed window.
Window*& keyWindowSlot() {
    static Window* window = nullptr;
    return window;
}

// The controller whose root view is the nearest ancestor of `view` (itself excluded).
ViewController* owningController(QWidget* view) {
    // The walk starts at the parent, so a controller's own root view never counts. Views without a
    // controller are skipped, and the first View up the chain that has one wins.
    for (QWidget* w = view == nullptr ? nullptr : view->parentWidget(); w != nullptr;
         w = w->parentWidget()) {
        if (auto* v = qobject_cast<View*>(w)) {
            if (v->viewController() != nullptr) return v->viewController();
        }
    }
    return nullptr;
}

// For example, animated=true with animations globally disabled gives false, so present and dismiss
// finish synchronously.
bool animationsRun(bool animated) { return animated && areAnimationsEnabled(); }

// Whether `widget` is a page of a stack among a host's widgets (a QStackedWidget's, or any
// QStackedLayout's), which shows its current page and hides the others.
bool isStackPage(QWidget& widget) {
    // Only a direct child of a widget whose layout is a QStackedLayout counts; indexOf gives -1
    // for a widget that is not in that stack.
    const QWidget* parent = widget.parentWidget();
    const auto* stack =
        parent != nullptr ? qobject_cast<QStackedLayout*>(parent->layout()) : nullptr;
    return stack != nullptr && stack->indexOf(&widget) >= 0;
}

}  // namespace

using internal::ManualAppearance;
using internal::manualAppearanceDepth;

// Nesting depth of manual-appearance scopes. While it is above zero, rootViewParentChanged does
// nothing, so code that drives appearance itself (present, dismiss, setRootViewController) does
// not also trigger the automatic path.
int& internal::manualAppearanceDepth() {
    static int depth = 0;
    return depth;
}

ViewController::ViewController(QObject* parent) : QObject(parent) {}

// Children lose their back-pointer so none refers to this destroyed controller. The view is
// unlinked from this controller, and it is deleted here only when it has no parent widget; a
// parented view is left to its widget parent.
ViewController::~ViewController() {
    for (const auto& child : children_) {
        if (child && child->parent_ == this) child->parent_ = nullptr;
    }
    if (view_) {
        view_->removeEventFilter(this);
        view_->setViewController(nullptr);
        if (view_->parentWidget() == nullptr) delete view_.data();
    }
}

View* ViewController::view() {
    loadViewIfNeeded();
    return view_;
}

// loading_ blocks re-entry: if loadView calls view(), that call returns the still-null view
// instead of recursing. When an override of loadView sets no view, a white screen-sized default is
// made. viewDidLoad runs once per loaded view, after loading_ is cleared.
void ViewController::loadViewIfNeeded() {
    if (view_ || loading_) return;
    loading_ = true;
    loadView();
    if (!view_) {
        auto* view = new View(Screen::main().bounds());
        view->setBackgroundColor(Qt::white);
        setView(view);
    }
    loading_ = false;
    viewDidLoad();
}

void ViewController::loadView() {
    auto* view = new View(Screen::main().bounds());
    view->setBackgroundColor(Qt::white);
    setView(view);
}

// Moves the event filter and the controller link from the old view to the new one; the old view is
// not deleted. Setting the same view again does nothing.
void ViewController::setView(View* view) {
    if (view_ == view) return;
    if (view_) {
        view_->removeEventFilter(this);
        view_->setViewController(nullptr);
    }
    view_ = view;
    if (view_) {
        view_->setViewController(this);
        view_->installEventFilter(this);
    }
}

void ViewController::viewDidLoad() {}
void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}
void ViewController::viewWillLayoutSubviews() {}
void ViewController::viewDidLayoutSubviews() {}

// Overridden callbacks may delete the controller, hence the guard pointer. A request for the
// current state is ignored. Going straight to a finished state passes through its "will" state:
// disappeared → appeared calls viewWillAppear, then viewDidAppear.
void ViewController::setAppearance(AppearanceState state, bool animated) {
    QPointer<ViewController> self(this);
    switch (state) {
        case AppearanceState::appearing:
            if (appearance_ == AppearanceState::appeared ||
                appearance_ == AppearanceState::appearing) {
                return;
            }
            // The view must exist before viewWillAppear, which may touch it.
            loadViewIfNeeded();
            appearance_ = AppearanceState::appearing;
            viewWillAppear(animated);
            break;
        case AppearanceState::appeared:
            if (appearance_ == AppearanceState::appeared) return;
            if (appearance_ != AppearanceState::appearing) {
                setAppearance(AppearanceState::appearing, animated);
                // A callback deleted this controller, so no member may be touched.
                if (!self) return;
            }
            appearance_ = AppearanceState::appeared;
            viewDidAppear(animated);
            break;
        case AppearanceState::disappearing:
            if (appearance_ == AppearanceState::disappeared ||
                appearance_ == AppearanceState::disappearing) {
                return;
            }
            appearance_ = AppearanceState::disappearing;
            viewWillDisappear(animated);
            break;
        case AppearanceState::disappeared:
            if (appearance_ == AppearanceState::disappeared) return;
            // For example, appeared → disappeared first sets disappearing and calls
            // viewWillDisappear, then viewDidDisappear.
            if (appearance_ != AppearanceState::disappearing) {
                setAppearance(AppearanceState::disappearing, animated);
                if (!self) return;
            }
            appearance_ = AppearanceState::disappeared;
            viewDidDisappear(animated);
            break;
    }
}

// Only a child whose view lies inside this controller's view, and is not that same view, follows
// its appearance. A child whose view is elsewhere, or not loaded, is left alone.
bool ViewController::childShouldFollowAppearance(const ViewController* child) const {
    return child != nullptr && child->view_ && view_ && child->view_->isDescendant(view_) &&
           child->view_ != view_.data();
}

// The animated flag is stored so endAppearanceTransition reports the same value. The parent
// changes state before its children.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    QPointer<ViewController> self(this);
    appearanceAnimated_ = animated;
    setAppearance(appearing ? AppearanceState::appearing : AppearanceState::disappearing, animated);
    if (!self) return;
    forwardAppearance(appearing, animated, false);
}

// The direction comes from the current state: appearing or appeared ends as appeared, and anything
// else ends as disappeared.
void ViewController::endAppearanceTransition() {
    QPointer<ViewController> self(this);
    const bool appearing = appearance_ == AppearanceState::appearing ||
                           appearance_ == AppearanceState::appeared;
    setAppearance(appearing ? AppearanceState::appeared : AppearanceState::disappeared,
                  appearanceAnimated_);
    if (!self) return;
    forwardAppearance(appearing, appearanceAnimated_, true);
}

void ViewController::forwardAppearance(bool appearing, bool animated, bool end) {
    // Iterates a copy, because child callbacks may add or remove children while the loop runs.
    const auto children = children_;
    for (const auto& child : children) {
        if (!child || !childShouldFollowAppearance(child)) continue;
        if (end) {
            // Each child ends with the parent's animated flag, not the one it stored at begin.
            child->appearanceAnimated_ = animated;
            child->endAppearanceTransition();
        } else {
            child->beginAppearanceTransition(appearing, animated);
        }
    }
}

// A root view entered or left a view hierarchy: a controller whose view lands under a controller
// on screen appears; one whose view leaves the screen disappears.
void ViewController::rootViewParentChanged() {
    // Example: a view added under a host that has appeared runs an unanimated appear (begin then
    // end). A view moved out from under any on-screen host runs an unanimated disappear. Nothing
    // happens while a manual scope is open.
    if (manualAppearanceDepth() > 0 || !view_) return;
    ViewController* host = owningController(view_);
    const bool hostOnScreen = host != nullptr && (host->appearance_ == AppearanceState::appeared ||
                                                  host->appearance_ == AppearanceState::appearing);
    const bool onScreen = appearance_ == AppearanceState::appeared ||
                          appearance_ == AppearanceState::appearing;
    if (hostOnScreen && !onScreen) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!hostOnScreen && onScreen) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

// The root view is being destroyed (from ~View, while it is still a View): the controller lets go
// of it, so that nothing casts the dying object back to a View once QWidget's destructor runs, and
// is off screen from now on. No callback runs: the view is already half torn down. Shown again,
// the controller builds a new view and appears as usual.
void ViewController::rootViewDestroying() {
    if (view_) view_->removeEventFilter(this);
    view_ = nullptr;
    // The state is set directly, so a later appear passes through appearing and viewWillAppear
    // again on the new view.
    appearance_ = AppearanceState::disappeared;
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
    // Only a live View can be the root view: ~QWidget sends ParentChange too, when the object is
    // no longer a View and must not be cast to one.
    if (event->type() == QEvent::ParentChange && qobject_cast<View*>(watched) != nullptr &&
        watched == view_.data()) {
        // The appearance callbacks may delete this controller; in that case the base filter is not
        // reached.
        QPointer<ViewController> self(this);
        rootViewParentChanged();
        if (!self) return false;
    }
    return QObject::eventFilter(watched, event);
}

void ViewController::addChild(ViewController* child) {
    // Null, this controller itself, and a controller that is already a child are ignored. A child
    // of another controller is first removed from it.
    if (child == nullptr || child == this) return;
    if (child->parent_ == this) return;
    if (child->parent_) child->removeFromParent();
    child->willMove(this);
    child->parent_ = this;
    // Dead (nulled) entries are pruned whenever the list changes.
    children_.removeAll(nullptr);
    children_.push_back(child);
    child->adoptBy(this);
}

// A controller that nobody owns becomes the container's, to be let go when it leaves.
void ViewController::adoptBy(QObject* container) {
    // Adoption happens only when the controller has no QObject parent and nobody holds it.
    // ownedByContainer_ records that the container owns it, so removeFromParent and dismiss undo
    // only this ownership.
    if (QObject::parent() != nullptr || holds_ > 0) return;
    QObject::setParent(container);
    ownedByContainer_ = true;
}

// Each hold must be matched by a letGo; while holds_ is above zero, adoption and the deferred
// release both skip the controller.
void detail::hold(ViewController* controller) {
    ++controller->holds_;
}

void detail::letGo(ViewController* controller) {
    // On the last letGo of an unowned controller, ownership goes first to its parent controller,
    // then to its presenter, then to its window when it is that window's root. Otherwise a release
    // is queued. Example: holds 1 → 0 with a parent controller set, so the parent adopts it.
    if (--controller->holds_ > 0 || controller->QObject::parent() != nullptr) return;
    if (controller->parent_) {
        controller->adoptBy(controller->parent_);
    } else if (controller->presenting_) {
        controller->adoptBy(controller->presenting_);
    } else if (Window* window = controller->containingWindow();
               window != nullptr && window->rootViewController() == controller) {
        controller->QObject::setParent(window);
    } else {
        controller->releaseUnlessHeld();
    }
}

void ViewController::removeFromParent() {
    ViewController* parent = parent_;
    if (parent == nullptr) return;
    // Null entries are removed too, keeping the parent's list free of dead slots.
    parent->children_.removeAll(this);
    parent->children_.removeAll(nullptr);
    parent_ = nullptr;
    didMove(nullptr);
    // QObject ownership is dropped only when it came from adoption by this parent, and deletion is
    // then queued rather than done at once.
    if (ownedByContainer_ && QObject::parent() == parent) {
        ownedByContainer_ = false;
        QObject::setParent(nullptr);
        releaseUnlessHeld();
    }
}

QList<ViewController*> ViewController::children() const {
    QList<ViewController*> result;
    for (const auto& child : children_) {
        // Children destroyed elsewhere leave null pointers, which are skipped.
        if (child) result.push_back(child);
    }
    return result;
}

void ViewController::willMove(ViewController* parent) {
    // Exactly one flag is set: moving to a parent, or moving away from one when given null.
    movingToParent_ = parent != nullptr;
    movingFromParent_ = parent == nullptr;
}

void ViewController::didMove(ViewController* /*parent*/) {
    movingToParent_ = false;
    movingFromParent_ = false;
}

NavigationController* ViewController::navigationController() const {
    // Only the containment chain is searched, not presenters.
    for (ViewController* c = parent_; c != nullptr; c = c->parent_) {
        if (auto* nav = qobject_cast<NavigationController*>(c)) return nav;
    }
    return nullptr;
}

Window* ViewController::containingWindow() const {
    return view_ ? view_->containingWindow() : nullptr;
}

ViewController* ViewController::presentationRoot() {
    // Follows parent controllers to the topmost container.
    ViewController* c = this;
    while (c->parent_) c = c->parent_;
    return c;
}

ViewController* ViewController::contextController(ModalPresentationStyle style) {
    // For over-current-context, the nearest controller (itself or an ancestor) with
    // definesContext_ set hosts the presentation. With none, and for every other style, the
    // containment root does.
    if (style == ModalPresentationStyle::overCurrentContext) {
        for (ViewController* c = this; c != nullptr; c = c->parent_) {
            if (c->definesContext_) return c;
        }
    }
    return presentationRoot();
}

ViewController* ViewController::presentedViewController() const {
    // Searches up the containment chain, so a child inside a presenting container reports what
    // that container presents.
    for (const ViewController* c = this; c != nullptr; c = c->parent_) {
        if (c->presented_) return c->presented_;
    }
    return nullptr;
}

ViewController* ViewController::presentingViewController() const {
    for (const ViewController* c = this; c != nullptr; c = c->parent_) {
        if (c->presenting_) return c->presenting_;
    }
    return nullptr;
}

namespace {
// The view that hosts a presentation: the context's view for over-current-context, else the
// top-level view (the window) of the presenter.
View* presentationHost(ViewController* presenter, ModalPresentationStyle style) {
    // Calling view() loads the presenter's view if needed. Over-current-context uses it as host;
    // otherwise the window is used, or the topmost View ancestor when there is no window.
    View* view = presenter->view();
    if (style == ModalPresentationStyle::overCurrentContext) return view;
    if (Window* window = view->containingWindow()) return window;
    View* top = view;
    for (QWidget* w = view->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* v = qobject_cast<View*>(w)) top = v;
    }
    return top;
}
}  // namespace

void ViewController::present(ViewController* controller, bool animated,
                             std::function<void()> completion) {
    // Null and self are ignored. The presenter may show only one controller at a time and cannot
    // be mid-transition. The presented controller cannot already be presenting or be contained.
    if (controller == nullptr || controller == this) return;
    const ModalPresentationStyle style = controller->presentationStyle_;
    ViewController* presenter = contextController(style);
    if (presenter->presented_ || presenter->transitioning_ || controller->presenting_ ||
        controller->parent_) {
        qCWarning(lcPlatform,
                  "ViewController::present: the controller is already presenting, being presented "
                  "or contained; the presentation is refused");
        return;
    }
    // Both links are set before any view work, so the controller can find its presenter from
    // within its own load and appearance callbacks.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->adoptBy(presenter);
    // A presenter still appearing (mid-push, or from its viewWillAppear) is on screen for this:
    // what it presents appears with it.
    const bool onScreen = presenter->appearance_ == AppearanceState::appeared ||
                          presenter->appearance_ == AppearanceState::appearing;
    const bool covers = style == ModalPresentationStyle::fullScreen;
    const bool run = animationsRun(animated);

    View* host = presentationHost(presenter, style);
    View* view = controller->view();
    {
        ManualAppearance manual;
        // Added under a manual scope, so the automatic parent-change appearance does not also
        // fire; present drives it below.
        host->addSubview(view);
    }
    // The starting state is set without animation. For crossDissolve it is alpha 0; otherwise the
    // view is pushed down by the host height, e.g. 800 tall → translate(0, 800). The animation
    // then brings it back to alpha 1 and identity.
    performWithoutAnimation([&] {
        view->setFrame(host->bounds());
        view->setTransform(Transform::identity());
        view->setAlpha(1);
        if (run) {
            if (controller->transitionStyle_ == ModalTransitionStyle::crossDissolve) {
                view->setAlpha(0);
            } else {
                view->setTransform(Transform::translate(0, host->bounds().height()));
            }
        }
    });
    view->layoutIfNeeded();

    // While transitioning_ is set, other presentations on this presenter are refused and
    // dismissals are queued.
    presenter->transitioning_ = true;
    controller->beingPresented_ = true;
    if (onScreen) {
        // Only a fullScreen presentation covers the presenter, so only then does the presenter
        // disappear. When the presenter is off screen, no appearance callbacks run.
        if (covers) presenter->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    QPointer<ViewController> presenterRef(presenter);
    QPointer<ViewController> presentedRef(controller);
    // If either controller was destroyed before the end, nothing runs, the completion included.
    // The covered view is hidden even when the presenter is off screen.
    auto finish = [presenterRef, presentedRef, onScreen, covers, completion](bool) {
        if (!presenterRef || !presentedRef) return;
        presenterRef->transitioning_ = false;
        presentedRef->beingPresented_ = false;
        if (onScreen) {
            if (covers) {
                if (auto* covered = presenterRef->viewIfLoaded()) covered->hide();
                presenterRef->endAppearanceTransition();
            }
            presentedRef->endAppearanceTransition();
        } else if (covers) {
            if (auto* covered = presenterRef->viewIfLoaded()) covered->hide();
        }
        if (completion) completion();
        // Dismissals queued during the transition run only after the completion.
        if (presenterRef) presenterRef->runDismissalsAfterTransition();
    };
    if (run) {
        animate(
            kModalTransitionDuration, 0, AnimationOption::curveEaseOut,
            [view] {
                view->setAlpha(1);
                view->setTransform(Transform::identity());
            },
            finish);
    } else {
        // Without animation, the transition finishes synchronously inside present.
        finish(true);
    }
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    ViewController* presenter = nullptr;
    // The presenter is the nearest controller, this one or an ancestor, that presents something.
    // Failing that, it is the presenter of this controller's containment root, when this
    // controller is itself presented.
    for (ViewController* c = this; c != nullptr && presenter == nullptr; c = c->parent_) {
        if (c->presented_) presenter = c;
    }
    if (presenter == nullptr) {
        ViewController* root = presentationRoot();
        if (root->presenting_) presenter = root->presenting_;
    }
    if (presenter == nullptr) {
        // With nothing to dismiss, the completion still runs, on the next scheduler pass.
        if (completion) Scheduler::main().nextPass(std::move(completion), this);
        return;
    }
    if (presenter->transitioning_) {
        // Queued and replayed in order by runDismissalsAfterTransition when the current transition
        // ends.
        presenter->dismissAfterTransition_.push_back({animated, std::move(completion)});
        return;
    }

    // Everything presented above the presenter goes, the top one with the transition.
    QList<QPointer<ViewController>> chain;
    // Collects nested presentations from the presenter's direct one up to the topmost, so
    // dismissing a lower one also takes down everything above it.
    for (ViewController* c = presenter->presented_; c != nullptr; c = c->presented_) {
        chain.push_back(c);
    }
    ViewController* first = chain.front();
    ViewController* top = chain.back();
    // Whether the presenter comes back into view depends only on the style of the first
    // presentation in the chain.
    const bool uncovers = first->presentationStyle_ == ModalPresentationStyle::fullScreen;
    const bool onScreen = top->appearance_ == AppearanceState::appeared ||
                          top->appearance_ == AppearanceState::appearing;
    // Animation also needs the top controller's view to be loaded.
    const bool run = animationsRun(animated) && top->view_;

    presenter->transitioning_ = true;
    for (const auto& c : chain) {
        if (c) c->beingDismissed_ = true;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Controllers disappear from the top down, and only the top one animates.
        if (*it) (*it)->beginAppearanceTransition(false, *it == top ? animated : false);
    }
    if (uncovers) {
        // The hidden presenter view is shown again before it begins appearing.
        if (auto* covered = presenter->viewIfLoaded()) covered->show();
        if (onScreen) presenter->beginAppearanceTransition(true, animated);
    }

    QPointer<ViewController> presenterRef(presenter);
    // Links are cleared, and views are removed under a manual scope and reset to alpha 1 and
    // identity for reuse. Transitions end from the top down, then the presentation links are cut
    // and controllers this presenter adopted are released.
    auto finish = [presenterRef, chain, completion](bool) {
        if (presenterRef) {
            presenterRef->transitioning_ = false;
            presenterRef->presented_ = nullptr;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            ViewController* c = *it;
            if (c == nullptr) continue;
            c->beingDismissed_ = false;
            if (c->view_) {
                ManualAppearance manual;
                c->view_->removeFromSuperview();
                performWithoutAnimation([&] {
                    c->view_->setAlpha(1);
                    c->view_->setTransform(Transform::identity());
                });
            }
            c->endAppearanceTransition();
        }
        for (const auto& c : chain) {
            if (c == nullptr) continue;
            c->presented_ = nullptr;
            c->presenting_ = nullptr;
        }
        // The presenter is still appearing only when it was uncovered while on screen.
        if (presenterRef && presenterRef->appearance_ == AppearanceState::appearing) {
            presenterRef->endAppearanceTransition();
        }
        for (const auto& c : chain) {
            // Only controllers whose ownership came from this presenter's adoption are released,
            // and deletion waits for the next pass.
            if (c && c->ownedByContainer_ && presenterRef && c->QObject::parent() == presenterRef) {
                c->ownedByContainer_ = false;
                c->QObject::setParent(nullptr);
                c->releaseUnlessHeld();
            }
        }
        if (completion) completion();
        if (presenterRef) presenterRef->runDismissalsAfterTransition();
    };
    if (run) {
        View* view = top->view_;
        const double height = view->bounds().height();
        const bool fade = top->transitionStyle_ == ModalTransitionStyle::crossDissolve;
        animate(
            kModalTransitionDuration, 0, AnimationOption::curveEaseIn,
            [view, height, fade] {
                if (fade) {
                    view->setAlpha(0);
                } else {
                    view->setTransform(Transform::translate(0, height));
                }
            },
            finish);
    } else {
        finish(true);
    }
}

void ViewController::runDismissalsAfterTransition() {
    // A dismissal queued by the completion of a transition that is still running waits for that
    // transition to end.
    if (transitioning_) return;
    QPointer<ViewController> self(this);
    // The queue is swapped out before the loop, so a dismiss that starts a transition queues its
    // successors in a fresh list.
    for (auto& pending : std::exchange(dismissAfterTransition_, {})) {
        if (!self) return;
        if (presented_) {
            // Starts the next transition; the ones after it wait again, in order.
            dismiss(pending.animated, std::move(pending.completion));
        } else if (pending.completion) {
            // Nothing is presented any more, so only the completion is left; it runs on the next
            // pass.
            Scheduler::main().nextPass(std::move(pending.completion));
        }
    }
}

// Asked on the next pass, so a controller moved to another holder within this one lives on.
void ViewController::releaseUnlessHeld() {
    QPointer<ViewController> ref(this);
    // At that pass the controller is deleted only if it still has no QObject parent, no parent, no
    // presenter and no holds.
    Scheduler::main().nextPass([ref] {
        if (ref && ref->QObject::parent() == nullptr && ref->parent() == nullptr &&
            ref->presentingViewController() == nullptr && ref->holds_ == 0) {
            delete ref.data();
        }
    });
}

// ---------------------------------------------------------------------------------------------

Window::Window(const QSizeF& size, QWidget* parent) : View(parent) {
    // Frame and background are set without animation; only a top-level window gets a fixed size.
    performWithoutAnimation([&] {
        setFrame(QRectF(QPointF(0, 0), size));
        setBackgroundColor(Qt::black);
    });
    if (parent == nullptr) setFixedSize(size.toSize());
}

Window::~Window() {
    // The key slot is cleared so keyWindow() never returns a destroyed window.
    if (keyWindowSlot() == this) keyWindowSlot() = nullptr;
    // The view would delete what it draws: it gives the window back first, and goes unless it is
    // what deletes the window now (a view in the host's widgets, deleted with them).
    if (const QPointer<internal::ScaledWindowView> scaled = std::exchange(scaled_, nullptr)) {
        scaled->release();
        if (!scaled->isGoing()) delete scaled.data();
    }
}

void Window::setRootViewController(ViewController* controller) {
    if (root_ == controller) return;
    // Appearance callbacks run only when the window has been shown; otherwise makeKeyAndVisible
    // runs them later.
    const bool visible = shown_;
    QPointer<ViewController> old = root_;
    if (old && visible) old->beginAppearanceTransition(false, false);
    if (old && old->viewIfLoaded()) {
        ManualAppearance manual;
        // Removed under a manual scope, so the automatic disappearance does not run alongside the
        // explicit one.
        old->viewIfLoaded()->removeFromSuperview();
    }
    if (old && visible) old->endAppearanceTransition();
    root_ = controller;
    if (!controller) return;
    // An unowned, unheld root becomes the window's QObject child.
    if (controller->QObject::parent() == nullptr && controller->holds_ == 0) {
        controller->QObject::setParent(this);
    }
    View* view = controller->view();
    {
        ManualAppearance manual;
        addSubview(view);
        // Lowered so presented views already added to the window stay above the root.
        view->lower();
    }
    performWithoutAnimation([&] { view->setFrame(bounds()); });
    view->layoutIfNeeded();
    if (visible) {
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible() {
    keyWindowSlot() = this;
    // Fitting to the screen happens once, before the first showing, when there is no scaled view
    // yet, and only for an embedded window or one not yet visible.
    if (!shown_ && !scaled_ && (parentWidget() != nullptr || !isVisible())) fitToScreen();
    if (scaled_ && scaled_->isEmbedded()) {
        // A view in the host's widgets is shown as they show it (a stack shows its current
        // page), and the window with it.
        if (scaled_->isVisible()) show();
    } else if (!isStackPage(*this)) {
        show();
        if (scaled_) {
            scaled_->show();
            scaled_->raise();
        }
    }
    // The root's appearance runs on the first call only; later calls only update the key window
    // and visibility.
    if (shown_) return;
    shown_ = true;
    if (root_) {
        root_->view()->layoutIfNeeded();
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

bool Window::isKeyWindow() const { return keyWindowSlot() == this; }

Window* Window::keyWindow() { return keyWindowSlot(); }

ViewController* Window::topPresentedController() const {
    // Follows presentations from the root to the topmost presented controller.
    ViewController* c = root_;
    while (c != nullptr && c->presentedViewController() != nullptr) {
        c = c->presentedViewController();
    }
    return c;
}

void Window::layoutSubviews() {
    // The root view always fills the window bounds.
    if (root_ && root_->viewIfLoaded()) root_->viewIfLoaded()->setFrame(bounds());
}

void Window::setDesktopScale(double scale) {
    // !(scale > 0) also rejects NaN. For example, 0.5 is accepted and 1.5 is refused. The value is
    // only stored here, and fitToScreen applies it when the window is first shown.
    if (!(scale > 0) || scale > 1) {
        qCWarning(lcPlatform) << "Window::setDesktopScale: a ratio must be above 0 and at most 1, "
                                 "not"
                              << scale << "; the window stays drawn at" << desktopScale();
        return;
    }
    if (shown_) {
        qCWarning(lcPlatform) << "Window::setDesktopScale:" << scale
                              << "comes after the window was shown, which fixed its ratio; it "
                                 "stays drawn at"
                              << desktopScale() << "(give the ratio before makeKeyAndVisible())";
        return;
    }
    if (!internal::hasDisplay()) {
        qCWarning(lcPlatform) << "Window::setDesktopScale:" << scale << "is refused: the"
                              << QGuiApplication::platformName()
                              << "platform has no display to draw the window on";
        return;
    }
    desktopScale_ = scale;
}

// Reports the ratio the window is actually drawn at, which is 1 without a scaled view, not the
// requested desktopScale_.
double Window::desktopScale() const { return scaled_ ? scaled_->scale() : 1.0; }

QWidget* Window::desktopWidget() {
    return scaled_ ? static_cast<QWidget*>(scaled_.data()) : this;
}

QPointF Window::mapToDesktop(const QPointF& point) const {
    if (!scaled_) return mapToGlobal(point);
    // A point is mapped through the scaled view's transform first, then from its viewport to
    // global coordinates.
    return scaled_->viewport()->mapToGlobal(scaled_->viewportTransform().map(point));
}

void Window::fitToScreen() {
    // Offscreen nobody sees a screen (its size is made up) and the window is rendered whole.
    if (!internal::hasDisplay()) return;
    // Inside a host's widgets, the screen must also hold what the host's top-level widget shows
    // around the window.
    const QWidget* top = window();
    // Extra room the host's top-level needs around the window. For example, a top-level hinting
    // 1000x800 around an 800x600 window gives 200x200, which is taken off the screen's available
    // area.
    const QSize around =
        top == this
            ? QSize(0, 0)
            : (top->sizeHint().expandedTo(top->minimumSizeHint()) - size()).expandedTo(QSize(0, 0));
    const QScreen* on = top->screen();
    const QRect free =
        on ? on->availableGeometry().adjusted(0, 0, -around.width(), -around.height()) : QRect();
    // The smaller of the requested ratio and the fitting ratio wins. For example, a requested 1
    // and a fitting 0.75 draw the window at 0.75; at 1 or above, the window is drawn unscaled.
    const double scale = std::min(desktopScale_, internal::fittingScale(size(), free));
    if (scale >= 1) return;
    scaled_ = internal::ScaledWindowView::drawScaled(*this, scale);
    qCDebug(lcPlatform) << "the window is drawn at" << scale << "of its size to fit the screen";
}

void Window::showEvent(QShowEvent* event) {
    View::showEvent(event);
    // Keeps a non-embedded scaled view shown along with the window; an embedded one follows its
    // host.
    if (scaled_ && !scaled_->isEmbedded() && !scaled_->isVisible()) scaled_->show();
}

void Window::hideEvent(QHideEvent* event) {
    View::hideEvent(event);
    // The scaled view is hidden only when the window itself is really no longer visible.
    if (scaled_ && scaled_->isVisible() && !isVisible()) scaled_->hide();
}

// Closed by the host, the window closes the view it is drawn in, as the window manager would: the
// application's rule for its last window closed then holds as for the window itself.
void Window::closeEvent(QCloseEvent* event) {
    View::closeEvent(event);
    if (event->isAccepted() && scaled_ && scaled_->isVisible()) scaled_->close();
}

void Window::changeEvent(QEvent* event) {
    View::changeEvent(event);
    // The scaled view carries the window's title, as it is the widget the desktop shows.
    if (scaled_ && event->type() == QEvent::WindowTitleChange) {
        scaled_->setWindowTitle(windowTitle());
    }
}

}  // namespace tarsio::platform
