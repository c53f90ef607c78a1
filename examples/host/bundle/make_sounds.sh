#!/usr/bin/env bash
# Makes the demo host's quiz sounds from plain tones (ffmpeg, which scripts/setup.sh installs).
# The files are committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

rate=44100
# tone F START LEN DECAY: a sine of F Hz that starts at START seconds, lasts LEN and fades with
# an exponential DECAY, with a 5 ms fade-in so that it starts without a click.
tone() {
    echo "between(t,$2,$2+$3)*sin(2*PI*$1*(t-$2))*exp(-$4*(t-$2))*min(1,(t-$2)/0.005)"
}
# bell F START LEN DECAY: a tone with two quieter upper partials.
bell() {
    echo "($(tone "$1" "$2" "$3" "$4")+0.4*$(tone "$1*2.76" "$2" "$3" "$4*1.6")+0.2*$(tone "$1*5.4" "$2" "$3" "$4*2.5"))"
}

render() {  # render OUT SECONDS VOLUME EXPRESSION [encoder options]
    local out="$1" seconds="$2" volume="$3" expr="$4"
    shift 4
    # The last 60 ms fade out, so that no sound ends on a cut.
    local fade
    fade=$(awk -v s="$seconds" 'BEGIN { print s - 0.06 }')
    ffmpeg -hide_banner -loglevel error -y -f lavfi \
        -i "aevalsrc='$volume*($expr)':s=$rate:d=$seconds" -af "afade=t=out:st=$fade:d=0.06" \
        -ac 1 "$@" "$out"
}

# A soft tick for a press.
render click.mp3 0.08 0.5 "$(tone 1800 0 0.08 60)" -c:a libmp3lame -b:a 96k
# One second of tick and tock; the popup loops it from 3 s left until time is up.
render ticktock.wav 1.0 0.45 "$(tone 1250 0 0.12 45)+$(tone 880 0.5 0.12 45)" -c:a pcm_s16le
# A bell when time is up.
render timesup.mp3 1.4 0.35 "$(bell 988 0 1.4 3)" -c:a libmp3lame -b:a 128k
# A rising third and fifth for a right answer.
render correct.wav 0.75 0.3 "$(bell 1047 0 0.75 6)+$(bell 1319 0.1 0.65 6)+$(bell 1568 0.2 0.55 5)" -c:a pcm_s16le
# Two falling low notes for a wrong one.
render wrong.wav 0.6 0.35 "$(tone 392 0 0.3 6)+0.3*$(tone 784 0 0.3 9)+$(tone 311 0.22 0.38 5)+0.3*$(tone 622 0.22 0.38 8)" -c:a pcm_s16le
# A quick arpeggio for an extra life.
render extra_live.wav 0.8 0.28 "$(bell 784 0 0.8 6)+$(bell 988 0.08 0.72 6)+$(bell 1175 0.16 0.64 6)+$(bell 1568 0.24 0.56 5)" -c:a pcm_s16le
