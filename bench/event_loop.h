#pragma once

// For the benchmarks that drive the library's screens: a setup step that cannot go on ends the
// program with its reason, and waiting for a state runs the event loop meanwhile.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tarsio::bench {

// Ends the program, naming it and what went wrong; a benchmark with a broken setup measures nothing.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::exit(1);
}

// Runs the event loop until the condition holds; gives up (and ends the program) after `seconds`.
inline void spinUntil(const std::function<bool()>& condition, const char* what, int seconds = 30) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > seconds * 1000) fail(what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace tarsio::bench
