/*
 * Defines the declared categories: show logs from info up, and quiz and backend from warning up.
 */
#include "foundation/logging.h"

namespace tarsio {
Q_LOGGING_CATEGORY(lcShow, "tarsio.show", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQuiz, "tarsio.quiz", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBackend, "tarsio.backend", QtWarningMsg)
}  // namespace tarsio
