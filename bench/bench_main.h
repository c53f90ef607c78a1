#pragma once
// The main() of a benchmark program: its benchmarks run under a Qt application of the kind given
// (QApplication where widgets are made, QCoreApplication otherwise).
#include <benchmark/benchmark.h>

#define TARSIO_BENCHMARK_MAIN(Application)   \
    int main(int argc, char** argv) {        \
        Application app(argc, argv);         \
        benchmark::Initialize(&argc, argv);  \
        benchmark::RunSpecifiedBenchmarks(); \
        benchmark::Shutdown();               \
        return 0;                            \
    }
