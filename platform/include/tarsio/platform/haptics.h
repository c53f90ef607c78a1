#pragma once

// Public API: a host application includes this header.

#include <functional>

namespace tarsio::platform {

// Vibration and haptic feedback. Desktops have none, so by default nothing happens; a host on a
// device (or a test) installs a handler that plays the feedback.
class Haptics {
public:
    enum class Feedback {
        vibrate,  // the system's alert vibration
        impactLight,
        impactMedium,
        impactHeavy,
        selection,
        success,
        warning,
        error,
    };
    using Handler = std::function<void(Feedback)>;

    static void play(Feedback feedback);
    static void vibrate() { play(Feedback::vibrate); }
    // Replaces the handler; an empty one restores the default (nothing).
    static void setHandler(Handler handler);
};

}  // namespace tarsio::platform
