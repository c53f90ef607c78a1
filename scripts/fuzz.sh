#!/usr/bin/env bash
# The parsers' fuzz targets (fuzz/): builds them with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or $TARSIO_FUZZ_BUILD_DIR), then
#
#   scripts/fuzz.sh                   runs each target in turn for 10 million inputs
#   scripts/fuzz.sh RUNS [TARGET...]  that many inputs, of the named targets only
#   scripts/fuzz.sh --short [ARGS]    the short runs of the test command and CI, under ctest: a
#                                     fixed number of inputs mutated from the corpus, the random
#                                     generator started alike, the same every time
#                                     (fuzz/CMakeLists.txt)
#
# Targets: socket_packet, socket_session, socket_event_parsers, backend_models, strings_file,
# answer_log. TARSIO_FUZZ_MAX_SECONDS stops each target after that long even when its inputs are not
# all run. A long run starts its random generator anew (libFuzzer's log names the number), starts
# from the corpus in fuzz/corpus/<target>/ and the inputs earlier runs kept in
# build-fuzz/fuzz/corpus/<target>/, runs one job at low priority, and leaves any crashing input in
# build-fuzz/fuzz/artifacts/; replay one with
#   build-fuzz/fuzz/fuzz_<target> build-fuzz/fuzz/artifacts/<file>
# A crash fails the script. Its input belongs in the target's corpus and, as a case of a table, in the
# suite of the code it broke.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARSIO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${TARSIO_FUZZ_BUILD_JOBS:-$(nproc)}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARSIO_BUILD_FUZZERS=ON \
    -DCMAKE_CXX_COMPILER=clang++-19 >/dev/null
cmake --build "$build" -j "$jobs"

symbolizer=/usr/lib/llvm-19/bin/llvm-symbolizer
export ASAN_SYMBOLIZER_PATH="$symbolizer"
# A smaller quarantine of freed memory than the default keeps a run of millions of inputs well
# under the memory limit; freed memory is still poisoned for a good while.
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=128"
export UBSAN_OPTIONS="print_stacktrace=1"

if [ "${1:-}" = "--short" ]; then
    shift
    # Extra arguments select like those of the normal suites; one that matches no target is fine.
    exec ctest --test-dir "$build" --output-on-failure --no-tests=ignore -j "$jobs" "$@"
fi

runs="${1:-10000000}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(socket_packet socket_session socket_event_parsers backend_models strings_file answer_log)

failed=0
for target in "${targets[@]}"; do
    work="$build/fuzz/corpus/$target"
    mkdir -p "$work" "$build/fuzz/artifacts"
    log="$build/fuzz/$target.log"
    echo "== $target: $runs inputs (log: $log)"
    start=$(date +%s)
    if ! nice -n 19 "$build/fuzz/fuzz_$target" -runs="$runs" -max_total_time="${TARSIO_FUZZ_MAX_SECONDS:-0}" \
        -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -dict="$root/fuzz/dict/$target.dict" \
        -artifact_prefix="$build/fuzz/artifacts/$target-" "$work" "$root/fuzz/corpus/$target" \
        >"$log" 2>&1; then
        failed=1
        echo "   CRASH: see $log"
    fi
    seconds=$(($(date +%s) - start))
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "   ${executed:-?} inputs in ${seconds}s"
done
exit "$failed"
