/*
 * Shows a card that sits on the bottom edge of a parent controller's view and moves it in response
 * to drags, keyboard changes and dismissal. The card's frame comes from two values, a height and a
 * bottom offset, which only layoutCard turns into a frame. present makes this controller a child
 * of the parent, builds the card with its pan recognizer, slides it up, puts the content in and
 * starts watching the keyboard. Pan events go through the panel_drag functions, which choose a
 * mode and a movement from a dragMetrics snapshot, and applyMovement then changes the height or
 * the translation. dismiss slides the card down, and finishDismissal detaches everything and calls
 * onDismiss before any queued completions.
 */
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/overlays/popup_panel_controller.h>

#include "layout_view.h"

#include <tarsio/platform/animation.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/table_view.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarsio {

using platform::GestureState;
using platform::NotificationCenter;
using platform::Transform;
using platform::View;

PopupPanelController::PopupPanelController(QObject* parent) : platform::ViewController(parent) {}

PopupPanelController::~PopupPanelController() {
    // The card and the tap recognizer are this controller's until they are placed.
    if (popupPanel_ && popupPanel_->parentWidget() == nullptr) delete popupPanel_.data();
    // Placed means attached to a view. willMove(nullptr) takes it off the parent's view again, so
    // a recognizer left over from a finished dismissal is deleted here too.
    if (tapToHideKeyboardGesture_ && tapToHideKeyboardGesture_->view() == nullptr) {
        delete tapToHideKeyboardGesture_.data();
    }
}

void PopupPanelController::setPanningState(PanningState state) {
    // storedMode also takes maximizingDisabled, so the stored mode can differ from the one asked
    // for. Every write of panningState_ in this file goes through this method.
    panningState_ = panel_drag::storedMode(state, maximizingDisabled);
}

double PopupPanelController::panelMaximumHeight() const {
    // With no container, or with maximizing disabled, the maximum equals the minimum, so the card
    // cannot grow past its minimum. Example: a container 800 high, a top safe area of 47 and a
    // keyboard of 300 give a maximum of 453.
    if (!containerView_ || maximizingDisabled) return panelMinimumHeight;
    // The parent's root view fills the screen, so its top safe area is the screen's.
    return containerView_->frame().height() - platform::Screen::main().safeAreaInsets().top -
           keyboardHeight_;
}

PopupPanel* PopupPanelController::popupPanel() {
    // The card is built once, on first use. The pan recognizer is attached at that point and stays
    // on the card for its whole life.
    if (!popupPanel_) {
        popupPanel_ = new PopupPanel();
        popupPanel_->loadIfNeeded();
        popupPanel_->addGestureRecognizer(panGestureRecognizer());
    }
    return popupPanel_;
}

// The controller is the delegate of both its recognizers.
void PopupPanelController::becomeDelegate(platform::GestureRecognizer* recognizer) {
    QPointer<PopupPanelController> self(this);
    // These callbacks are stored in the recognizer, which can outlive this controller once it is
    // placed. If the controller has been deleted, both callbacks return false.
    recognizer->shouldRecognizeSimultaneously = [self](platform::GestureRecognizer& me,
                                                       platform::GestureRecognizer& other) {
        return self && self->shouldRecognizeSimultaneously(me, other);
    };
    recognizer->shouldBeRequiredToFailBy = [self](platform::GestureRecognizer& me,
                                                  platform::GestureRecognizer& other) {
        return self && self->shouldBeRequiredToFailBy(me, other);
    };
}

platform::PanGestureRecognizer* PopupPanelController::panGestureRecognizer() {
    if (!panGestureRecognizer_) {
        QPointer<PopupPanelController> self(this);
        panGestureRecognizer_ =
            new platform::PanGestureRecognizer([self](platform::GestureRecognizer& r) {
                if (self) self->panGestureRecognizerHandler(r);
            });
        becomeDelegate(panGestureRecognizer_);
    }
    return panGestureRecognizer_;
}

platform::TapGestureRecognizer* PopupPanelController::tapToHideKeyboardGesture() {
    // This recognizer is attached to the parent's root view by willMove rather than to the card,
    // so it also sees taps outside the card.
    if (!tapToHideKeyboardGesture_) {
        QPointer<PopupPanelController> self(this);
        tapToHideKeyboardGesture_ =
            new platform::TapGestureRecognizer([self](platform::GestureRecognizer& r) {
                if (self) self->tapToHideKeyboard(r);
            });
        becomeDelegate(tapToHideKeyboardGesture_);
    }
    return tapToHideKeyboardGesture_;
}

