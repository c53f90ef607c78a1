// How busy the main thread is while the live screen's chat takes 200 lines a second, on the real
// clock: the screen is live in a shown phone window (as in bench_idle), its chat list is given a
// line every 5 ms, as the socket's chat events give them, and the main thread's CPU time is taken
// over the wall time.
//   ChatBusy/receiving  busy_share: main-thread CPU time over wall time, 30 s of lines;
//                       lines: lines added.
//   ChatBusy/idle       busy_share: the same screen with no line coming, over 10 s.
#include "bench_main.h"
#include "live_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <memory>

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void run(benchmark::State& state, int linesPerSecond, int seconds) {
    auto list = std::make_shared<tarsio::ChatDataSource>();
    const LiveScreen live(list);

    double share = 0;
    int added = 0;
    for (auto _ : state) {
        QTimer lines;
        lines.setTimerType(Qt::PreciseTimer);
        QObject::connect(&lines, &QTimer::timeout, [&] {
            list->append(std::make_shared<tarsio::ChatMessage>(
                QStringLiteral("Viewer %1").arg(added % 900),
                QStringLiteral("Is the café size true to fit? Line %1").arg(added)));
            ++added;
        });
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        const double cpuStart = threadCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        if (linesPerSecond > 0) lines.start(1000 / linesPerSecond);
        loop.exec();
        lines.stop();
        const double wall = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        share = (threadCpuSeconds() - cpuStart) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["busy_share"] = share;
    state.counters["lines"] = added;
}

void ChatBusy_receiving(benchmark::State& state) {
    run(state, 200, 30);
}
void ChatBusy_idle(benchmark::State& state) {
    run(state, 0, 10);
}

}  // namespace

// Run once whatever the repetitions asked: 30 s of lines is itself a long sample.
BENCHMARK(ChatBusy_receiving)
    ->Name("ChatBusy/receiving")
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime();
BENCHMARK(ChatBusy_idle)->Name("ChatBusy/idle")->Iterations(1)->Repetitions(1)->UseManualTime();

TARSIO_BENCHMARK_MAIN(QApplication)
