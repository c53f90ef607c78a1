/*
 * Shows a popup by fading in a dimmed overlay and fading and scaling up a container, and it plays
 * the same change backwards before dismissing. viewDidLoad hides both views. viewDidAppear
 * animates from the hidden state (alpha 0, scale kHiddenScale) to the shown state. Each animation
 * runs on the shared Animator with this controller as its owner, and every step goes through a
 * QPointer, so nothing is called after the controller is deleted.
 */
#include <tarsio/overlays/popup_view_controller.h>

#include <tarsio/foundation/animator.h>

#include <utility>

namespace tarsio {

using platform::Transform;

PopUpViewController::PopUpViewController(QObject* parent) : platform::ViewController(parent) {}

PopUpViewController::~PopUpViewController() = default;

double PopUpViewController::animationDuration() const {
    return value(Duration::animation);
}

void PopUpViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    setInterfaceForViewInitialization();
}

void PopUpViewController::setInterfaceForViewInitialization() {
    if (containerView_) containerView_->setAlpha(0);
    if (overlayView_) overlayView_->setAlpha(0);
}

void PopUpViewController::prepareInterfaceForAnimation() {
    if (overlayView_) overlayView_->setAlpha(0);
    if (containerView_) {
        containerView_->setAlpha(0);
        containerView_->setTransform(Transform::scale(kHiddenScale));
    }
}

void PopUpViewController::finalStateInterfaceForAnimation() {
    if (overlayView_) overlayView_->setAlpha(kShownOverlayAlpha);
    if (containerView_) {
        containerView_->setAlpha(1);
        containerView_->setTransform(Transform::identity());
    }
}

// from and to are member functions called on the controller. from sets the start state and to sets
// the end state, and the completion receives whether the animation finished.
void PopUpViewController::animateBetween(void (PopUpViewController::*from)(),
                                         void (PopUpViewController::*to)(),
                                         std::function<void(bool finished)> completion) {
    QPointer<PopUpViewController> self(this);
    Animator::Parameters parameters;
    parameters.owner = this;
    Animator::shared().animate(
        parameters,
        [self, from] {
            if (self) (self.data()->*from)();
        },
        [self, to] {
            if (self) (self.data()->*to)();
        },
        [self, completion = std::move(completion)](bool finished) {
            if (self && completion) completion(finished);
        });
}

void PopUpViewController::showAnimate(std::function<void()> completionHandler) {
    animateBetween(&PopUpViewController::prepareInterfaceForAnimation,
                   &PopUpViewController::finalStateInterfaceForAnimation,
                   [handler = std::move(completionHandler)](bool finished) {
                       // The handler runs only for a finished animation, so an interrupted show
                       // skips it.
                       if (finished && handler) handler();
                   });
}

void PopUpViewController::removeAnimate(std::function<void()> completionHandler) {
    animateBetween(&PopUpViewController::finalStateInterfaceForAnimation,
                   &PopUpViewController::prepareInterfaceForAnimation,
                   [handler = std::move(completionHandler)](bool finished) {
                       if (finished && handler) handler();
                   });
}

void PopUpViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    showAnimate();
}

void PopUpViewController::viewDidAppear(bool animated, std::function<void()> animationHandler) {
    platform::ViewController::viewDidAppear(animated);
    showAnimate(std::move(animationHandler));
}

void PopUpViewController::dismiss(bool animated, std::function<void()> completion) {
    // When this controller is presenting another one, the base dismiss handles that case, with no
    // popup animation.
    if (presentedViewController() != nullptr) {
        platform::ViewController::dismiss(animated, std::move(completion));
        return;
    }
    if (!animated) {
        platform::ViewController::dismiss(false, std::move(completion));
        return;
    }
    // Not removeAnimate: its handler waits for a finished animation, and a popup whose hide was
    // interrupted must still leave (and the queue behind it move on).
    QPointer<PopUpViewController> self(this);
    animateBetween(&PopUpViewController::finalStateInterfaceForAnimation,
                   &PopUpViewController::prepareInterfaceForAnimation,
                   [self, completion = std::move(completion)](bool) {
                       // The base dismiss runs without animation after the popup's own animation,
                       // whether or not that animation finished.
                       if (self) self->platform::ViewController::dismiss(false, completion);
                   });
}

}  // namespace tarsio
