#pragma once

#include <tarsio/platform/animation.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tarsio::platform {
class Preferences;
class View;
}  // namespace tarsio::platform

namespace tarsio {

// The library's timing constants, in seconds.
enum class Duration { highlight, presentingQuestion, decisionChoices, animation };
constexpr double value(Duration duration) {
    switch (duration) {
        case Duration::highlight:
            return 1;
        case Duration::presentingQuestion:
            return 2;
        case Duration::decisionChoices:
            return 3;
        case Duration::animation:
            return 0.3;
    }
    return 0;
}

// Whether the user plays the quiz or watches it.
enum class UserMode { player, spectator };

// Names of application-wide notifications.
enum class NotificationName {
    duplicatedLogInNotification,
    sessionExpiredNotification,
    didRegisterNotificationSettings,
    applicationWillTerminate,
};
QString rawValue(NotificationName name);
std::optional<NotificationName> notificationNameFromRawValue(const QString& text);

// Links into messenger applications.
namespace links {
// The invitation link; a setting of the library (Info.json "TarsioInvitationURL") with this
// default.
QString facebookInvitationUrl();
inline const QString lineUrlScheme = QStringLiteral("line://");
inline const QString lineUrlSchemeMessageTextPath = QStringLiteral("msg/text/");
inline const QString lineUrlSchemeMessageImagePath = QStringLiteral("msg/image/");
inline const QString facebookMessagerUrlScheme = QStringLiteral("fb-messenger://");
inline const QString facebookMessageShareLinkPath = QStringLiteral("share/?link=");
}  // namespace links

// The library's animation switch and its animation functions. The switch is persisted under
// "Animator.areAnimationsEnabledEncodedKey" and mirrored onto the platform's process-wide switch
// for view animations (so turning it off also stills the host's own views).
class Animator {
public:
    using Block = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    // The one animator, over the standard preferences; made on first use, when it also sets the
    // platform switch to the stored value (on, and stored, on the first run). No other animator
    // can be made.
    static Animator& shared();

    // Test seam: forgets the one animator, so that the next `shared()` makes it again from the
    // standard preferences, as a new process would. Nothing may keep a reference to the old one.
    static void resetShared();

    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    bool areAnimationsEnabled() const { return areAnimationsEnabled_; }
    // Sets, mirrors and persists the switch.
    void setEnableAnimations(bool enable);
    // Reloads the switch from the preferences; a missing or non-Boolean value turns it on and
    // stores that.
    void restoreAreAnimationsEnabledValue();
    bool isLowPerformaceDevice() const { return false; }

    // Runs `to` at once; then animates `view`'s pending layout over `duration` when `isEnabled`
    // and the switch are on, else lays it out at once and calls `completion(true)` before
    // returning.
    void layout(bool isEnabled, double duration, const Block& to, platform::View* view,
                Completion completion = {});
    void layout(const Block& to, platform::View* view, Completion completion = {}) {
        layout(true, value(Duration::animation), to, view, std::move(completion));
    }

    // Animated (when `isEnabled` and the switch of `Animator::shared()` are on): runs `from` at
    // once, then animates `to` after `delay` over `duration` (a spring when both damping and
    // velocity are given), and hands the platform's finished flag to `completion`.
    // Not animated: `from` never runs; with no positive delay `to` and `completion(true)` run
    // before returning, else they run together on the main queue after the delay (whole
    // milliseconds).
    void animate(bool isEnabled, double duration, double delay,
                 std::optional<double> usingSpringWithDamping,
                 std::optional<double> initialSpringVelocity, platform::AnimationOptions options,
                 const Block& from, const Block& to, Completion completion = {},
                 const QObject* owner = nullptr);

    // Every argument before `to` takes its default: enabled, Duration::animation, no delay, no
    // spring, no options, no `from`.
    struct Parameters {
        bool isEnabled = true;
        double duration = value(Duration::animation);
        double delay = 0;
        std::optional<double> usingSpringWithDamping = std::nullopt;
        std::optional<double> initialSpringVelocity = std::nullopt;
        platform::AnimationOptions options = platform::AnimationOption::none;
        // Once this object is destroyed the completion is dropped, animated or not, and so is a
        // delayed `to` with animations off.
        const QObject* owner = nullptr;
    };
    void animate(const Parameters& parameters, const Block& from, const Block& to,
                 Completion completion = {});
    void animate(const Block& to, Completion completion = {}) {
        animate(Parameters{}, {}, to, std::move(completion));
    }

    static QString areAnimationsEnabledEncodedKey();

private:
    Animator();
    // The standard preferences, looked up on every use (a test may replace them).
    static platform::Preferences& store();
    void assign(bool enabled);
    void storeAreAnimationsEnabledEncoded();
    std::optional<bool> getRestoredAreAnimationsEnabledValue() const;
    void initialAreAnimationsEnabled();

    bool areAnimationsEnabled_ = true;
};

}  // namespace tarsio
