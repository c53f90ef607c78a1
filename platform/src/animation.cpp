/*
 * Runs property animations on the main scheduler's frame clock. animate() pushes a transaction,
 * runs the block, and pops it; a property setter inside the block calls beginSetAnimation, which
 * attaches a timing linked to the transaction's shared group. The engine keeps the animating
 * properties in `running` and, on each frame, turns every timing into a progress value and hands
 * the list to the property. As timings end, each group counts down its pending members and runs
 * its completion once. The rest of the file holds the timing curves, the spring model and the
 * value interpolation helpers.
 */
#include <tarsio/platform/animation.h>
#include <tarsio/platform/scheduler.h>

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarsio::platform {

namespace detail {

// Shared by every animation started from one block, so the completion waits for all of them.
struct AnimationGroup {
    // Number of started animations that have not ended yet.
    int pending = 0;
    // Starts true; a single animation that ends unfinished makes the whole group report false.
    bool finished = true;
    // Set once the block has returned, so a member ending while the block still runs cannot
    // complete the group early.
    bool blockDone = false;
    // Guards against running the completion a second time.
    bool completed = false;
    // Records whether an owner was given, so a destroyed owner (null QPointer) can be told apart
    // from no owner at all.
    bool owned = false;
    QPointer<QObject> owner;
    std::function<void(bool)> completion;
};

struct AnimationTiming {
    double start = 0;
    double delay = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::easeInOut;
    std::optional<double> springDamping;
    double springVelocity = 0;
    // Each cycle is one duration, or two with autoreverse.
    double cycles = 1;  // infinity: forever
    bool autoreverse = false;
    bool allowInteraction = false;
    bool keyframes = false;
    std::shared_ptr<AnimationGroup> group;
};

struct Transaction {
    AnimationParameters parameters;
    std::shared_ptr<AnimationGroup> group;
    // When set, openTransaction hides this transaction, so setters inside it jump to their value.
    bool animationsOff = false;
};

std::shared_ptr<AnimationGroup> makeGroup(std::function<void(bool)> completion,
                                          const QObject* owner) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    group->owned = owner != nullptr;
    // QPointer needs a non-const pointer; the group only tracks the owner and passes it on.
    group->owner = const_cast<QObject*>(owner);
    return group;
}

class AnimationEngine {
public:
    static AnimationEngine& instance() {
        static AnimationEngine engine;
        return engine;
    }

    bool enabled = true;
    // Nested transactions; only the innermost one decides how a setter behaves.
    std::vector<Transaction> stack;
    std::vector<AnimatablePropertyBase*> running;
    // One frame callback serves every running property; it exists only while `running` is not
    // empty.
    TimerHandle frame;

    const Transaction* openTransaction() const {
        if (!enabled || stack.empty() || stack.back().animationsOff) return nullptr;
        return &stack.back();
    }

    static void complete(const std::shared_ptr<AnimationGroup>& group, bool deferred) {
        if (group->completed) return;
        group->completed = true;
        // The completion is dropped when its owner is gone or when none was given; `completed` is
        // still set.
        if (!group->completion || (group->owned && group->owner.isNull())) return;
        auto completion = std::move(group->completion);
        const bool finished = group->finished;
        // Deferred completions run on the next scheduler pass with the owner passed along, never
        // inside the caller's stack.
        if (deferred) {
            Scheduler::main().nextPass([completion, finished] { completion(finished); },
                                       group->owned ? group->owner.data() : nullptr);
        } else {
            completion(finished);
        }
    }

    // One animation of the group ended. Returns true when the group is now complete.
    static bool memberEnded(const std::shared_ptr<AnimationGroup>& group, bool finished) {
        // The floor at zero keeps a stray extra end from driving the count negative.
        group->pending = std::max(0, group->pending - 1);
        if (!finished) group->finished = false;
        return group->pending == 0 && group->blockDone;
    }

    void add(AnimatablePropertyBase* property) {
        // A property runs at most once in the list, however many animations it has.
        if (std::find(running.begin(), running.end(), property) == running.end()) {
            running.push_back(property);
        }
        if (!frame.isActive()) {
            frame = Scheduler::main().onFrame([](double now) { instance().tick(now); });
        }
    }

    void remove(AnimatablePropertyBase* property) {
        running.erase(std::remove(running.begin(), running.end(), property), running.end());
        if (running.empty() && frame) {
            frame.cancel();
            frame = {};
        }
    }

    bool isRunning(AnimatablePropertyBase* property) const {
        return std::find(running.begin(), running.end(), property) != running.end();
    }

    // Ends every animation of the property as unfinished. The caller shows the right value
    // afterwards.
    void endAll(AnimatablePropertyBase* property) {
        if (property->animations_.empty()) return;
        // The list is moved out first, so anything that animationEnded or the completions trigger
        // sees an empty property.
        auto animations = std::move(property->animations_);
        property->animations_.clear();
        remove(property);
        // Walks from the last animation to the first and passes each index to animationEnded;
        // every group is completed as unfinished on the next pass.
        for (std::size_t i = animations.size(); i-- > 0;) {
            property->animationEnded(i);
            const auto group = animations[i]->group;
            if (memberEnded(group, false)) complete(group, true);
        }
    }

    void start(AnimatablePropertyBase* property, std::unique_ptr<AnimationTiming> timing) {
        // Counting before the push keeps pending equal to the group's live members.
        timing->group->pending += 1;
        property->animations_.push_back(std::move(timing));
        add(property);
    }

    void tick(double now) {
        std::vector<std::shared_ptr<AnimationGroup>> done;
        // The snapshot stays valid while properties are removed during the loop; isRunning skips
        // any that left it meanwhile.
        const auto snapshot = running;
        for (auto* property : snapshot) {
            if (!isRunning(property) || property->animations_.empty()) continue;
            auto& animations = property->animations_;
            std::vector<double> progress;
            // `i` advances only past a live animation; an ended one is erased in place, so
            // `progress` stays aligned with the remaining animations.
            for (std::size_t i = 0; i < animations.size();) {
                if (const auto p = progressAt(*animations[i], now)) {
                    progress.push_back(*p);
                    ++i;
                    continue;
                }
                const auto group = animations[i]->group;
                animations.erase(animations.begin() + std::ptrdiff_t(i));
                property->animationEnded(i);
                if (memberEnded(group, true)) done.push_back(group);
            }
            // With nothing left the property shows its model value; otherwise it gets one progress
            // value per live animation.
            if (animations.empty()) {
                remove(property);
                property->presentModel();
            } else {
                property->present(progress);
            }
        }
        // Groups finish only after every property has shown this frame, and run at once rather
        // than deferred.
        for (const auto& group : done) complete(group, false);
    }

    // The animation's progress at `now`, or nothing once it is over.
    static std::optional<double> progressAt(const AnimationTiming& t, double now) {
        // Started on a clock that has since been replaced (tests switch clocks): over.
        if (now < t.start - 1e-9) return std::nullopt;
        const double elapsed = now - t.start;
        // During the delay the value stays at its start.
        if (elapsed < t.delay) return 0.0;
        const double local = elapsed - t.delay;
        const double cycle = t.duration * (t.autoreverse ? 2 : 1);
        const double total = cycle * t.cycles;
        // Zero duration ends at once; infinite cycles make `total` infinite, so such a timing
        // never ends here. Example: duration 0.3, autoreverse, 2 cycles gives cycle 0.6 and total
        // 1.2.
        if (cycle <= 0 || local >= total - 1e-9) return std::nullopt;
        const double phase = std::fmod(local, cycle);
        double u = phase / t.duration;
        // Second half of an autoreverse cycle runs back: local 0.45 in that example gives u 1.5,
        // mirrored to 0.5.
        if (u > 1) u = 2 - u;
        u = std::clamp(u, 0.0, 1.0);
        // Keyframe timings ignore spring settings and use the curve.
        if (t.springDamping && !t.keyframes) {
            return springProgress(*t.springDamping, t.springVelocity, t.duration, u * t.duration);
        }
        return applyCurve(t.curve, u);
    }

    std::unique_ptr<AnimationTiming> makeTiming(const AnimationParameters& p,
                                                std::shared_ptr<AnimationGroup> group) const {
        auto timing = std::make_unique<AnimationTiming>();
        timing->start = Scheduler::main().now();
        // Negative delays and durations are clamped to zero.
        timing->delay = std::max(0.0, p.delay);
        timing->duration = std::max(0.0, p.duration);
        timing->curve = curveOf(p.options);
        timing->springDamping = p.springDamping;
        timing->springVelocity = p.springVelocity;
        timing->autoreverse = p.options.testFlag(AnimationOption::autoreverse);
        // Without the repeat option the timing runs one cycle; with it, a repeat count of zero or
        // less means forever.
        if (p.options.testFlag(AnimationOption::repeat)) {
            timing->cycles =
                p.repeatCount > 0 ? p.repeatCount : std::numeric_limits<double>::infinity();
        }
        timing->allowInteraction = p.options.testFlag(AnimationOption::allowUserInteraction);
        timing->group = std::move(group);
        return timing;
    }
};

AnimatablePropertyBase::AnimatablePropertyBase() = default;

AnimatablePropertyBase::~AnimatablePropertyBase() {
    // The subclass is gone: nothing may be told or shown any more, only the groups.
    onChanged_ = nullptr;
    auto& engine = AnimationEngine::instance();
    engine.remove(this);
    // The engine already forgot the property; the groups are ended as unfinished and completed on
    // the next pass.
    for (const auto& timing : std::exchange(animations_, {})) {
        if (AnimationEngine::memberEnded(timing->group, false)) {
            AnimationEngine::complete(timing->group, true);
        }
    }
}

bool AnimatablePropertyBase::blocksInteraction() const {
    // True when any live animation leaves out allowUserInteraction.
    return std::any_of(animations_.begin(), animations_.end(),
                       [](const auto& timing) { return !timing->allowInteraction; });
}

void AnimatablePropertyBase::removeAnimation() {
    if (animations_.empty()) return;
    AnimationEngine::instance().endAll(this);
    // After ending the animations the property shows its model value.
    presentModel();
}

AnimatablePropertyBase::SetOutcome AnimatablePropertyBase::beginSetAnimation(bool valueChanged) {
    auto& engine = AnimationEngine::instance();
    const Transaction* transaction = engine.openTransaction();
    // Outside any block, or inside an off one, the new value replaces any running animation at
    // once.
    if (transaction == nullptr) {
        engine.endAll(this);
        return SetOutcome::jump;
    }
    // An unchanged value inside a block keeps what runs rather than cutting it short.
    if (!valueChanged) return isAnimating() ? SetOutcome::keep : SetOutcome::jump;
    // Keyframes do not add up: a plain animation replaces them, as it replaces everything when
    // asked to begin from the current state.
    const bool replaces =
        transaction->parameters.options.testFlag(AnimationOption::beginFromCurrentState);
    // Plain animations otherwise stack on top of the running ones; only the first timing is
    // checked, since a keyframe animation always starts on an emptied list.
    if (!animations_.empty() && (replaces || animations_.front()->keyframes)) engine.endAll(this);
    engine.start(this, engine.makeTiming(transaction->parameters, transaction->group));
    return SetOutcome::animate;
}

void AnimatablePropertyBase::beginKeyframeAnimation(double duration, AnimationOptions options,
                                                    double repeatCount,
                                                    std::function<void(bool)> completion) {
    auto& engine = AnimationEngine::instance();
    engine.endAll(this);
    // Keyframes have no block, so their group owns no owner and is marked done at once.
    auto group = makeGroup(std::move(completion), nullptr);
    group->blockDone = true;
    // Disabled or zero duration: the final value shows and the completion runs on the next pass
    // with finished true.
    if (!engine.enabled || duration <= 0) {
        presentModel();
        AnimationEngine::complete(group, true);
        return;
    }
    AnimationParameters parameters;
    parameters.duration = duration;
    parameters.options = options;
    parameters.repeatCount = repeatCount;
    auto timing = engine.makeTiming(parameters, group);
    timing->keyframes = true;
    engine.start(this, std::move(timing));
}

}  // namespace detail

