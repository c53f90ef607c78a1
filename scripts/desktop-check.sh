#!/usr/bin/env bash
# The demo on a virtual X display (Xvfb), driven as a person drives it: real mouse clicks and key
# presses through the window system (xdotool). Watch live, Escape closes the show, Watch live again;
# the chat opened, a line typed into its field and sent, Escape closes it; a quiz question left up
# by Escape and answered; the catalog, a product's page, back, Escape closes the catalog; Ctrl+Q
# quits during the show. Each step is checked by what the demo prints (the screens it comes to with
# where their controls are, with --print-screens, and what the shop hears through its delegates),
# and every wait is bounded by what a busy two-core machine needs (30 s a step, returning as soon as
# the step is seen). The display is 1024 x 768, smaller than the phone window: the window must fit
# it, scaled down as a whole. Needs a build (./scripts/build.sh) and the packages of
# scripts/setup.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARSIO_BUILD_DIR:-$root/build}"
demo="$build/examples/host/TarsioDemoHost"
work="$(mktemp -d)"
log="$work/demo.log"
xvfb_pid=""
demo_pid=""

cleanup() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "desktop-check: $*" >&2
    echo "--- what the demo printed:" >&2
    grep -v -i -E 'hw context|hw accel|vaapi|vdpau|X11 display' "$log" >&2 || true
    exit 1
}

# Waits until a line of the demo's output matches the pattern (extended regex); at most `seconds`.
wait_for() {
    local pattern="$1" seconds="$2" step=0
    while ! grep -q -E "$pattern" "$log"; do
        kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended while waiting for /$pattern/"
        ((step++ < seconds * 10)) || fail "no /$pattern/ within $seconds s"
        sleep 0.1
    done
}

# Screen lines count from the last mark: a wait sees only what came after the step before it.
since=0
mark() { since="$(grep -c '^Screen: ' "$log" || true)"; }
screens_since() { grep '^Screen: ' "$log" | tail -n "+$((since + 1))"; }

# The last screen line since the mark that matches the pattern, once there is one; at most
# `seconds`.
screen_line() {
    local pattern="$1" seconds="$2" step=0
    while ! screens_since | grep -q -E "^Screen: $pattern"; do
        kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended while waiting for screen /$pattern/"
        ((step++ < seconds * 10)) || fail "no screen /$pattern/ within $seconds s"
        sleep 0.1
    done
    screens_since | grep -E "^Screen: $pattern" | tail -n 1
}

# Clicks the control named `key` (KEY=X,Y) on the last screen line since the mark that matches
# `pattern`, then marks.
click() {
    local key="$1" pattern="$2" seconds="$3" line point
    line="$(screen_line "$pattern" "$seconds")"
    point="$(grep -o -E " $key=[0-9]+,[0-9]+" <<<"$line" | head -n 1 | cut -d= -f2)"
    [ -n "$point" ] || fail "no $key on: $line"
    mark
    xdotool mousemove --sync "${point%,*}" "${point#*,}" click 1
    echo "clicked $key at $point"
}

# Presses a key (xdotool's name for it), then marks.
press() {
    mark
    xdotool key "$1"
}

# A display of our own: Xvfb picks a free number and writes it to fd 3.
exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "desktop-check: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
unset QT_QPA_PLATFORM
echo "desktop-check: display $DISPLAY (1024 x 768)"

# Starts the demo on the display, its output in a fresh log.
start_demo() {
    log="$work/demo-$1.log"
    since=0
    "$demo" --print-screens >"$log" 2>&1 &
    demo_pid=$!
    wait_for '^Desktop window: ' 30
}

# Quits with Ctrl+Q, as a desktop user does; the demo must be gone within 30 s. Answers its exit
# status.
quit_demo() {
    press ctrl+q
    for _ in $(seq 300); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$demo_pid" 2>/dev/null && fail "the demo did not quit within 30 s"
    local status=0
    wait "$demo_pid" || status=$?
    demo_pid=""
    return "$status"
}

start_demo show

# The window fits the screen.
window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Tarsio Shop$' | head -n 1 || true)"
[ -n "$window" ] || fail "no window named Tarsio Shop within 30 s"
geometry="$(xwininfo -id "$window")"
width="$(awk '/Width:/ {print $2}' <<<"$geometry")"
height="$(awk '/Height:/ {print $2}' <<<"$geometry")"
((width <= 1024 && height <= 768)) || fail "the window is ${width} x ${height}, larger than the screen"
echo "window ${width} x ${height}"

# Watch live. During the countdown: the chat, with a click on its field, a line typed and sent
# with the return key, Escape closing it; the catalog, a product's page, back, and Escape closing
# the catalog.
click watch-live 'home .*watch-live=' 30
click chat '(countdown|live) .*chat=' 30
line='Hello from the desktop'
click field 'chat .*field=' 30
xdotool type --delay 40 "$line"
screen_line "chat .*typed=\"$line\"" 30 >/dev/null
press Return
screen_line "chat .*last-line=\"$line\"" 30 >/dev/null
echo "chat line sent"
press Escape
screen_line '(countdown|live) .*cart=' 30 >/dev/null
echo "Escape closed the chat"
click cart '(countdown|live) .*cart=' 30
click product 'catalog .*product=' 30
wait_for '^Shop heard: product page: ' 30
click back 'product-page .*back=' 30
screen_line 'catalog ' 30 >/dev/null
press Escape
screen_line '(countdown|live) .*cart=' 30 >/dev/null
echo "Escape closed the catalog"

# The first question (20 s after the first viewer came): Escape leaves it up, since a quiz
# question is left to run out; then it is answered, and the shop hears the answer once the result
# shows (after an Escape that closed the show, the click finds no answer and nothing is heard).
screen_line '.*answer1=' 60 >/dev/null
xdotool key Escape
sleep 2
screens_since | grep -q '^Screen: home' && fail "Escape closed the show under a quiz question"
echo "Escape left the quiz question up"
click answer1 '.*answer1=' 30
wait_for '^Shop heard: quiz: ' 40

# Quit during the show, with the video playing: the demo must end cleanly.
status=0
quit_demo || status=$?
[ "$status" -eq 0 ] || fail "quitting during the show exited with status $status"
echo "quit during the show: status 0"

# A second run: Escape with nothing open over the show closes it; quitting at home.
start_demo escape
click watch-live 'home .*watch-live=' 30
screen_line '(countdown|live) .*chat=' 30 >/dev/null
press Escape
screen_line 'home .*watch-live=' 30 >/dev/null
echo "Escape closed the show"
status=0
quit_demo || status=$?
[ "$status" -eq 0 ] || fail "quitting at home exited with status $status"
echo "desktop-check: passed"
