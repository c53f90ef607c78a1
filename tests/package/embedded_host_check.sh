#!/usr/bin/env bash
# A host app that keeps the phone window as a page of a QStackedWidget in its QMainWindow, made
# from the installed package alone: installs the build BUILD into a folder of its own, builds
# tests/package/embedded-host against it and runs it on a virtual X display (Xvfb) of 1024 x 768,
# smaller than the phone, where it gives every click through the window system (xdotool): the
# window fits the screen and its bottom controls take clicks, the share sheet opens, the floating
# video leaves no pixel behind when the show ends under it, and hiding the main window with the
# video floating ends the show while the app lives on (see its main.cpp); the package ships the
# files a host copies into its own bundle. Bounded at SECONDS
# (default 240; it takes about 40).
#
#     tests/package/embedded_host_check.sh BUILD SOURCE [SECONDS]
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
seconds="${3:-240}"
work="$build/embedded-host-check"
rm -rf "$work"
mkdir -p "$work"
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT

. "$source/tests/package/host_from_package.sh"
host_from_package "$source/tests/package/embedded-host"
# What a host copies into its own bundle comes with the package.
for file in correct.wav wrong.wav extra_live.wav ticktock.wav timesup.mp3 click.mp3 ic_heart_s.svg; do
    [ -s "$work/install/share/tarsio/host-files/$file" ] ||
        { echo "the package does not ship the host's file $file"; exit 1; }
done

# A display of our own: Xvfb picks a free number and writes it to fd 3.
exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done  # 30 s on a busy machine
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start (scripts/setup.sh installs it)"; exit 1; }
display=":$(head -n 1 "$work/display")"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

status=0
env -u QT_MEDIA_BACKEND DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    timeout "$seconds" "$work/build/TarsioEmbeddedHost" \
    --timeline "$source/tests/package/embedded_show.json" \
    --media "$work/install/share/tarsio-show-server/media" >"$work/host.log" 2>&1 || status=$?
grep -v -i -E 'hw context|hw accel|vaapi|vdpau' "$work/host.log" || true
[ "$status" -eq 0 ] || { echo "the host ended with status $status"; exit 1; }
grep -qx "embedded host: OK" "$work/host.log" || { echo "the host did not finish"; exit 1; }
