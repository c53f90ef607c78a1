#pragma once

// The platform layer's log lines go to "tarsio.platform" (the table view has its own,
// "tarsio.platform.table"). Only warnings and errors are on by default; a host or a developer
// turns the rest on with QT_LOGGING_RULES="tarsio.platform.debug=true".

#include <QLoggingCategory>

namespace tarsio::platform {
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
}  // namespace tarsio::platform
