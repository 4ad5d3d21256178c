#!/bin/bash
# For every corpus song: the CPU time of a whole render at 48 kHz to a 16-bit
# WAV file by modtool with the table sinc with ramps (type 9, 16 taps) and by
# openmpt123 at its default 8-tap filter, and ours over openmpt123's. Each
# time is the least of RUNS runs (the two programs take turns), so that a
# moment of load on a shared machine does not decide a song.
# Usage: sinc_vs_openmpt.sh BUILD_DIR [--runs N] [SONG ...]
set -u
build=${1:-build}
shift || true
runs=3
if [ "${1:-}" = --runs ]; then
    runs=$2
    shift 2
fi
name=sinc_vs_openmpt
source "$(dirname "$0")/peers.bash"
need openmpt123

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

songs=("$@")
if [ ${#songs[@]} -eq 0 ]; then
    if ! bash "$corpus" fetch >/dev/null 2>&1; then
        echo "sinc_vs_openmpt: corpus not available, skipped"
        exit 0
    fi
    mapfile -t songs < <(bash "$corpus" list)
fi

least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

printf "%-48s %8s | %9s %9s | %6s\n" "song" "audio s" "ours (9)" "openmpt" "ratio"
list=$work/ratios
: >"$list"
for song in "${songs[@]}"; do
    name=$(basename "$song")
    # Both programs take the packed songs unpacked.
    case "$name" in
        *.gz) name=${name%.gz}; gzip -dc "$song" >"$work/$name" ;;
        *) cp "$song" "$work/$name" ;;
    esac
    if ! "$modtool" length "$work/$name" --rate $rate >"$work/len" 2>/dev/null; then
        printf "%-48s not loaded by modtool, skipped\n" "$name"
        rm -f "$work/$name"
        continue
    fi
    audio=$(awk '/^seconds/ { print $2 }' "$work/len")
    ours="" theirs=""
    for ((r = 0; r < runs; r++)); do
        ours=$(least "$ours" "$(cpu "$modtool" render "$work/$name" "$work/o.wav" --rate $rate --resampler 9)")
        theirs=$(least "$theirs" "$(cpu openmpt123 --quiet --render --force --no-float --samplerate $rate --filter 8 "$work/$name")")
    done
    rm -f "$work"/*.wav "$work/$name"
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf "%-48s %8.1f | %9s %9s | %6s\n" "$name" "$audio" "$ours" "$theirs" "$ratio"
    echo "$name $audio $ours $theirs" >>"$list"
done

awk '{ n++; a += $2; o += $3; t += $4; if ($4 > 0) { r = $3 / $4; g += log(r); if (r > worst) { worst = r; w = $1 } } }
END {
    if (!n) exit
    printf "%d songs, %.1f s of audio: ours %.3f s, openmpt123 %.3f s; ratio of the totals %.2f, geometric mean %.2f\n",
        n, a, o, t, (t > 0 ? o / t : 0), exp(g / n)
    printf "worst song: %s at %.2f\n", w, worst
}' "$list"
