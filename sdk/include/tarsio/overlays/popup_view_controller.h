#pragma once

#include <tarsio/platform/view_controller.h>

#include <QPointer>

#include <functional>

namespace tarsio {

// The base of the library's animated popups: a screen whose interface file holds a dimming
// overlay and a card. Both are invisible once the view has loaded; when the view appears the
// overlay fades to 0.75 and the card fades in while it shrinks from 1.125 times its size to its
// own, over 0.3 s; a dismissal with animation plays that backwards first. Every animation goes
// through Animator::shared(), so the library's animation switch governs popups too: switched
// off, a popup jumps to its end state and its handlers run at once.
//
// Subclasses build their interface file in loadView() or viewDidLoad() (before calling the
// inherited viewDidLoad) and connect the two outlets. A missing outlet is skipped.
class PopUpViewController : public platform::ViewController {
    Q_OBJECT

public:
    static constexpr double kHiddenScale = 1.125;
    static constexpr double kShownOverlayAlpha = 0.75;

    explicit PopUpViewController(QObject* parent = nullptr);
    ~PopUpViewController() override;

    // The card and the dimming layer behind it (weak outlets).
    platform::View* containerView() const { return containerView_; }
    void setContainerView(platform::View* view) { containerView_ = view; }
    platform::View* overlayView() const { return overlayView_; }
    void setOverlayView(platform::View* view) { overlayView_ = view; }

    // Duration::animation, 0.3 s. The base does not read it; subclasses time their own
    // animations with it.
    virtual double animationDuration() const;

    // Card and overlay alpha 0 (the card's transform is left alone). Run when the view loads.
    virtual void setInterfaceForViewInitialization();
    // Hidden: overlay alpha 0, card alpha 0, card scaled by 1.125.
    virtual void prepareInterfaceForAnimation();
    // Shown: overlay alpha 0.75, card alpha 1, card at its own size.
    virtual void finalStateInterfaceForAnimation();
    // Hidden to shown (shown to hidden) through the Animator with its defaults; the handler runs
    // only when the animation finished.
    virtual void showAnimate(std::function<void()> completionHandler = {});
    virtual void removeAnimate(std::function<void()> completionHandler = {});

    void viewDidLoad() override;
    // Runs the show animation without a handler.
    void viewDidAppear(bool animated) override;
    // For subclasses that act once the popup has appeared: runs the platform's viewDidAppear
    // (not the override above), then the show animation with `animationHandler`.
    virtual void viewDidAppear(bool animated, std::function<void()> animationHandler);

    // While this controller presents another one, that one is dismissed (the popup stays, with no
    // animation of its own). Otherwise, animated, the hide animation plays and the popup is then
    // dismissed without a second animation; the completion follows the dismissal. An interrupted
    // hide animation still dismisses and completes, so no popup is left on screen.
    void dismiss(bool animated, std::function<void()> completion = {}) override;

private:
    void animateBetween(void (PopUpViewController::*from)(), void (PopUpViewController::*to)(),
                        std::function<void(bool finished)> completion);

    QPointer<platform::View> containerView_;
    QPointer<platform::View> overlayView_;
};

}  // namespace tarsio
