#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${TARSIO_BUILD_DIR:-$root/build}"
# A build that produced no tests is a failure, not a pass.
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --no-tests=error \
    -j "$(nproc)" "$@"
# The parsers' fuzz targets, built with clang in a folder of their own: a fixed number of inputs
# each, mutated the same way every run, a few seconds.
"$root/scripts/fuzz.sh" --short "$@"