// ---- Presentation

void PopupPanelController::present(platform::ViewController* parent,
                                   platform::ViewController* content,
                                   platform::TableView* scrollView, bool animated) {
    Q_ASSERT(parent != nullptr && content != nullptr);
    // A debug build stops at the assertion above; a release build returns without presenting
    // anything.
    if (parent == nullptr || content == nullptr) return;
    content_ = content;
    parent->addChild(content);
    present(parent, content->view(), scrollView, animated);
    if (content_) content_->didMove(parent);
}

void PopupPanelController::present(platform::ViewController* parent, QWidget* view,
                                   platform::TableView* scrollView, bool animated) {
    Q_ASSERT(parent != nullptr && view != nullptr);
    if (parent == nullptr || view == nullptr) return;
    // scrollView may be null. In that case the pan recognizer always runs alongside other
    // recognizers and never waits for another one to fail.
    managedScrollView_ = scrollView;
    parent->addChild(this);
    // The card goes up before the content goes in, so that a content controller finds itself on
    // screen and gets its appearance callbacks.
    popupPanel();
    presentPopupPanel(parent->view(), animated);
    popupPanel_->setContentView(view);
    // The keyboard observers start only after the card is on screen, and dismiss removes them
    // again.
    setupKeyboardObservers();
    didMove(parent);
}

void PopupPanelController::presentPopupPanel(View* container, bool animated) {
    containerView_ = container;
    // The card is added with its bottom on the container's bottom edge and at minimum height, and
    // a drag state left from an earlier presentation is cleared.
    addPopupPanel(container);
    setPanningState(PanningState::none);
    PopupPanel* card = popupPanel_;
    if (animated) {
        // The card is first moved down by its own height, panelMinimumHeight, with no animation,
        // so its top sits on the container's bottom edge. Example: a minimum of 300 starts at
        // translation 300 and animates to 0 over kAnimationDuration.
        platform::performWithoutAnimation(
            [&] { card->setTransform(Transform::translate(0, panelMinimumHeight)); });
        platform::animate(kAnimationDuration,
                          [card] { card->setTransform(Transform::identity()); });
    } else {
        platform::performWithoutAnimation([&] { card->setTransform(Transform::identity()); });
    }
}

void PopupPanelController::addPopupPanel(View* container) {
    container->addSubview(popupPanel_);
    // Each presentation starts minimized, on the bottom edge, with no keyboard. These assignments
    // also set the two values that layoutCard requires.
    bottomConstant_ = 0.0;
    heightConstant_ = panelMinimumHeight;
    keyboardHeight_ = 0;
    // Any watcher left from an earlier presentation is deleted, so only the current container
    // triggers layout.
    if (containerWatcher_) delete containerWatcher_.data();
    QPointer<PopupPanelController> self(this);
    containerWatcher_ = new overlays_detail::ResizeWatcher(container, this, [self] {
        if (self) self->layoutCard();
    });
    platform::performWithoutAnimation([this] { layoutCard(); });
}

// The card's frame from its two constraints: pinned to the container's sides, its bottom edge
// `bottomConstant` below the container's, `heightConstant` high.
void PopupPanelController::layoutCard() {
    // Both values stay unset until addPopupPanel runs, so a layout request made before
    // presentation does nothing.
    if (!containerView_ || !popupPanel_ || !heightConstant_ || !bottomConstant_) return;
    if (popupPanel_->superview() != containerView_) return;
    const QRectF bounds = containerView_->bounds();
    const double bottom = bounds.height() + *bottomConstant_;
    // On a short phone the keyboard can leave less room than the card's height: the card is
    // drawn no higher than the room under the status bar, so its top stays on screen, and takes
    // its height back when the keyboard goes.
    const double room = std::max(0.0, bottom - platform::Screen::main().safeAreaInsets().top);
    // Example: a container 800 high with a 300 keyboard puts the bottom edge at 500. With a top
    // safe area of 47 the room is 453, so a card of height 600 is drawn 453 high at y 47.
    const double height = std::min(*heightConstant_, room);
    popupPanel_->setFrame(QRectF(0, bottom - height, bounds.width(), height));
}

void PopupPanelController::willMove(platform::ViewController* parent) {
    platform::ViewController::willMove(parent);
    // The tap recognizer is on the parent's view only while this controller is attached, and it is
    // created the first time the controller is attached.
    if (parent != nullptr) {
        parent->view()->addGestureRecognizer(tapToHideKeyboardGesture());
    } else if (tapToHideKeyboardGesture_ && tapToHideKeyboardGesture_->view() != nullptr) {
        tapToHideKeyboardGesture_->view()->removeGestureRecognizer(tapToHideKeyboardGesture_);
    }
}

