// Cost of scheduling and running delayed work on the manual clock: the path every timer,
// countdown and animation frame of the library takes.
#include <benchmark/benchmark.h>

#include <tarsio/platform/scheduler.h>

#include <QCoreApplication>

using tarsio::platform::ManualClock;
using tarsio::platform::Scheduler;

static void ScheduleAndRun(benchmark::State& state) {
    ManualClock clock;
    const auto count = state.range(0);
    for (auto _ : state) {
        int ran = 0;
        for (int64_t i = 0; i < count; ++i) {
            Scheduler::main().after(0.001 * static_cast<double>(i % 100), [&ran] { ++ran; });
        }
        clock.advance(1.0);
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(ScheduleAndRun)->Arg(100)->Arg(10000);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
