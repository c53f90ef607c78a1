#pragma once

#include <QString>

namespace tarsio::platform {

// Notices of the application's state, posted on NotificationCenter::defaultCenter() when the
// windowing system reports that the app became active (came to the front) or is about to stop
// being active. The default centre starts posting them when it is first used.
struct ApplicationNotifications {
    static QString didBecomeActive() { return QStringLiteral("ApplicationDidBecomeActiveNotification"); }
    static QString willResignActive() { return QStringLiteral("ApplicationWillResignActiveNotification"); }
};

}  // namespace tarsio::platform