// ---- Resizing

void PopupPanelController::maximize(bool animated, bool layOut) {
    QPointer<PopupPanelController> self(this);
    platform::animate(
        animated ? kAnimationDuration : 0, 0, platform::AnimationOption::beginFromCurrentState,
        [this, layOut] {
            if (!heightConstant_ || !containerView_) return;
            // The height is set inside the animation block so that the frame change animates.
            // Passing layOut false lets a caller that already animates, such as the keyboard
            // handler, lay the card out itself.
            heightConstant_ = panelMaximumHeight();
            if (layOut) layoutCard();
        },
        [self](bool) {
            if (!self) return;
            // The state changes only in the completion. While the animation runs, panelState_
            // still holds the previous state.
            self->panelState_ = PanelState::maximized;
            if (self->onMaximized) self->onMaximized();
        });
}

void PopupPanelController::minimize(bool animated) {
    QPointer<PopupPanelController> self(this);
    platform::animate(
        animated ? kAnimationDuration : 0,
        [this] {
            if (!heightConstant_ || !containerView_) return;
            // Any drag translation is cleared before the card goes back to its minimum height, so
            // the card ends exactly on its bottom edge.
            popupPanel_->setTransform(Transform::identity());
            heightConstant_ = panelMinimumHeight;
            layoutCard();
        },
        [self](bool) {
            if (!self) return;
            self->panelState_ = PanelState::minimized;
            if (self->onMinimized) self->onMinimized();
        });
}

void PopupPanelController::setPanelMinimumHeight(double height, bool animated) {
    panelMinimumHeight = height;
    // The new minimum is always stored. It is applied right away only when the card is minimized,
    // not being dismissed and not being dragged; otherwise it takes effect at the next minimize or
    // presentation.
    if (!heightConstant_ || !containerView_ || dismissing_) return;
    if (panelState_ != PanelState::minimized) return;
    if (panGestureRecognizer_ && (panGestureRecognizer_->state() == GestureState::began ||
                                  panGestureRecognizer_->state() == GestureState::changed)) {
        return;
    }
    platform::animate(animated ? kAnimationDuration : 0, 0,
                      platform::AnimationOption::beginFromCurrentState, [this] {
                          heightConstant_ = panelMinimumHeight;
                          layoutCard();
                      });
}

// ---- Keyboard

void PopupPanelController::setKeyboardHeight(double height) {
    keyboardHeight_ = height;
    // bottomConstant_ is set only while the card is presented. The keyboard height is always kept,
    // because panelMaximumHeight subtracts it. Example: a height of 300 puts the card's bottom 300
    // above the container's.
    if (bottomConstant_) bottomConstant_ = -height;
}

void PopupPanelController::setupKeyboardObservers() {
    auto& center = NotificationCenter::defaultCenter();
    QPointer<PopupPanelController> self(this);
    // The controller itself is the observer key, and removeKeyboardObservers uses the same key to
    // remove both observers.
    center.addObserver(this, platform::keyboardWillShowNotification,
                       [self](const platform::Notification& n) {
                           if (self) self->handleKeyboardWillShow(n);
                       });
    center.addObserver(this, platform::keyboardWillHideNotification,
                       [self](const platform::Notification& n) {
                           if (self) self->handleKeyboardWillHide(n);
                       });
}

void PopupPanelController::removeKeyboardObservers() {
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, platform::keyboardWillShowNotification);
    center.removeObserver(this, platform::keyboardWillHideNotification);
}

void PopupPanelController::handleKeyboardWillShow(const platform::Notification& notification) {
    const auto frame = platform::keyboardEndFrame(notification);
    const auto duration = platform::keyboardAnimationDuration(notification);
    // Without an end frame and a duration nothing moves, but onKeyboardAppearanceChanged is still
    // called.
    if (frame && duration) {
        setKeyboardHeight(frame->height());
        // The layout runs with the keyboard's own duration, so the card moves together with the
        // keyboard.
        platform::animate(*duration, [this] {
            // Maximized, the card shrinks to the room the keyboard leaves, riding up with it.
            if (panningState_ == PanningState::maximizing) maximize(false, false);
            layoutCard();
        });
    }
    if (onKeyboardAppearanceChanged) onKeyboardAppearanceChanged(true);
}

