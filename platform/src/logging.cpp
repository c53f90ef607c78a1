/*
 * Defines lcPlatform, whose messages below warning level are off by default.
 */
#include "logging.h"

namespace tarsio::platform {
Q_LOGGING_CATEGORY(lcPlatform, "tarsio.platform", QtWarningMsg)
}  // namespace tarsio::platform
