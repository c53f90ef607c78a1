#pragma once

#include <tarsio/platform/transform.h>

#include <QColor>
#include <QFlags>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Block animations in the manner of the phone toolkit.
//
// Every animatable value of a view lives in an AnimatableProperty<T>, which holds two values: the
// *model* value, which a setter changes at once and which getters return, and the *presented*
// value, which is what the screen shows and which may be mid-animation. Setting a property outside
// an animation block makes both jump. Setting it inside `animate(...)` records an animation from
// the presented value to the new model value; the scheduler's frame ticks
// (Scheduler::main().onFrame) move the presented value along the curve, so tests drive it with the
// manual clock.
//
// Interruption: a new animation of a property that is still animating replaces the old one and
// starts from the presented value (no jump); setting the property outside a block, or removing its
// animation, ends it with the model value. Either way the old animation counts as not finished:
// its block's completion receives `false`. Completions of interrupted animations, of blocks that
// animate nothing, and of blocks run while animations are switched off run on the scheduler's
// next pass, never inside the setter or `animate` call; a block whose animations all finish calls
// its completion with `true` on the frame tick that ends the last one.
//
// Custom views animate their own values the same way: hold an AnimatableProperty<double> (or
// QColor, QPointF, QSizeF, QRectF, Transform), set it inside a block, paint from presented(), and
// repaint from setOnPresentedChanged. Other value types take part by providing an
// `interpolate(const T& from, const T& to, double progress)` overload found by argument-dependent
// lookup.

namespace tarsio::platform {

enum class AnimationOption : unsigned {
    none = 0,
    // Views keep receiving touches while they animate (by default an animating view ignores them).
    allowUserInteraction = 1u << 1,
    // Start from the presented value of a running animation. Interrupted animations always start
    // from the presented value here, so this flag changes nothing; it is accepted for callers.
    beginFromCurrentState = 1u << 2,
    // Repeat forever (or `repeatCount` times when one is given in AnimationParameters).
    repeat = 1u << 3,
    // Run each cycle forward, then backward; at the end the presented value snaps to the model.
    autoreverse = 1u << 4,
    curveEaseInOut = 0u << 16,
    curveEaseIn = 1u << 16,
    curveEaseOut = 2u << 16,
    curveLinear = 3u << 16,
};
Q_DECLARE_FLAGS(AnimationOptions, AnimationOption)

enum class AnimationCurve { easeInOut, easeIn, easeOut, linear };

AnimationCurve curveOf(AnimationOptions options);
// The curve's eased progress for a time fraction in [0, 1].
double applyCurve(AnimationCurve curve, double t);
// Progress of a spring that settles (within 0.1 %) exactly at `duration`: 0 at t = 0, 1 from
// t = duration on, overshooting in between when the damping ratio is below 1. The initial velocity
// is in units of the whole change per second.
double springProgress(double dampingRatio, double initialVelocity, double duration, double t);

struct AnimationParameters {
    double duration = 0.2;
    double delay = 0;
    AnimationOptions options = AnimationOption::none;
    // A spring replaces the ease curve when a damping ratio is given.
    std::optional<double> springDamping;
    double springVelocity = 0;
    // Number of cycles with AnimationOption::repeat; 0 means forever. Fractions are allowed.
    double repeatCount = 0;
};

// Runs `animations` at once; every animatable property set inside it animates with these timings.
// `completion(finished)` runs once, when the last of them ends (see the header comment).
void animate(const AnimationParameters& parameters, const std::function<void()>& animations,
             std::function<void(bool finished)> completion = {});
void animate(double duration, double delay, AnimationOptions options,
             const std::function<void()>& animations,
             std::function<void(bool finished)> completion = {});
void animate(double duration, const std::function<void()>& animations,
             std::function<void(bool finished)> completion = {});
void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                       AnimationOptions options, const std::function<void()>& animations,
                       std::function<void(bool finished)> completion = {});
// Runs `animations` with animation off, also inside an animation block.
void performWithoutAnimation(const std::function<void()>& animations);

// The process-wide switch. When off, blocks apply their changes at once and their completions
// run with `true` on the next pass.
void setAnimationsEnabled(bool enabled);
bool areAnimationsEnabled();
// True while an `animate` block runs with animations on.
bool isInsideAnimationBlock();

double interpolate(double from, double to, double progress);
QColor interpolate(const QColor& from, const QColor& to, double progress);
QPointF interpolate(const QPointF& from, const QPointF& to, double progress);
QSizeF interpolate(const QSizeF& from, const QSizeF& to, double progress);
QRectF interpolate(const QRectF& from, const QRectF& to, double progress);
Transform interpolate(const Transform& from, const Transform& to, double progress);

