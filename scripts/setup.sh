#!/usr/bin/env bash
# Installs everything the project needs on Debian 12. Safe to run again: it installs only what
# is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    cmake ninja-build g++ pkg-config
    lld                                     # links the test suites, with their debug data, in seconds
    qt6-base-dev qt6-websockets-dev qt6-multimedia-dev qt6-svg-dev libqt6svg6
    libgtest-dev libgmock-dev libbenchmark-dev
    libicu-dev                              # calendars and date patterns of the library
    libsimdjson-dev                         # the socket client's parser of event frames
    ffmpeg                                  # makes the small media files the video tests play
    libavutil-dev                           # a test host's own FFmpeg log, beside the library's video
    fonts-dejavu-core fonts-thai-tlwg       # text for offscreen rendering, Latin and Thai
    fonts-wqy-microhei fonts-sil-padauk     # the Chinese and Burmese string tables
    fonts-inter                             # stands in for the library's "Circular" faces
    openssl                                 # makes the certificate of the wss interop tests
    clang-19 libfuzzer-19-dev libclang-rt-19-dev  # the fuzz targets (fuzz/), their sanitizers
    llvm-19                                 # llvm-symbolizer: readable fuzz crash reports
    clang-format-19                         # the style check of CI (scripts/format-check.sh)
    linux-perf heaptrack                    # profiles of the benchmarks (docs/performance.md)
    xvfb xdotool x11-utils                  # the demo on a virtual display (desktop-check.sh), the display and quit tests
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    # Through env: sudo would drop a plain variable assignment, and a package could then ask.
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
fi

# npm packages, each folder pinned by its committed lock file: the interop tests' socket peer and
# the socket benchmarks' stock client.
for folder in "$root/tests/interop" "$root/bench/node"; do
    [ -f "$folder/package-lock.json" ] || continue
    stamp="$folder/node_modules/.lock-stamp"
    if [ ! -f "$stamp" ] || ! cmp -s "$folder/package-lock.json" "$stamp"; then
        (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
        cp "$folder/package-lock.json" "$stamp"
    fi
done