using detail::AnimationEngine;

AnimationCurve curveOf(AnimationOptions options) {
    // Bits 16 to 19 of the options pick the curve; 0 and any value not listed give easeInOut.
    switch ((options.toInt() >> 16) & 0xF) {
        case 1:
            return AnimationCurve::easeIn;
        case 2:
            return AnimationCurve::easeOut;
        case 3:
            return AnimationCurve::linear;
        default:
            return AnimationCurve::easeInOut;
    }
}

namespace {

// y of the cubic Bezier (0,0) (x1,y1) (x2,y2) (1,1) at the point whose x is `x`.
double cubicBezier(double x1, double y1, double x2, double y2, double x) {
    const auto coord = [](double p1, double p2, double s) {
        const double r = 1 - s;
        return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
    };
    // Bisects the curve parameter until its x lies within 1e-12 of `x`, at most 60 steps; this
    // relies on x rising with the parameter.
    double lo = 0;
    double hi = 1;
    double s = x;
    for (int i = 0; i < 60; ++i) {
        const double value = coord(x1, x2, s);
        if (std::abs(value - x) < 1e-12) break;
        if (value < x) {
            lo = s;
        } else {
            hi = s;
        }
        s = (lo + hi) / 2;
    }
    return coord(y1, y2, s);
}

// Displacement from the rest position (starting at -1) of a unit-frequency spring.
double springDisplacement(double zeta, double v0, double t) {
    // Three regimes by damping ratio: under, critical and over. Each one starts at -1 with
    // velocity v0 and tends to 0.
    if (zeta < 1) {
        const double wd = std::sqrt(1 - zeta * zeta);
        const double b = (v0 - zeta) / wd;
        return std::exp(-zeta * t) * (-std::cos(wd * t) + b * std::sin(wd * t));
    }
    if (zeta == 1) {
        return (-1 + (v0 - 1) * t) * std::exp(-t);
    }
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -(zeta - root);
    const double r2 = -(zeta + root);
    // c1 and c2 are chosen so that the displacement is -1 and the velocity v0 at t 0.
    const double c1 = (v0 + r2) / (r1 - r2);
    const double c2 = -1 - c1;
    return c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

// Unit-frequency time after which the spring stays within 0.1 % of rest.
double springSettlingTime(double zeta) {
    // A one-entry cache: repeated calls with the same ratio reuse the last scan.
    static double cachedZeta = -1;
    static double cachedTime = 0;
    if (zeta == cachedZeta) return cachedTime;
    const double step = 0.01;
    // Scan bound grows as damping falls; a ratio of 0.5 scans up to about 75.
    const double limit = std::log(1000.0) / std::min(zeta, 1.0) * 4 + 20;
    double last = step;
    for (double t = 0; t <= limit; t += step) {
        // Keeps the last step still outside the tolerance, so a late overshoot also counts.
        if (std::abs(springDisplacement(zeta, 0, t)) > 1e-3) last = t + step;
    }
    cachedZeta = zeta;
    cachedTime = last;
    return last;
}

}  // namespace

double applyCurve(AnimationCurve curve, double t) {
    // Input is clamped; output is clamped too, since each curve ends at y 0 and 1.
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case AnimationCurve::linear:
            return t;
        case AnimationCurve::easeIn:
            return cubicBezier(0.42, 0, 1, 1, t);
        case AnimationCurve::easeOut:
            return cubicBezier(0, 0, 0.58, 1, t);
        case AnimationCurve::easeInOut:
            return cubicBezier(0.42, 0, 0.58, 1, t);
    }
    return t;
}

