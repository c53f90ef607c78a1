#pragma once

// Public API: a host application reaches this header through view.h: the block animations of
// its views and the library's.

#include <tarsio/platform/transform.h>

#include <QColor>
#include <QFlags>
#include <QObject>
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
// the old model value to the new one; the scheduler's frame ticks
// (Scheduler::main().onFrame) move the presented value along the curve, so tests drive it with the
// manual clock.
//
// Animations add up. A new animation of a property that is still animating does not replace the
// old one: each animation carries the change it was made for (old model value to new) and fades
// that change in along its own timing, and the presented value is the model value less what every
// running animation has still to cover. So nothing jumps, each animation runs to its own end and
// its block completes with `true`: a rise followed by an endless sway of the same position moves
// a view up and sideways at once, and the rise still finishes on time. A block with
// AnimationOption::beginFromCurrentState replaces instead: the running animations of the
// properties it sets end (told `false`) and its own start from what is on screen.
//
// Ending. Setting the property outside a block, removing its animations, a keyframe animation of
// it, or the end of its owner (a view removed from its superview, see view.h) end every running
// animation of the property with the model value; their blocks are told `false`. Completions of
// ended animations, of blocks that animate nothing, and of blocks run while animations are
// switched off run on the scheduler's next pass, never inside the setter or `animate` call; a block
// whose animations all finish calls its completion with `true` on the frame tick that ends the
// last one. A block given an owner drops its completion, never runs it, once the owner is gone.
//
// Custom views animate their own values the same way: hold an AnimatableProperty<double> (or
// QColor, QPointF, QSizeF, QRectF, Transform), set it inside a block, paint from presented(), and
// repaint from setOnPresentedChanged. Other value types take part by providing an
// `interpolate(const T& from, const T& to, double progress)` overload, affine in `progress`, found
// by argument-dependent lookup.

namespace tarsio::platform {

enum class AnimationOption : unsigned {
    none = 0,
    // Views keep receiving touches while they animate (by default an animating view ignores them).
    allowUserInteraction = 1u << 1,
    // Replace the running animations of the properties set, starting from what is on screen
    // (without it, animations add up; see above).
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
    // When set, the completion is dropped once this object is destroyed.
    const QObject* owner = nullptr;
};

// Runs `animations` at once; every animatable property set inside it animates with these timings.
// `completion(finished)` runs once, when the last of them ends (see the header comment), unless
// the owner, when one is given, is gone by then.
void animate(const AnimationParameters& parameters, const std::function<void()>& animations,
             std::function<void(bool finished)> completion = {});
void animate(double duration, double delay, AnimationOptions options,
             const std::function<void()>& animations,
             std::function<void(bool finished)> completion = {}, const QObject* owner = nullptr);
void animate(double duration, const std::function<void()>& animations,
             std::function<void(bool finished)> completion = {}, const QObject* owner = nullptr);
void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                       AnimationOptions options, const std::function<void()>& animations,
                       std::function<void(bool finished)> completion = {},
                       const QObject* owner = nullptr);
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

// base + (value - target), from `interpolate` alone: the midpoint of base and value, taken twice as
// far from target. Exact for interpolations affine in their progress (colours are clamped to their
// range).
template <class T>
T addDifference(const T& base, const T& value, const T& target) {
    return interpolate(target, interpolate(base, value, 0.5), 2.0);
}

// The untyped half of AnimatableProperty: timings, the engine's bookkeeping, ending.
class AnimatablePropertyBase {
public:
    AnimatablePropertyBase(const AnimatablePropertyBase&) = delete;
    AnimatablePropertyBase& operator=(const AnimatablePropertyBase&) = delete;

    [[nodiscard]] bool isAnimating() const { return !animations_.empty(); }
    // True while an animation without AnimationOption::allowUserInteraction runs (its delay
    // included).
    [[nodiscard]] bool blocksInteraction() const;
    // Ends every running animation: the presented value becomes the model value and the
    // animations' blocks are told they did not finish.
    void removeAnimation();
    // Called whenever the presented value changes.
    void setOnPresentedChanged(std::function<void()> callback) { onChanged_ = std::move(callback); }

protected:
    AnimatablePropertyBase();
    virtual ~AnimatablePropertyBase();

