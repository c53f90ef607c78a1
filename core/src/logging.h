#pragma once

// The core library's log lines go to "tarsio.core" (the socket and the analytics have their own,
// "tarsio.core.socket" and "tarsio.core.analytics"). Warnings and errors are on by default. The
// info lines are the ones a verbose TarsioCore writes (each request and its outcome, never a
// header, body, secret or token): they are written only when verbose is set, and a host can still
// turn them off with QT_LOGGING_RULES="tarsio.core.info=false".

#include <QLoggingCategory>

namespace tarsio::core {
Q_DECLARE_LOGGING_CATEGORY(lcCore)
}  // namespace tarsio::core
