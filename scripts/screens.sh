#!/usr/bin/env bash
# Renders the demo's stages and every gallery page offscreen, at 3 device pixels a point, on the
# three phone widths the library is made for (320, 390 and 430 points), into
# out/screens/<width>/demo and out/screens/<width>/gallery (or under the folder given as $1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/out/screens}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --target TarsioDemoHost TarsioGallery
build="${TARSIO_BUILD_DIR:-$root/build}"
cd "$root"
# Qt wants a private runtime folder; a fresh machine or a bare shell may have none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d)"
    export XDG_RUNTIME_DIR
fi
export QT_QPA_PLATFORM=offscreen
for width in 320 390 430; do
    rm -rf "$out/$width"
    "$build/examples/host/TarsioDemoHost" --width "$width" --scale 3 --output "$out/$width/demo" \
        >/dev/null
    "$build/examples/gallery/TarsioGallery" --width "$width" --scale 3 \
        --output "$out/$width/gallery" >/dev/null
    echo "$out/$width: $(ls "$out/$width/demo" | wc -l) demo stages, $(ls "$out/$width/gallery" | wc -l) gallery pictures"
done
