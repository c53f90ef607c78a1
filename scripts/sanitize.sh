#!/usr/bin/env bash
# Builds every suite with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer into
# build-asan/ (or $TARSIO_ASAN_BUILD_DIR) and runs them; CI runs it whole. Any report fails its
# suite. Extra arguments go to ctest. TARSIO_SANITIZE_JOBS sets the parallel jobs of the build and
# the run (all processors by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARSIO_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${TARSIO_SANITIZE_JOBS:-$(nproc)}"
"$root/scripts/setup.sh"

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# The library's files compile in batches (a unity build); the suites' files one by one.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARSIO_BUILD_BENCHMARKS=OFF \
    -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "$jobs"

# Full stacks on allocation (the system libraries keep no frame pointers), so that a leak is
# traced to its caller and the suppressions match by function.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
# No OpenGL on an X display. There Qt converts video frames on the GPU, which here is Mesa's
# software driver: it compiles its shaders with LLVM's JIT and registers their unwind tables with
# libgcc, whose unwinder then allocates while it holds its lock; the full stacks above take that
# lock again on each allocation, and the app deadlocks. Frames are converted on the processor
# instead, as offscreen.
export QT_XCB_GL_INTEGRATION=none
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --no-tests=error \
    -j "$jobs" "$@"
