#!/usr/bin/env bash
# The library's subsystems include one another in one direction only:
#
#     show → catalog → liveshow → quiz, chat → overlays → uikit → foundation, backend
#
# A folder of sdk/ (its sources and its headers under sdk/include/tarsio/) may include its own
# headers and those of the folders after it, never those before it. Prints each include that runs
# against the order and fails when there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/sdk"

rank() {
    case "$1" in
        show) echo 0 ;;
        catalog) echo 1 ;;
        liveshow) echo 2 ;;
        quiz | chat) echo 3 ;;
        overlays) echo 4 ;;
        uikit) echo 5 ;;
        foundation | backend) echo 6 ;;
        *) echo "" ;;
    esac
}

against=0
# Each include of a subsystem's public header (<tarsio/X/...>) or private one ("X/...").
while IFS=: read -r file line text; do
    case "$file" in
        include/tarsio/*) from="${file#include/tarsio/}" ;;
        *) from="$file" ;;
    esac
    from="${from%%/*}"
    target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](tarsio\/)?([a-z_]+)\/.*/\2/' <<<"$text")"
    from_rank="$(rank "$from")"
    target_rank="$(rank "$target")"
    [ -n "$from_rank" ] && [ -n "$target_rank" ] || continue
    if [ "$target_rank" -lt "$from_rank" ]; then
        echo "sdk/$file:$line: $from includes $target: $text" >&2
        against=1
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](tarsio/)?[a-z_]+/' \
    --include='*.h' --include='*.cpp' .  | sed 's|^\./||')

if [ "$against" -ne 0 ]; then
    echo "Include order: the includes above run against show → catalog → liveshow → quiz, chat →" \
        "overlays → uikit → foundation, backend" >&2
    exit 1
fi
echo "Include order: every include inside sdk/ follows the subsystems' order."
