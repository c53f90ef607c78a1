# Sourced by the package checks. host_from_package HOST_DIR installs the build $build into
# $work/install (the default component, as a host gets it) and builds the host app of HOST_DIR
# against it into $work/build, with the package's compiler flags (a sanitizer build links only
# with them); on a failure it prints CMake's output and returns 1.
host_from_package() {
    setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
    cmake --install "$build" --prefix "$work/install" >/dev/null
    cmake -S "$1" -B "$work/build" -G Ninja \
        -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" \
        -DCMAKE_CXX_FLAGS="$(setting CMAKE_CXX_FLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(setting CMAKE_EXE_LINKER_FLAGS)" \
        -DCMAKE_PREFIX_PATH="$work/install" >"$work/configure.log" 2>&1 ||
        { cat "$work/configure.log"; echo "the host could not be configured"; return 1; }
    cmake --build "$work/build" -j 2 >"$work/build.log" 2>&1 ||
        { cat "$work/build.log"; echo "the host could not be built"; return 1; }
}
