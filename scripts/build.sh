#!/usr/bin/env bash
# Configures and builds the project into build/ (or $TARSIO_BUILD_DIR), in the configuration
# $TARSIO_BUILD_TYPE (Debug by default); TARSIO_BUILD_TESTS=OFF leaves the test suites out.
# TARSIO_UNITY_BUILD=ON compiles the library's files in batches, for a build made once from scratch
# (CI's Release build); an edited file then recompiles its whole batch. TARSIO_BUILD_BENCHMARKS=OFF
# leaves the benchmarks out (CI compiles them in its Release build only).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARSIO_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TARSIO_BUILD_TYPE:-Debug}" \
    -DTARSIO_BUILD_TESTS="${TARSIO_BUILD_TESTS:-ON}" \
    -DTARSIO_BUILD_BENCHMARKS="${TARSIO_BUILD_BENCHMARKS:-ON}" \
    -DCMAKE_UNITY_BUILD="${TARSIO_UNITY_BUILD:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
