#!/usr/bin/env bash
# The committed style (.clang-format, 100 columns) on the C++ lines a change touches: lines that
# differ from the base, committed or not. Older lines are left as they stand, so a change is never
# asked to reformat what it did not write. Prints the reformatting it wants and fails when there is
# one; `git clang-format-19 BASE` (or the same command with BASE) applies it.
#
# The base is the first argument, else TARSIO_FORMAT_BASE, else where the branch left main (the
# change of a branch), else the commit before HEAD (the last change on main itself). A checkout
# with no history to compare against has nothing to check.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

formatter=clang-format-19
if ! command -v "$formatter" >/dev/null 2>&1 || ! command -v "git-$formatter" >/dev/null 2>&1; then
    "$root/scripts/setup.sh"
fi

base="${1:-${TARSIO_FORMAT_BASE:-}}"
if [ -z "$base" ]; then
    head="$(git rev-parse HEAD)"
    for ref in main origin/main; do
        git rev-parse --verify --quiet "$ref^{commit}" >/dev/null || continue
        fork="$(git merge-base HEAD "$ref" 2>/dev/null || true)"
        if [ -n "$fork" ] && [ "$fork" != "$head" ]; then
            base="$fork"
        fi
        break
    done
fi
if [ -z "$base" ]; then
    if ! git rev-parse --verify --quiet "HEAD~1^{commit}" >/dev/null; then
        echo "Format check: no earlier commit to compare with; nothing checked."
        exit 0
    fi
    base="HEAD~1"
fi

echo "Format check: the lines changed since $(git rev-parse --short "$base")"
# The project's own sources; the folders of installed npm packages and build trees are not ours.
status=0
# C++ only: git-clang-format would also restyle JSON (the show server's timelines) and JavaScript
# (the interop tests' server), which keep their own layout.
GIT_PAGER=cat "git-$formatter" --binary "$formatter" --extensions c,h,cc,cpp,cxx,hh,hpp,hxx,inc \
    --diff "$base" -- platform core sdk tests tools examples bench fuzz || status=$?
case "$status" in
    0) echo "Format check: the changed lines keep the committed style." ;;
    1)
        echo "Format check: the lines above do not keep the committed style;" \
            "git-$formatter --binary $formatter --extensions c,h,cc,cpp,cxx,hh,hpp,hxx,inc" \
            "$base applies it." >&2
        exit 1
        ;;
    *) exit "$status" ;;
esac
