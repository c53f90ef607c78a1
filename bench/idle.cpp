// What the live show screen costs when nothing moves: the screen is live (started, viewers
// shown) in a shown phone window, no heart is in flight (a rising like count would send some) and
// no video plays, and the main thread is left alone for a few seconds on the real clock.
//   IdleWakeUps/live  wakeups_per_second: timer events delivered on the main thread (each one a
//                     wake-up of the thread at most); paints_per_second: windows repainted.
#include "live_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int kIdleMs = 5000;

// Counts the timer events and paints of the main thread, except those of the timer that ends
// the measurement.
class EventCounter : public QObject {
public:
    explicit EventCounter(const QObject* ignored) : ignored_(ignored) {}
    int timers = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && watched != ignored_) ++timers;
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            ++paints;
        }
        return false;
    }

private:
    const QObject* ignored_;
};

void IdleWakeUps_live(benchmark::State& state) {
    const LiveScreen live;

    double wakeUps = 0;
    double paints = 0;
    for (auto _ : state) {
        QTimer end;
        end.setSingleShot(true);
        QEventLoop loop;
        QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
        EventCounter counter(&end);
        qApp->installEventFilter(&counter);
        QElapsedTimer elapsed;
        elapsed.start();
        end.start(kIdleMs);
        loop.exec();
        const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        qApp->removeEventFilter(&counter);
        state.SetIterationTime(seconds);
        wakeUps = counter.timers / seconds;
        paints = counter.paints / seconds;
    }
    state.counters["wakeups_per_second"] = wakeUps;
    state.counters["paints_per_second"] = paints;
}

}  // namespace

BENCHMARK(IdleWakeUps_live)->Name("IdleWakeUps/live")->Iterations(1)->UseManualTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