    enum class SetOutcome {
        animate,  // an animation was added (after the running ones, or in their place): the
                  // subclass records its change
        keep,     // an unchanged value inside a block: running animations go on
        jump,     // no block, or animations off: the running animations have ended
    };
    SetOutcome beginSetAnimation(bool valueChanged);
    void beginKeyframeAnimation(double duration, AnimationOptions options, double repeatCount,
                                std::function<void(bool)> completion);
    void notifyPresentedChanged() {
        if (onChanged_) onChanged_();
    }

    // Shows the value for the running animations, one progress each in the order they began: a
    // curve progress for plain animations, a time fraction for keyframes.
    virtual void present(const std::vector<double>& progress) = 0;
    virtual void presentModel() = 0;
    // The animation at `index` has ended and leaves the list.
    virtual void animationEnded(std::size_t index) = 0;

private:
    friend class AnimationEngine;
    std::vector<std::unique_ptr<AnimationTiming>> animations_;
    std::function<void()> onChanged_;
};
}  // namespace detail

template <class T>
class AnimatableProperty : public detail::AnimatablePropertyBase {
public:
    explicit AnimatableProperty(T initial = T{}) : model_(initial), presented_(initial) {}
    ~AnimatableProperty() override = default;

    const T& value() const { return model_; }
    const T& presented() const { return presented_; }

    void set(const T& value) {
        const T before = model_;
        const bool changed = !(value == model_);
        model_ = value;
        switch (beginSetAnimation(changed)) {
            case SetOutcome::animate:
                // Added to running animations, it covers the model's change; alone (nothing was
                // running, or what ran was ended for it) it starts from what is on screen.
                changes_.push_back({changes_.empty() ? presented_ : before, value});
                return;
            case SetOutcome::keep:
                return;
            case SetOutcome::jump:
                break;
        }
        if (!(presented_ == model_)) {
            presented_ = model_;
            notifyPresentedChanged();
        }
    }

    // A keyframe animation of the presented value through `values` at `keyTimes` (fractions of
    // the duration, ascending from 0 to 1; when empty the values are spread evenly). The model
    // value is not changed: when the animation ends, the presented value returns to it. Ends the
    // running animations of the property.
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
        beginKeyframeAnimation(duration, options, repeatCount, std::move(completion));
        if (!isAnimating()) return;
        keyValues_ = std::move(values);
        keyTimes_ = std::move(keyTimes);
        present({0.0});
    }

protected:
    void present(const std::vector<double>& progress) override {
        if (!keyValues_.empty()) {
            presented_ = keyframeValue(progress.front());
        } else if (changes_.size() == 1 && changes_.front().to == model_) {
            presented_ = interpolate(changes_.front().from, model_, progress.front());
        } else {
            T value = model_;
            for (std::size_t i = 0; i < changes_.size() && i < progress.size(); ++i) {
                const Change& c = changes_[i];
                value = detail::addDifference(value, interpolate(c.from, c.to, progress[i]), c.to);
            }
            presented_ = value;
        }
        notifyPresentedChanged();
    }
    void presentModel() override {
        presented_ = model_;
        notifyPresentedChanged();
    }
    void animationEnded(std::size_t index) override {
        keyValues_.clear();
        if (index < changes_.size()) changes_.erase(changes_.begin() + std::ptrdiff_t(index));
    }

private:
    // What one running animation covers: the model value before and after its block.
    struct Change {
        T from;
        T to;
    };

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
    std::vector<Change> changes_;
    std::vector<T> keyValues_;
    std::vector<double> keyTimes_;
};

}  // namespace tarsio::platform

Q_DECLARE_OPERATORS_FOR_FLAGS(tarsio::platform::AnimationOptions)
