#!/usr/bin/env bash
# A host app made from the installed package alone: installs the build BUILD into a folder of its
# own, builds examples/minimal-host against it, and runs it headless, with nothing set for Qt
# Multimedia, against the show server the package installed (its stream from the package too)
# playing walk_show.json (live 3 s after the socket registered, its quiz question at 24 s, once
# the walk's catalog steps are done), giving its self-check (--check) SECONDS (default 120; the walk takes about 50). Every step of the walk must be done
# (the video's frames arriving among them), every delegate heard, and Qt must not warn of a QObject
# used after the application object has gone.
#
#     tests/package/minimal_host_check.sh BUILD SOURCE [SECONDS]
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
seconds="${3:-120}"
work="$build/minimal-host-check"
rm -rf "$work"
mkdir -p "$work"

. "$source/tests/package/host_from_package.sh"
host_from_package "$source/examples/minimal-host"

# The show server the package installed, serving the demo show's stream from its own share/.
server_program="$work/install/bin/tarsio-show-server"
[ -x "$server_program" ] || { echo "the package does not install tarsio-show-server"; exit 1; }
"$server_program" --port 0 --verbose --timeline "$source/tests/package/walk_show.json" \
    >"$work/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 300); do  # 30 s: a busy machine starts a process slowly
    grep -q "^Show server on" "$work/server.log" && break
    sleep 0.1
done
api="$(sed -n 's/^Show server on \([^ ]*\) .*/\1/p' "$work/server.log")"
[ -n "$api" ] || { cat "$work/server.log"; echo "the show server did not start"; exit 1; }

status=0
env -u QT_MEDIA_BACKEND QT_QPA_PLATFORM=offscreen \
    "$work/build/TarsioMinimalHost" --api "$api" --check "$seconds" >"$work/host.log" 2>&1 ||
    status=$?
cat "$work/host.log"
failed=0
[ "$status" -eq 0 ] || { echo "the host ended with status $status"; failed=1; }
for heard in "shop: presented" "shop: voucher code copied" "shop: quiz \".*\": \".*\", \(right\|wrong\)" \
    "shop: product page asked" "shop: picture-in-picture tapped" "shop: add to bag" \
    "shop: picture-in-picture closed"; do
    grep -qx "$heard" "$work/host.log" || { echo "not heard: $heard"; failed=1; }
done
grep -q "GET /media/demo.mp4" "$work/server.log" || { echo "the video was not fetched"; failed=1; }
# Nothing of the library may be left to run after the application object has gone.
if grep -q "^QObject::" "$work/host.log"; then echo "Qt warned of a QObject at exit"; failed=1; fi
[ "$failed" -eq 0 ] && echo "minimal host: OK"
exit "$failed"
