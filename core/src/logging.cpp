/*
 * Defines lcCore as "tarsio.core"; with QtInfoMsg, debug messages are off and info and above are
 * on by default.
 */
#include "src/logging.h"

namespace tarsio::core {
Q_LOGGING_CATEGORY(lcCore, "tarsio.core", QtInfoMsg)
}  // namespace tarsio::core