namespace detail {
struct AnimationTiming;
class AnimationEngine;

// The untyped half of AnimatableProperty: timing, the engine's bookkeeping, interruption.
class AnimatablePropertyBase {
public:
    AnimatablePropertyBase(const AnimatablePropertyBase&) = delete;
    AnimatablePropertyBase& operator=(const AnimatablePropertyBase&) = delete;

    bool isAnimating() const;
    // True while an animation without AnimationOption::allowUserInteraction runs (its delay
    // included).
    bool blocksInteraction() const;
    // Ends the running animation: the presented value becomes the model value and the
    // animation's block is told it did not finish.
    void removeAnimation();
    // Called whenever the presented value changes.
    void setOnPresentedChanged(std::function<void()> callback) { onChanged_ = std::move(callback); }

protected:
    AnimatablePropertyBase();
    virtual ~AnimatablePropertyBase();

    // Starts an animation for a value just set, when a block is open and animations are on.
    // Returns false when the value must jump instead (it also interrupts a running animation).
    bool beginSetAnimation(bool valueChanged);
    void beginKeyframeAnimation(double duration, AnimationOptions options, double repeatCount,
                                std::function<void(bool)> completion);
    void notifyPresentedChanged() {
        if (onChanged_) onChanged_();
    }

    // Shows the value at a curve progress (plain animations) or time fraction (keyframes).
    virtual void present(double progress) = 0;
    virtual void presentModel() = 0;

private:
    friend class AnimationEngine;
    std::unique_ptr<AnimationTiming> timing_;
    std::function<void()> onChanged_;
};
}  // namespace detail

template <class T>
class AnimatableProperty : public detail::AnimatablePropertyBase {
public:
    explicit AnimatableProperty(T initial = T{}) : model_(initial), presented_(initial) {}

    const T& value() const { return model_; }
    const T& presented() const { return presented_; }

    void set(const T& value) {
        const T current = presented_;
        const bool changed = !(value == model_);
        model_ = value;
        keyValues_.clear();
        if (beginSetAnimation(changed)) {
            from_ = current;
            to_ = value;
            return;
        }
        if (!(presented_ == model_)) {
            presented_ = model_;
            notifyPresentedChanged();
        }
    }

    // A keyframe animation of the presented value through `values` at `keyTimes` (fractions of
    // the duration, ascending from 0 to 1; when empty the values are spread evenly). The model
    // value is not changed: when the animation ends, the presented value returns to it. Replaces
    // a running animation of the property.
    void animateKeyframes(std::vector<T> values, std::vector<double> keyTimes, double duration,
                          AnimationOptions options = AnimationOption::curveLinear,
                          double repeatCount = 0, std::function<void(bool)> completion = {}) {
        if (values.empty()) return;
        if (keyTimes.size() != values.size()) {
            keyTimes.clear();
            const auto n = values.size();
            for (std::size_t i = 0; i < n; ++i) {
                keyTimes.push_back(n == 1 ? 0.0 : static_cast<double>(i) / double(n - 1));
            }
        }
        keyValues_ = std::move(values);
        keyTimes_ = std::move(keyTimes);
        beginKeyframeAnimation(duration, options, repeatCount, std::move(completion));
    }

protected:
    void present(double progress) override {
        if (!keyValues_.empty()) {
            presented_ = keyframeValue(progress);
        } else {
            presented_ = interpolate(from_, to_, progress);
        }
        notifyPresentedChanged();
    }
    void presentModel() override {
        keyValues_.clear();
        presented_ = model_;
        notifyPresentedChanged();
    }

private:
    T keyframeValue(double t) const {
        if (t <= keyTimes_.front()) return keyValues_.front();
        for (std::size_t i = 1; i < keyTimes_.size(); ++i) {
            if (t <= keyTimes_[i]) {
                const double span = keyTimes_[i] - keyTimes_[i - 1];
                const double local = span <= 0 ? 1.0 : (t - keyTimes_[i - 1]) / span;
                return interpolate(keyValues_[i - 1], keyValues_[i], local);
            }
        }
        return keyValues_.back();
    }

    T model_;
    T presented_;
    T from_{};
    T to_{};
    std::vector<T> keyValues_;
    std::vector<double> keyTimes_;
};

}  // namespace tarsio::platform

Q_DECLARE_OPERATORS_FOR_FLAGS(tarsio::platform::AnimationOptions)
