#pragma once

// Public API: a host application includes this header.

#include <tarsio/platform/held.h>
#include <tarsio/platform/view.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tarsio::platform {

class NavigationController;
class Window;

namespace internal {
class ScaledWindowView;
}

enum class ModalPresentationStyle {
    // Covers the window; when the transition ends the covered controllers disappear (their
    // views leave the screen).
    fullScreen,
    // Covers the window; what lies beneath stays on screen and gets no appearance callbacks.
    overFullScreen,
    // Covers the view of the controller that defines the presentation context (the presenter or
    // its nearest ancestor with definesPresentationContext; the window's root when there is none);
    // what lies beneath stays on screen and gets no appearance callbacks.
    overCurrentContext,
};

enum class ModalTransitionStyle { coverVertical, crossDissolve };

enum class StatusBarStyle { automatic, lightContent, darkContent };

enum class AppearanceState { disappeared, appearing, appeared, disappearing };

// Durations of the built-in transitions, in seconds.
inline constexpr double kModalTransitionDuration = 0.35;
inline constexpr double kNavigationTransitionDuration = 0.35;

// A screen: a QObject owning a lazily built root view, with the phone toolkit's lifecycle.
//
// Appearance. viewWillAppear/viewDidAppear/viewWillDisappear/viewDidDisappear run when the
// controller's view enters or leaves the screen: when the window shows its root, around present
// and dismiss, push and pop, and for a child controller when its view is added to or removed from
// the view of a controller that is on screen (both callbacks of a pair run at once then). A
// container forwards its own appearance to the children whose views are inside its view.
// Callbacks run only for real changes (a controller never appears twice in a row).
//
// Ownership. A controller lives while something holds it: its QObject parent (an owner it was
// made with or given), a Held<T> (held.h), or, while it has neither, the container it is a child
// of, the presenter presenting it, the navigation stack it is on or the window it is the root of.
// addChild, present, push and setRootViewController take a controller that has neither as their
// own (its QObject parent becomes the container); when it leaves (removeFromParent, the end of a
// dismissal, a pop) it is deleted on the next pass, unless somebody holds it by then. A controller
// held by an owner stays when it leaves and can be shown again: presented again after its
// dismissal, pushed again after a pop, added again as a child; it builds its view only once. When
// the last Held of a controller that is still shown lets go, the container it is in takes it as
// above; when it is shown nowhere, it is deleted on the next pass. A controller that nobody ever
// took or held is its creator's to delete. The root view belongs to its controller (view.h).
class ViewController : public QObject {
    Q_OBJECT

public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The root view, built on first use (loadView, then viewDidLoad).
    View* view();
    View* viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return !view_.isNull(); }
    void loadViewIfNeeded();

    virtual QString title() const { return title_; }
    virtual void setTitle(const QString& title) { title_ = title; }

    // Lifecycle hooks. Overrides call the inherited implementation first.
    virtual void viewDidLoad();
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void viewWillLayoutSubviews();
    virtual void viewDidLayoutSubviews();

    AppearanceState appearanceState() const { return appearance_; }
    bool isVisible() const { return appearance_ == AppearanceState::appeared; }
    // Drives the appearance callbacks by hand (custom containers); forwarded to children.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Containment. addChild calls willMove(this) on the child; the caller adds the child's view
    // and then calls child->didMove(parent). removeFromParent calls didMove(nullptr); the caller
    // calls willMove(nullptr) first and removes the view.
    void addChild(ViewController* child);
    void removeFromParent();
    QList<ViewController*> children() const;
    // The containing controller (hides QObject::parent, which is the owner).
    ViewController* parent() const { return parent_; }
    virtual void willMove(ViewController* parent);
    virtual void didMove(ViewController* parent);
    bool isMovingToParent() const { return movingToParent_; }
    bool isMovingFromParent() const { return movingFromParent_; }
    NavigationController* navigationController() const;

    // Presentation. A controller presents one controller at a time; presenting while one is
    // shown (or while a transition runs) is refused with a warning and its completion does not
    // run. `completion` runs after the transition and the appearance callbacks.
    void present(ViewController* controller, bool animated, std::function<void()> completion = {});
    // Dismisses the controller this one presents (with everything above it) or, when it
    // presents nothing, this controller (or the presented ancestor it belongs to). With nothing to
    // dismiss the completion still runs, on the next pass. Asked for while the presenter's
    // transition runs (the presentation still sliding in, or a dismissal under way), it waits for
    // the transition's end (after that transition's own completion) and then dismisses what is
    // presented by then; with nothing left to dismiss only its completion runs, on the next pass.
    virtual void dismiss(bool animated, std::function<void()> completion = {});
    // The controller presented by this controller or, failing that, by its nearest ancestor.
    ViewController* presentedViewController() const;
    // The controller that presented this one (or the presented ancestor this one belongs to).
    ViewController* presentingViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
    bool definesPresentationContext() const { return definesContext_; }
    void setDefinesPresentationContext(bool defines) { definesContext_ = defines; }

    // Orientation and status bar. The phone layout is portrait only.
    virtual bool shouldAutorotate() const { return false; }
    virtual Qt::ScreenOrientations supportedInterfaceOrientations() const {
        return Qt::PortraitOrientation;
    }
    virtual Qt::ScreenOrientation preferredInterfaceOrientationForPresentation() const {
        return Qt::PortraitOrientation;
    }
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::automatic; }

    // The window whose hierarchy holds this controller's view, if any.
    Window* containingWindow() const;