double springProgress(double dampingRatio, double initialVelocity, double duration, double t) {
    // Time at or past the duration returns exactly 1, so the spring lands on the target.
    if (duration <= 0 || t >= duration) return 1;
    if (t <= 0) return 0;
    // Ratios are floored at 0.01 so zero damping still settles.
    const double zeta = std::max(dampingRatio, 0.01);
    const double settle = springSettlingTime(zeta);
    // Time runs `settle / duration` times faster for the unit spring, so velocities scale down.
    const double scale = settle / duration;
    // Velocity is per unit of real progress time; dividing by the time scale converts it. Example:
    // duration 0.5 and settle 10 give scale 20, so t 0.25 maps to unit time 5.
    const double v0 = initialVelocity / scale;
    // Underdamped springs overshoot, so the result can exceed 1.
    return 1 + springDisplacement(zeta, v0, t * scale);
}

void animate(const AnimationParameters& parameters, const std::function<void()>& animations,
             std::function<void(bool finished)> completion) {
    auto& engine = AnimationEngine::instance();
    auto group = detail::makeGroup(std::move(completion), parameters.owner);
    // An off block still gets its transaction, so setters inside it jump instead of seeing an
    // outer block.
    const bool off = !engine.enabled || (parameters.duration <= 0 && parameters.delay <= 0);
    engine.stack.push_back({parameters, group, off});
    if (animations) animations();
    engine.stack.pop_back();
    group->blockDone = true;
    // When nothing started, the completion runs on the next pass; otherwise the last member to end
    // completes the group.
    if (group->pending == 0) AnimationEngine::complete(group, true);
}

