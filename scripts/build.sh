#!/usr/bin/env bash
# Configures and builds the project into build/ (or $TARSIO_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARSIO_BUILD_DIR:-$root/build}"

# Qt's meta-object step can miss a header that appears between two builds of the same folder;
# when the set of sources has changed, its generated code is made anew.
stamp="$build/.source-list"
sources="$(cd "$root" && find platform core sdk tests tools examples bench -name '*.h' -o -name '*.cpp' 2>/dev/null | sort | sha1sum)"
if [ -d "$build" ] && [ "$(cat "$stamp" 2>/dev/null)" != "$sources" ]; then
    find "$build" -type d -name '*_autogen' -prune -exec rm -rf {} +
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TARSIO_BUILD_TYPE:-Debug}" >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
mkdir -p "$build" && printf '%s' "$sources" > "$stamp"