void PopupPanelController::handleKeyboardWillHide(const platform::Notification& notification) {
    setKeyboardHeight(0);
    if (const auto duration = platform::keyboardAnimationDuration(notification)) {
        platform::animate(*duration, [this] { layoutCard(); });
    } else {
        QPointer<PopupPanelController> self(this);
        // When the notification carries no duration, the layout waits for the next pass of the
        // main scheduler instead of running at once.
        platform::Scheduler::main().nextPass(
            [self] {
                if (self) self->layoutCard();
            },
            this);
    }
    if (onKeyboardAppearanceChanged) onKeyboardAppearanceChanged(false);
}

void PopupPanelController::hideKeyboard() {
    if (popupPanel_) platform::KeyboardMonitor::dismissKeyboard(popupPanel_);
}

void PopupPanelController::tapToHideKeyboard(platform::GestureRecognizer& recognizer) {
    if (!popupPanel_) return;
    // Only a tap above the card's top edge counts, and only one that began outside the card: a
    // press inside it (on its text field, say) stays inside even when the card moved away from
    // under the release (lifted with the keyboard that press brought up).
    if (recognizer.location(popupPanel_).y() >= 0) return;
    if (QWidget* touched = recognizer.touchedView();
        touched != nullptr && (touched == popupPanel_ || popupPanel_->isAncestorOf(touched))) {
        return;
    }
    // The keyboard comes first: while it is shown, a tap only hides it. Dismissal needs both no
    // keyboard and dismissOnTapOutside.
    if (isKeyboardPresented()) {
        hideKeyboard();
    } else if (dismissOnTapOutside) {
        dismiss(true);
    }
}

// ---- Dismissal

void PopupPanelController::dismiss(bool animated, std::function<void()> completion) {
    if (dismissing_) {
        // A call made while a dismissal is running only queues its completion, so each completion
        // runs once, after finishDismissal.
        if (completion) dismissCompletions_.push_back(std::move(completion));
        return;
    }
    if (!isPresented() || !popupPanel_) {
        // If nothing is presented, the completion runs at once, synchronously.
        if (completion) completion();
        return;
    }
    dismissing_ = true;
    if (completion) dismissCompletions_.push_back(std::move(completion));
    removeKeyboardObservers();
    // The content controller is detached before the animation starts. Its view stays inside the
    // card until finishDismissal takes it out.
    if (content_) {
        content_->willMove(nullptr);
        content_->removeFromParent();
    }
    PopupPanel* card = popupPanel_;
    const double distance = panelMinimumHeight;
    QPointer<PopupPanelController> self(this);
    platform::animate(
        animated ? kAnimationDuration : 0,
        [card, distance] { card->setTransform(Transform::translate(0, distance)); },
        [self](bool) {
            if (self) self->finishDismissal();
        });
}

void PopupPanelController::finishDismissal() {
    // The watcher goes first, so container resizes no longer lay out a card that is being removed.
    if (containerWatcher_) delete containerWatcher_.data();
    // The content controller leaves the screen with the card (its view stays its own).
    if (content_ && content_->viewIfLoaded() != nullptr &&
        content_->viewIfLoaded()->isDescendant(popupPanel_)) {
        content_->viewIfLoaded()->removeFromSuperview();
    }
    if (popupPanel_) popupPanel_->removeFromSuperview();
    // willMove(nullptr) takes the tap recognizer off the parent's view.
    willMove(nullptr);
    removeFromParent();
    // dismissing_ is cleared before the callbacks run, so a callback can present or dismiss again.
    dismissing_ = false;
    // The completions are moved to a local list. They still run if onDismiss deletes this
    // controller, and a dismiss started from inside them begins a fresh list.
    const auto completions = std::exchange(dismissCompletions_, {});
    const auto dismissed = onDismiss;  // may release this controller
    if (dismissed) dismissed();
    for (const auto& completion : completions) completion();
}

// ---- Drag

panel_drag::Metrics PopupPanelController::dragMetrics() const {
    // This needs the container and the card; the pan handler checks both before calling it.
    // cardBottom includes the live translation, so a card dragged 40 down from a bottom of 800
    // reports 840.
    panel_drag::Metrics m;
    const QRectF card = popupPanel_->frame();
    m.cardHeight = card.height();
    m.cardBottom = card.bottom() + popupPanel_->transform().translationY;
    m.containerHeight = containerView_->frame().height();
    m.minimumHeight = panelMinimumHeight;
    m.maximumHeight = panelMaximumHeight();
    m.heightConstant = heightConstant_.value_or(0);
    m.keyboardShown = isKeyboardPresented();
    m.maximizingDisabled = maximizingDisabled;
    m.hasScrollView = managedScrollView_ != nullptr;
    m.scrollOffsetY = managedScrollView_ ? managedScrollView_->contentOffset().y() : 0;
    m.touchStartY = translationOnGestureBegan_;
    return m;
}

