#pragma once

#include <tarsio/platform/view_controller.h>

#include <QList>

#include <deque>
#include <functional>

namespace tarsio::platform {

// A stack of screens. The top screen's view fills the container (below the navigation bar when
// the bar is shown); a push slides the new screen in from the right over
// kNavigationTransitionDuration while the old one moves a little to the left, a pop the reverse.
//
// Appearance: the incoming screen gets will-appear and the outgoing one will-disappear when the
// transition starts, and the did- callbacks when it ends; only while the container itself is on
// screen (otherwise its top appears with it). A push, pop or setViewControllers asked for during a
// transition waits for it to end and then runs, in the order asked.
//
// Ownership follows view_controller.h: a screen that nobody else holds belongs to the stack and is
// deleted on the next pass after it is popped; a screen its owner holds (a QObject parent or a
// Held) stays, and can be pushed again.
class NavigationController : public ViewController {
    Q_OBJECT

public:
    static constexpr double kNavigationBarHeight = 44;

    explicit NavigationController(QObject* parent = nullptr);
    explicit NavigationController(ViewController* root, QObject* parent = nullptr);
    ~NavigationController() override;

    void push(ViewController* controller, bool animated);
    // Pops the top screen unless it is the root; returns it (nullptr when nothing was popped, or
    // when the pop waits for a running transition).
    ViewController* pop(bool animated);
    QList<ViewController*> popToRoot(bool animated);
    QList<ViewController*> popTo(ViewController* controller, bool animated);
    void setViewControllers(const QList<ViewController*>& controllers, bool animated);

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    // The controller presented over the top screen, else the top screen.
    ViewController* visibleViewController() const;

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    bool isTransitioning() const { return transitioning_; }
    // Runs `work` when the running transition (and the operations queued behind it) has ended,
    // or on the next pass when none runs. Skipped once the container is gone.
    void afterTransition(std::function<void()> work);

    bool shouldAutorotate() const override { return false; }
    Qt::ScreenOrientations supportedInterfaceOrientations() const override {
        return Qt::PortraitOrientation;
    }
    Qt::ScreenOrientation preferredInterfaceOrientationForPresentation() const override {
        return Qt::PortraitOrientation;
    }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    void loadView() override;

private:
    class ContainerView;
    void runOrQueue(std::function<void()> operation);
    void transition(QList<ViewController*> newStack, bool animated, bool forward);
    void finishTransition();
    void layoutContent();
    QRectF contentFrame() const;

    QList<QPointer<ViewController>> stack_;
    bool barHidden_ = false;
    bool transitioning_ = false;
    std::deque<std::function<void()>> queued_;
    std::vector<std::function<void()>> afterTransition_;
    QPointer<View> bar_;
};

}  // namespace tarsio::platform
