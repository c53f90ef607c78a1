#include "walk_events.h"

#include <tarsio/platform/scheduler.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>

#include <algorithm>

namespace tarsio::demo {

void turnEventLoop(int milliseconds) {
    QElapsedTimer real;
    real.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    } while (real.elapsed() < milliseconds);
    // Outside an event loop Qt sends a deferred deletion posted there only when asked for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void advanceManualClock(double seconds, double step) {
    auto& scheduler = platform::Scheduler::main();
    for (double t = 0; t < seconds; t += step) {
        scheduler.advance(std::min(step, seconds - t));
        turnEventLoop(4);
        scheduler.flush();
    }
}

}  // namespace tarsio::demo