void PopupPanelController::applyMovement(const panel_drag::Movement& movement) {
    if (movement.heightConstant) {
        // The steps run in a fixed order: height, then reset, then translation. A reset together
        // with translateBy 10 therefore ends at a translation of 10.
        heightConstant_ = *movement.heightConstant;
        layoutCard();
    }
    if (movement.resetsTranslation) popupPanel_->setTransform(Transform::identity());
    if (movement.translateBy) {
        popupPanel_->setTransform(
            Transform::translate(0, popupPanel_->transform().translationY + *movement.translateBy));
    }
}

void PopupPanelController::panGestureRecognizerHandler(platform::GestureRecognizer& recognizer) {
    // Before presentation and after addPopupPanel has run, the unset height makes every pan event
    // do nothing.
    if (!containerView_ || !heightConstant_ || !popupPanel_) return;
    auto& pan = static_cast<platform::PanGestureRecognizer&>(recognizer);
    switch (pan.state()) {
        case GestureState::began:
            translationOnGestureChanged_ = 0;
            // touchStartY is measured in the content view's coordinates at the start of the drag.
            translationOnGestureBegan_ = pan.location(popupPanel_->contentView()).y();
            break;
        case GestureState::changed: {
            const double translation = pan.translation(popupPanel_).y();
            // A positive step means an upward drag. Example: a translation that goes from -30 to
            // -42 gives a step of 12.
            const double step = translationOnGestureChanged_ - translation;
            const auto next =
                panel_drag::transition(panningState_, panel_drag::directionOf(step), dragMetrics());
            if (next.stopsScrolling && managedScrollView_) {
                // The table stops scrolling while the card moves, and it is re-enabled when the
                // gesture ends.
                managedScrollView_->setScrollEnabled(false);
            }
            // When no mode is given, nothing moves, but the translation is still recorded, so the
            // next step is measured from here.
            if (next.mode) {
                setPanningState(*next.mode);
                // The direction is already in the mode, so the movement only needs the size of the
                // step.
                applyMovement(panel_drag::movement(panningState_, std::abs(step), dragMetrics()));
            }
            translationOnGestureChanged_ = translation;
            break;
        }
        case GestureState::ended:
        case GestureState::cancelled:
        case GestureState::failed: {
            const auto end =
                panel_drag::end(panningState_, dragMetrics(), pan.location(popupPanel_).y());
            switch (end.action) {
                case panel_drag::EndAction::nothing:
                    break;
                case panel_drag::EndAction::maximize:
                    maximize(true);
                    break;
                case panel_drag::EndAction::minimize:
                    minimize(true);
                    break;
                case panel_drag::EndAction::dismiss:
                    dismiss(true);
                    break;
                case panel_drag::EndAction::hideKeyboard:
                    hideKeyboard();
                    break;
            }
            // The mode is stored after the action's animation has started. Scrolling is then
            // turned back on for every ending, whether the gesture ended, was cancelled or failed.
            setPanningState(end.modeAfter);
            if (managedScrollView_) managedScrollView_->setScrollEnabled(true);
            break;
        }
        case GestureState::possible:
            break;
    }
}

bool PopupPanelController::shouldRecognizeSimultaneously(platform::GestureRecognizer& self,
                                                         platform::GestureRecognizer&) const {
    if (&self == panGestureRecognizer_.data()) {
        // The pan runs alongside another recognizer only when there is no table or the table is at
        // or above its top (offset 0 or less), so a pull down from the top moves the card. The tap
        // recognizer always runs alongside others, and any other recognizer never does.
        return !managedScrollView_ || managedScrollView_->contentOffset().y() <= 0;
    }
    return &self == tapToHideKeyboardGesture_.data();
}

bool PopupPanelController::shouldBeRequiredToFailBy(platform::GestureRecognizer& self,
                                                    platform::GestureRecognizer&) const {
    // The pan waits for the other recognizer to fail only while the card is minimized over a table
    // and can still be maximized.
    return &self == panGestureRecognizer_.data() && managedScrollView_ &&
           panelState_ == PanelState::minimized && !maximizingDisabled;
}

}  // namespace tarsio
