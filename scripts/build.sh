#!/usr/bin/env bash
# Configures and builds the project into build/ (or $TARSIO_BUILD_DIR), in the configuration
# $TARSIO_BUILD_TYPE (Debug by default); TARSIO_BUILD_TESTS=OFF leaves the test suites out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARSIO_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TARSIO_BUILD_TYPE:-Debug}" \
    -DTARSIO_BUILD_TESTS="${TARSIO_BUILD_TESTS:-ON}" >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
