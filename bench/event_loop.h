#pragma once

// For the benchmarks that drive the library's screens: a setup step that cannot go on ends the
// program with its reason, and waiting for a state runs the event loop meanwhile.
//
// Every wait sleeps in the event loop until something happens. processEvents() with a time limit
// returns at once when nothing is pending (it ignores WaitForMoreEvents), so a loop around it
// keeps the main thread busy, competing with what it measures; these waits block instead.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tarsio::bench {

// Ends the program, naming it and what went wrong; a benchmark with a broken setup measures
// nothing.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::exit(1);
}

// Runs the event loop, sleeping between events, until the condition holds; gives up (and ends the
// program) after `seconds`. The condition is looked at after each batch of events: what it reads
// changes only through events (network, timers, paints).
inline void waitUntil(const std::function<bool()>& condition, const char* what, int seconds = 30) {
    QElapsedTimer timer;
    timer.start();
    QTimer limit;  // wakes the wait at the limit, when nothing else comes
    limit.setSingleShot(true);
    limit.start(seconds * 1000);
    while (!condition()) {
        if (timer.elapsed() > seconds * 1000) fail(what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Runs the event loop for `milliseconds` of real time, sleeping between events.
inline void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace tarsio::bench
