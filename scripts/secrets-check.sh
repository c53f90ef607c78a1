#!/usr/bin/env bash
# Runs the demo and every test suite with every log category of the project switched on, and
# fails when what they print holds an application secret or an access token that the show server
# issued. The show server's tokens all begin with "tarsio-at-", so that any of them, whichever
# test or run made it, can be found in a log. Extra arguments go to ctest.
#
# --last-run reads the suites' output from the build's last ctest run instead of running them
# again (ctest keeps what every test printed, passing or not, in Testing/Temporary/LastTest.log):
# CI runs the test command with every log category on (QT_LOGGING_RULES="tarsio.*=true") and
# then this, so that the suites run once.
set -euo pipefail
last_run=0
if [ "${1:-}" = "--last-run" ]; then
    last_run=1
    shift
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARSIO_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# Debug and info lines of every category of the library, the core, the platform and the server.
export QT_LOGGING_RULES="tarsio.*=true"
export QT_QPA_PLATFORM=offscreen

# The demo, signed with a secret of this run only, through the whole show on the manual clock.
demo_secret="leak-check-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
demo_status=0
TARSIO_APP_SECRET="$demo_secret" "$build/examples/host/TarsioDemoHost" --verbose \
    --output "$logs/demo-shots" >"$logs/demo.log" 2>&1 || demo_status=$?
if [ "$demo_status" -ne 0 ]; then
    cat "$logs/demo.log"
    echo "secrets-check: the demo failed ($demo_status)" >&2
    exit 1
fi

# Every suite, with what each test prints, passing or not.
if [ "$last_run" -eq 1 ]; then
    last="$build/Testing/Temporary/LastTest.log"
    if [ ! -s "$last" ]; then
        echo "secrets-check: --last-run, but $last holds no run of the suites" >&2
        exit 1
    fi
    cp "$last" "$logs/tests.log"
else
    ctest --test-dir "$build" -V --no-tests=error -j "$(nproc)" "$@" >"$logs/tests.log" 2>&1 || {
        grep -E '(Failed|\*\*\*)' "$logs/tests.log" | tail -40
        echo "secrets-check: a test suite failed" >&2
        exit 1
    }
fi

# The secret the suites sign with (tests/), the demo's, and any token the show server issued.
found=0
for log in "$logs/demo.log" "$logs/tests.log"; do
    if grep -n -F -e "$demo_secret" -e 'tarsio-demo-secret' "$log" | head -5 | grep .; then
        found=1
    fi
    if grep -n -E 'tarsio-at-[0-9a-f]' "$log" | head -5 | grep .; then found=1; fi
done
if [ "$found" -ne 0 ]; then
    echo "secrets-check: a secret or an access token was printed (lines above)" >&2
    exit 1
fi
echo "secrets-check: $(wc -l <"$logs/demo.log") demo lines and $(wc -l <"$logs/tests.log") test" \
    "lines hold no secret and no access token"
