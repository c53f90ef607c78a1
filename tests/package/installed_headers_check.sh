#!/usr/bin/env bash
# The headers of the installed package, as a host gets them: installs the build BUILD into a
# folder of its own (the default component only) and checks that every header it holds is one a
# host may include (its comment says "// Public API"; the show server's headers are all its API),
# then compiles each alone in a host's file that uses Qt's keywords (header-host/); and that the
# entry header, compiled as C++20 without CMake, says first that it needs C++23.
#
#     tests/package/installed_headers_check.sh BUILD SOURCE
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
work="$build/installed-headers-check"
rm -rf "$work"
mkdir -p "$work"

setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cmake --install "$build" --prefix "$work/install" >/dev/null

failed=0
while IFS= read -r header; do
    case "$header" in tarsio/showserver/*) continue ;; esac
    grep -q "^// Public API" "$work/install/include/$header" ||
        { echo "installed, but not a public header: $header"; failed=1; }
done < <(cd "$work/install/include" && find tarsio -name '*.h' | sort)

cmake -S "$source/tests/package/header-host" -B "$work/build" -G Ninja \
    -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" \
    -DCMAKE_CXX_FLAGS="$(setting CMAKE_CXX_FLAGS)" \
    -DCMAKE_PREFIX_PATH="$work/install" | grep "Installed headers" || true
cmake --build "$work/build" -j 2 >"$work/build.log" 2>&1 ||
    { grep -E "error|Error" "$work/build.log" | head -40; echo "a header does not compile alone"; failed=1; }

# A host compiled without CMake, in C++20: the entry header's first error says C++23 is needed.
compiler="$(setting CMAKE_CXX_COMPILER)"
printf '#include <tarsio/show/tarsio_live_commerce.h>\n' >"$work/cxx20.cpp"
# shellcheck disable=SC2046  # pkg-config's flags are words
if "$compiler" -std=c++20 -fPIC -fsyntax-only -I"$work/install/include" \
    $(pkg-config --cflags Qt6Widgets) "$work/cxx20.cpp" >"$work/cxx20.log" 2>&1; then
    echo "the entry header compiles as C++20"; failed=1
elif ! grep -m 1 "error" "$work/cxx20.log" | grep -q "need C++23"; then
    echo "compiled as C++20, the entry header's first error does not say C++23 is needed:"
    grep -m 3 "error" "$work/cxx20.log"; failed=1
fi
[ "$failed" -eq 0 ] && echo "installed headers: OK"
exit "$failed"
