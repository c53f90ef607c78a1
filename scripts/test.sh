#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test suite, then the parsers'
# short fuzz runs. Arguments go to ctest and select the suites it runs (./scripts/test.sh -R
# platform runs the platform suites alone); the fuzz runs, built with clang in a folder of their
# own, are then left out, and `scripts/fuzz.sh --short [ARGS]` runs those.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${TARSIO_BUILD_DIR:-$root/build}"
# A build that produced no tests is a failure, not a pass.
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --no-tests=error \
    -j "$(nproc)" "$@"
# The parsers' fuzz targets: a fixed number of inputs each, mutated the same way every run, a few
# seconds.
if (($# == 0)); then
    "$root/scripts/fuzz.sh" --short
fi