protected:
    // Builds the root view; the default is a plain view of the window's size. An override sets it
    // with setView.
    virtual void loadView();
    void setView(View* view);

private:
    friend class View;
    friend class Window;
    friend class NavigationController;
    friend void detail::hold(ViewController* controller);
    friend void detail::letGo(ViewController* controller);
    struct PendingDismissal {
        bool animated = false;
        std::function<void()> completion;
    };

    void setAppearance(AppearanceState state, bool animated);
    void forwardAppearance(bool appearing, bool animated, bool end);
    bool childShouldFollowAppearance(const ViewController* child) const;
    void rootViewParentChanged();
    void rootViewDestroying();
    void runViewLayout();
    ViewController* presentationRoot();
    ViewController* contextController(ModalPresentationStyle style);
    void adoptBy(QObject* container);
    void releaseUnlessHeld();
    void runDismissalsAfterTransition();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<View> view_;
    bool loading_ = false;
    QString title_;
    AppearanceState appearance_ = AppearanceState::disappeared;
    bool appearanceAnimated_ = false;
    QPointer<ViewController> parent_;
    QList<QPointer<ViewController>> children_;
    bool ownedByContainer_ = false;
    int holds_ = 0;  // Held<T> references
    bool movingToParent_ = false;
    bool movingFromParent_ = false;

    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool transitioning_ = false;
    std::vector<PendingDismissal> dismissAfterTransition_;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::fullScreen;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::coverVertical;
    bool definesContext_ = false;
};

// The top-level, phone-shaped view that shows a root controller and everything presented over
// it. Offscreen it is rendered with grab(); on a display it is a fixed-size window.
//
// On a display the window fits the screen it opens on: when makeKeyAndVisible() finds the free
// area of that screen (less a title bar and borders) smaller than the window, the window is drawn
// scaled down as a whole inside a view of the scaled size, desktopWidget(). The window keeps its
// size in points and its own coordinates; taps and keys reach its views as before, and hiding or
// closing either one hides the other (the window manager's close button closes the view).
//
// A window inside a host's own widgets (a page of a QStackedWidget, a widget in a layout) fits the
// same way, with room for what the host's top-level widget shows around it (menus, tool bars):
// the view then takes the window's place there (the same page index, the same place in the
// layout) and the host's widgets own it; the host switches to it through desktopWidget(). On a
// platform without a display (offscreen) the window is never scaled.
class Window : public View {
    Q_OBJECT

public:
    static constexpr double kPhoneWidth = 390;
    static constexpr double kPhoneHeight = 844;

    explicit Window(const QSizeF& size = QSizeF(kPhoneWidth, kPhoneHeight),
                    QWidget* parent = nullptr);
    ~Window() override;

    // Replaces the root controller: its view fills the window. When the window is visible, the
    // old root disappears and the new one appears.
    void setRootViewController(ViewController* controller);
    ViewController* rootViewController() const { return root_; }
    // Shows the window and makes the root controller appear; the first time on a display, the
    // window is fitted to its screen (see above). A window that is a page of a host's stack (a
    // QStackedWidget's, or a QStackedLayout's) is left for the stack to show with its page: this
    // changes nothing the stack shows. So is a window drawn scaled down in a view among the
    // host's widgets, which shows as they show that view.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    static Window* keyWindow();

    // The controller at the top: follows the presented controllers from the root.
    ViewController* topPresentedController() const;

    // The largest ratio the window is drawn at on a display, for a host that wants it smaller than
    // its screen allows: 1 by default, taken within (0, 1]. Read by the first makeKeyAndVisible().
    // A ratio outside (0, 1], one given once the window has been shown, or one given where there
    // is no display is refused with a warning and changes nothing.
    void setDesktopScale(double scale);
    // The ratio the window is drawn at on the display: 1, or below 1 when it is scaled down.
    [[nodiscard]] double desktopScale() const;
    // What the display shows of the window: the window itself, or the view it is drawn in (in the
    // window's place among the host's widgets when it was inside them).
    [[nodiscard]] QWidget* desktopWidget();
    // A point of the window in global coordinates, as QWidget::mapToGlobal gives them.
    [[nodiscard]] QPointF mapToDesktop(const QPointF& point) const;

protected:
    void layoutSubviews() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitToScreen();

    QPointer<ViewController> root_;
    bool shown_ = false;
    double desktopScale_ = 1;
    // The view the window is drawn in, scaled down; none when it is drawn as it is. Deleted with
    // the window; one in the host's widgets is also theirs, and deletes the window with it.
    QPointer<internal::ScaledWindowView> scaled_;
};

}  // namespace tarsio::platform