void animate(double duration, double delay, AnimationOptions options,
             const std::function<void()>& animations, std::function<void(bool finished)> completion,
             const QObject* owner) {
    AnimationParameters parameters;
    parameters.duration = duration;
    parameters.delay = delay;
    parameters.options = options;
    parameters.owner = owner;
    animate(parameters, animations, std::move(completion));
}

void animate(double duration, const std::function<void()>& animations,
             std::function<void(bool finished)> completion, const QObject* owner) {
    animate(duration, 0, AnimationOption::none, animations, std::move(completion), owner);
}

void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                       AnimationOptions options, const std::function<void()>& animations,
                       std::function<void(bool finished)> completion, const QObject* owner) {
    AnimationParameters parameters;
    parameters.duration = duration;
    parameters.delay = delay;
    parameters.options = options;
    parameters.springDamping = dampingRatio;
    parameters.springVelocity = initialVelocity;
    parameters.owner = owner;
    animate(parameters, animations, std::move(completion));
}

void performWithoutAnimation(const std::function<void()>& animations) {
    auto& engine = AnimationEngine::instance();
    // A throwaway group and the off flag make setters jump even inside an outer animation block; a
    // nested animate still pushes its own transaction.
    engine.stack.push_back({AnimationParameters{}, std::make_shared<detail::AnimationGroup>(), true});
    if (animations) animations();
    engine.stack.pop_back();
}

