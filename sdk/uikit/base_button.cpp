/*
 * BaseButton covers its view with a transparent, full-size control and turns the control's touch
 * events into a press animation and the onTappedDown/onTapped callbacks. A press shrinks the
 * button and a release or cancel springs it back. The control is created on the first call to
 * button(), and viewDidLoad fits it over the whole view. The default background and tint colours
 * are process-wide: white and black until set, and reset() brings back those built-in values.
 */
#include "tarsio/uikit/base_button.h"

#include <tarsio/core/extensions.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/gestures.h>

#include <optional>

namespace tarsio {

namespace {
// Unset means the built-in default applies; reset() returns both slots to this state.
std::optional<QColor>& defaultBackground() {
    static std::optional<QColor> color;
    return color;
}
std::optional<QColor>& defaultTint() {
    static std::optional<QColor> color;
    return color;
}
}  // namespace

QColor BaseButton::DefaultConfiguration::backgroungColor() {
    if (!defaultBackground()) defaultBackground() = QColor(Qt::white);
    return *defaultBackground();
}

void BaseButton::DefaultConfiguration::setBackgroungColor(const QColor& color) {
    defaultBackground() = color;
}

QColor BaseButton::DefaultConfiguration::tintColor() {
    if (!defaultTint()) defaultTint() = QColor(Qt::black);
    return *defaultTint();
}

void BaseButton::DefaultConfiguration::setTintColor(const QColor& color) { defaultTint() = color; }

void BaseButton::DefaultConfiguration::reset() {
    defaultBackground().reset();
    defaultTint().reset();
}

BaseButton::BaseButton(QWidget* parent) : core::BaseXibView(parent) {}

BaseButton::~BaseButton() = default;

// Created once; later calls, viewDidLoad's among them, get the same control.
platform::Control* BaseButton::button() {
    if (button_) return button_;
    auto* control = new platform::Control(this);
    control->setBackgroundColor(Qt::transparent);
    // The handlers hold a guarded pointer, so a touch event that arrives after the button is
    // destroyed does nothing.
    QPointer<BaseButton> self(this);
    control->onTouchDown = [self] {
        if (self) self->onTouchDown();
    };
    control->onTouchUpInside = [self] {
        if (self) self->onTouchUp();
    };
    control->onTouchCancel = [self] {
        if (self) self->onTouchCancel();
    };
    // A touch released outside the button counts as a cancel: the button springs back and onTapped
    // is not called.
    control->onTouchUpOutside = [self] {
        if (self) self->onTouchCancel();
    };
    button_ = control;
    return control;
}

void BaseButton::viewDidLoad() {
    core::BaseXibView::viewDidLoad();
    core::addSubviewAndFit(this, button(), 0);
}

namespace {
// From what is on screen, and still taking touches: a second tap while the button shrinks or
// springs back is the button's own (a like tapped quickly twice), not the view's beneath it.
const platform::AnimationOptions kPressOptions = platform::AnimationOption::beginFromCurrentState |
                                                 platform::AnimationOption::allowUserInteraction;
}  // namespace

void BaseButton::animateTouchDown() {
    QPointer<BaseButton> self(this);
    platform::animate(
        pressAnimationDuration, 0, kPressOptions,
        [self] {
            // A scale of 0.9 shrinks the button by a tenth while it is held down.
            if (self) self->setTransform(platform::Transform::scale(0.9));
        },
        [](bool) {});
}

void BaseButton::animateTouchUp() {
    QPointer<BaseButton> self(this);
    platform::animate(
        pressAnimationDuration, 0, kPressOptions,
        [self] {
            if (self) self->setTransform(platform::Transform::identity());
        },
        [](bool) {});
}

// The callbacks run from a copy: a screen's callback may close the screen and destroy the button.
void BaseButton::onTouchDown() {
    animateTouchDown();
    // The animation starts before the callback, so it is already under way even if the callback
    // closes the screen.
    if (auto callback = onTappedDown) callback();
}

void BaseButton::onTouchUp() {
    animateTouchUp();
    if (auto callback = onTapped) callback();
}

// Cancel and release outside only undo the shrink; no callback runs.
void BaseButton::onTouchCancel() { animateTouchUp(); }

}  // namespace tarsio
