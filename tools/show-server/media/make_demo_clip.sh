#!/usr/bin/env bash
# Makes demo.mp4, the show server's stream for the demo and the integration tests: six seconds of
# slowly turning violet, pink and blue light under a soft vignette, 360x640 (portrait),
# 24 frames a second, H.264 in MP4 with the index at the front so it plays while it downloads,
# played sixteen times over (96 s, copied, not encoded again), so that the stream lasts the demo
# show's live part (90 s, from 15 s to 105 s of its timeline) without ending, with six seconds to
# spare.
# Needs only ffmpeg (scripts/setup.sh installs it). The clip is committed; run this to make it
# again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scene="$(mktemp --suffix=.mp4)"
trap 'rm -f "$scene"' EXIT
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "gradients=s=360x640:r=24:c0=0x2B1B4D:c1=0xD81B60:c2=0x3949AB:c3=0xFF8A65:nb_colors=4:speed=0.03" \
    -vf "vignette=angle=PI/5" \
    -t 6 -c:v libx264 -preset veryslow -crf 22 -pix_fmt yuv420p -movflags +faststart \
    "$scene"
ffmpeg -hide_banner -loglevel error -y -stream_loop 15 -i "$scene" -c copy -movflags +faststart \
    "$here/demo.mp4"
echo "$here/demo.mp4"