void setAnimationsEnabled(bool enabled) { AnimationEngine::instance().enabled = enabled; }

bool areAnimationsEnabled() { return AnimationEngine::instance().enabled; }

bool isInsideAnimationBlock() { return AnimationEngine::instance().openTransaction() != nullptr; }

double interpolate(double from, double to, double progress) {
    return from + (to - from) * progress;
}

QColor interpolate(const QColor& from, const QColor& to, double progress) {
    // An invalid color counts as transparent black.
    const QColor a = from.isValid() ? from.toRgb() : QColor(0, 0, 0, 0);
    const QColor b = to.isValid() ? to.toRgb() : QColor(0, 0, 0, 0);
    const auto mix = [progress](float x, float y) {
        // Components are clamped because spring progress can pass 1.
        return std::clamp(static_cast<float>(x + (y - x) * progress), 0.0f, 1.0f);
    };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}

QPointF interpolate(const QPointF& from, const QPointF& to, double progress) {
    return from + (to - from) * progress;
}

QSizeF interpolate(const QSizeF& from, const QSizeF& to, double progress) {
    return from + (to - from) * progress;
}

QRectF interpolate(const QRectF& from, const QRectF& to, double progress) {
    // Origin and size blend separately, so the corners follow.
    return {interpolate(from.topLeft(), to.topLeft(), progress),
            interpolate(from.size(), to.size(), progress)};
}

Transform interpolate(const Transform& from, const Transform& to, double progress) {
    Transform t;
    t.scaleX = interpolate(from.scaleX, to.scaleX, progress);
    t.scaleY = interpolate(from.scaleY, to.scaleY, progress);
    // Rotation blends linearly with no wrap-around.
    t.rotation = interpolate(from.rotation, to.rotation, progress);
    t.translationX = interpolate(from.translationX, to.translationX, progress);
    t.translationY = interpolate(from.translationY, to.translationY, progress);
    return t;
}

}  // namespace tarsio::platform
