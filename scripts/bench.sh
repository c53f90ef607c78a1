#!/usr/bin/env bash
# Builds the Release configuration into build-release/ and runs every benchmark program, then
# prints each measure as a ratio to its reference measured in the same run (bench/report.js).
# Outputs go to out/bench/ (one JSON file per program, and table.md); a program run alone
# replaces its own file and the table is made again from all of them.
#
#   ./scripts/bench.sh                  every program
#   ./scripts/bench.sh socket           only bench_socket (names without the bench_ prefix)
#
# TARSIO_BENCH_REPETITIONS (3; at least 7 for bench_socket) repeats each benchmark, interleaved at
# random with the others of its program, and the table takes the median. TARSIO_JOBS caps the build's parallel jobs.
# TARSIO_BENCH_CPUS (a taskset list, e.g. 6,7) pins the programs, not the build, to those CPUs; on a
# shared machine, pick CPUs the others leave alone. The machine's load average is sampled every
# five seconds while each program runs (out/bench/NAME.load), and the table notes it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"
out="$root/out/bench"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARSIO_BUILD_TESTS=OFF >/dev/null
programs=()
if (($#)); then
    # Only what the named programs need.
    targets=()
    for name in "$@"; do
        programs+=("$build/bench/bench_$name")
        targets+=("bench_$name")
    done
    cmake --build "$build" -j "${TARSIO_JOBS:-$(nproc)}" --target "${targets[@]}"
else
    cmake --build "$build" -j "${TARSIO_JOBS:-$(nproc)}"
    for program in "$build"/bench/bench_*; do
        [ -f "$program" ] && [ -x "$program" ] && programs+=("$program")
    done
fi

mkdir -p "$out"
# Every program's outputs of the last full run stay, so that one program run again joins the table.
((${#programs[@]})) || { echo "no benchmark programs in $build/bench" >&2; exit 1; }
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
pin=()
if [ -n "${TARSIO_BENCH_CPUS:-}" ]; then pin=(taskset -c "$TARSIO_BENCH_CPUS"); fi
sampler=""
trap '[ -z "$sampler" ] || kill "$sampler" 2>/dev/null || true' EXIT
for program in "${programs[@]}"; do
    [ -f "$program" ] && [ -x "$program" ] || { echo "no such benchmark: $program" >&2; exit 1; }
    name="$(basename "$program")"
    echo "== $name"
    rm -f "$out/$name.json"
    repetitions="${TARSIO_BENCH_REPETITIONS:-3}"
    # Both socket clients' figures swing with the machine's scheduling: at least seven runs each.
    if [ "$name" = bench_socket ] && ((repetitions < 7)); then repetitions=7; fi
    load="$out/$name.load"
    echo "cpus ${TARSIO_BENCH_CPUS:-$(taskset -pc $$ | sed 's/.*: //')}" >"$load"
    (while :; do echo "load $(cut -d' ' -f1 /proc/loadavg)"; sleep 5; done) >>"$load" &
    sampler=$!
    "${pin[@]}" "$program" --benchmark_repetitions="$repetitions" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$out/$name.json" --benchmark_out_format=json
    kill "$sampler" 2>/dev/null || true
    sampler=""
done

echo
node "$root/bench/report.js" "$out"/*.json | tee "$out/table.md"
