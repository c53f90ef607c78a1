#!/usr/bin/env bash
# The demo command: installs what is missing, builds, and runs the demo host app against the
# embedded show server. Without a display, it renders the screens to PNG files under out/demo.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --target TarsioDemoHost
build="${TARSIO_BUILD_DIR:-$root/build}"
cd "$root"
# Qt wants a private runtime folder; a fresh machine or a bare shell may have none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d)"
    export XDG_RUNTIME_DIR
fi
exec "$build/examples/host/TarsioDemoHost" "$@"
