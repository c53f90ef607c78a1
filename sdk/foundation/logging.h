#pragma once

// The library's log lines, one category per part of it (the chat and the vouchers have their
// own, "tarsio.chat" and "tarsio.vouchers"). Only warnings and errors are on by default: a host's
// log hears nothing else unless it asks, e.g. QT_LOGGING_RULES="tarsio.*=true" (every level;
// "tarsio.*.debug=true" turns on the debug lines only). "tarsio.show" also carries, at info
// level, the failed start-up steps that an entry object created with verbose set writes, and as
// a warning those only the app's developer can mend.

#include <QLoggingCategory>

namespace tarsio {
Q_DECLARE_LOGGING_CATEGORY(lcShow)     // "tarsio.show": the entry object and its screens
Q_DECLARE_LOGGING_CATEGORY(lcQuiz)     // "tarsio.quiz": answer reports, quiz sounds
Q_DECLARE_LOGGING_CATEGORY(lcBackend)  // "tarsio.backend": the REST requests' answers
}  // namespace tarsio
