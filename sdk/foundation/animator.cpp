/*
 * Holds the app-wide switch for animations, kept in the standard preferences and mirrored to the
 * platform, and runs layout changes and animations that fall back to immediate or merely delayed
 * changes when the switch or the caller turns animation off. The shared instance is built lazily
 * and reads the stored switch, storing true when none is saved. The file also maps notification
 * names to their raw strings and back.
 */
#include <tarsio/foundation/animator.h>

#include <tarsio/foundation/configuration.h>
#include <tarsio/foundation/extensions.h>

#include <tarsio/platform/preferences.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace tarsio {

// Gives the string for each of the four names; the empty return after the switch is reached only
// by a value outside those cases.
QString rawValue(NotificationName name) {
    switch (name) {
        case NotificationName::duplicatedLogInNotification:
            return QStringLiteral("DuplicatedLogIn");
        case NotificationName::sessionExpiredNotification:
            return QStringLiteral("SessionExpired");
        case NotificationName::didRegisterNotificationSettings:
            return QStringLiteral("ApplicationDidRegisterNotificationSettings");
        case NotificationName::applicationWillTerminate:
            return QStringLiteral("applicationWillTerminate");
    }
    return {};
}

std::optional<NotificationName> notificationNameFromRawValue(const QString& text) {
    // The inverse of rawValue, by trying each name; text matching none, including one differing
    // only in case, gives nullopt.
    for (const auto name : {NotificationName::duplicatedLogInNotification,
                            NotificationName::sessionExpiredNotification,
                            NotificationName::didRegisterNotificationSettings,
                            NotificationName::applicationWillTerminate}) {
        if (rawValue(name) == text) return name;
    }
    return std::nullopt;
}

QString links::facebookInvitationUrl() {
    return Configuration::value<QString>(QStringLiteral("TarsioInvitationURL"))
        .value_or(QStringLiteral("https://tarsio.live/invite"));
}

Animator& animator() {
    return Animator::shared();
}

QString Animator::areAnimationsEnabledEncodedKey() {
    return QStringLiteral("Animator.areAnimationsEnabledEncodedKey");
}

namespace {
std::unique_ptr<Animator>& sharedSlot() {
    static std::unique_ptr<Animator> slot;
    return slot;
}
}  // namespace

Animator& Animator::shared() {
    auto& slot = sharedSlot();
    // Null until the first call and again after resetShared(), when the next call builds a fresh
    // Animator that rereads the preference.
    if (!slot) slot.reset(new Animator());
    return *slot;
}

void Animator::resetShared() {
    sharedSlot().reset();
}

Animator::Animator() {
    restoreAreAnimationsEnabledValue();
}

platform::Preferences& Animator::store() {
    return platform::Preferences::standard();
}

void Animator::assign(bool enabled) {
    // The field and the platform's global setting change together; nothing is stored here.
    areAnimationsEnabled_ = enabled;
    platform::setAnimationsEnabled(enabled);
}

void Animator::setEnableAnimations(bool enable) {
    assign(enable);
    storeAreAnimationsEnabledEncoded();
}

void Animator::storeAreAnimationsEnabledEncoded() {
    store().set(areAnimationsEnabledEncodedKey(), areAnimationsEnabled_);
}

std::optional<bool> Animator::getRestoredAreAnimationsEnabledValue() const {
    return store().boolValue(areAnimationsEnabledEncodedKey());
}

void Animator::initialAreAnimationsEnabled() {
    // Only reached with nothing saved: stores true, so later starts take the restored path.
    setEnableAnimations(true);
}

void Animator::restoreAreAnimationsEnabledValue() {
    if (const auto stored = getRestoredAreAnimationsEnabledValue()) {
        assign(*stored);
    } else {
        initialAreAnimationsEnabled();
    }
}

void Animator::layout(bool isEnabled, double duration, const Block& to, platform::View* view,
                      Completion completion) {
    // The target state is set before the check, so the view ends up there whether animated or not.
    if (to) to();
    if (isEnabled && areAnimationsEnabled_) {
        // Held weakly: a view deleted during the animation is not laid out.
        QPointer<platform::View> target(view);
        platform::animate(
            duration, 0, platform::AnimationOption::none,
            [target] {
                if (target) target->layoutIfNeeded();
            },
            std::move(completion));
        return;
    }
    // Not animated: laid out at once and the completion told true during the call.
    if (view) view->layoutIfNeeded();
    if (completion) completion(true);
}

void Animator::animate(bool isEnabled, double duration, double delay,
                       std::optional<double> usingSpringWithDamping,
                       std::optional<double> initialSpringVelocity,
                       platform::AnimationOptions options, const Block& from, const Block& to,
                       Completion completion, const QObject* owner) {
    // The shared instance's switch decides, together with the caller's isEnabled.
    const bool animated = isEnabled && Animator::shared().areAnimationsEnabled();
    if (!animated) {
        // Without animation `from` never runs: only the end state is applied.
        if (delay <= 0) {
            if (to) to();
            if (completion) completion(true);
            return;
        }
        // Whole milliseconds, as the main queue counts them; a sub-millisecond delay still waits
        // for the next pass instead of running during the call.
        const auto milliseconds = static_cast<std::int64_t>(std::trunc(delay * 1000.0));
        platform::Scheduler::main().after(
            static_cast<double>(milliseconds) / 1000.0,
            [to, completion] {
                if (to) to();
                if (completion) completion(true);
            },
            owner);
        return;
    }
    if (from) from();
    // A spring needs both damping and velocity; with either missing the plain curve is used.
    if (usingSpringWithDamping && initialSpringVelocity) {
        platform::animateWithSpring(duration, delay, *usingSpringWithDamping,
                                    *initialSpringVelocity, options, to, std::move(completion),
                                    owner);
    } else {
        platform::animate(duration, delay, options, to, std::move(completion), owner);
    }
}

void Animator::animate(const Parameters& p, const Block& from, const Block& to,
                       Completion completion) {
    animate(p.isEnabled, p.duration, p.delay, p.usingSpringWithDamping, p.initialSpringVelocity,
            p.options, from, to, std::move(completion), p.owner);
}

}  // namespace tarsio
