#pragma once

// Public API: a host application includes this header.

#include <QString>
#include <QUrl>

namespace tarsio::core {

// Where the core library reaches its backend: the REST base address and the socket base. The
// defaults are the library bundle's information keys "TarsioAPIBaseURL" and
// "TarsioSocketBaseURL"; the host may set other addresses before it creates the library (a local
// show server, a staging backend). A TarsioCore reads the environment when it is created.
struct CoreEnvironment {
    QUrl apiBaseURL;
    QUrl socketBaseURL;

    static constexpr const char* apiBaseURLKey = "TarsioAPIBaseURL";
    static constexpr const char* socketBaseURLKey = "TarsioSocketBaseURL";

    // The addresses given by the library bundle's Info.json (empty ones when a key is missing).
    static CoreEnvironment fromBundle();

    // The environment in use: what the host set, else fromBundle().
    static CoreEnvironment current();
    static void setCurrent(const CoreEnvironment& environment);
    // Back to the bundle's defaults (tests).
    static void reset();

    bool operator==(const CoreEnvironment&) const = default;
};

}  // namespace tarsio::core
