#!/bin/bash
# Renders corpus songs to WAV files with modtool, openmpt123 and xmp at matched
# interpolation and prints the CPU time of each and the peers' time over ours.
#   linear: modtool's default resampler (linear, ramping) vs openmpt123
#           --filter 2 and xmp -i linear
#   sinc:   modtool's table sinc with ramping vs openmpt123's default 8 taps
# Usage: render_vs_peers.sh BUILD_DIR [SONGS...]
set -u
build=${1:-build}
shift || true
name=render_vs_peers
source "$(dirname "$0")/peers.bash"
need openmpt123 xmp

songs=("$@")
if [ ${#songs[@]} -eq 0 ]; then
    if ! bash "$corpus" fetch >/dev/null 2>&1; then
        echo "render_vs_peers: corpus not available, skipped"
        exit 0
    fi
    mapfile -t xm < <(bash "$corpus" list xm)
    mapfile -t mod < <(bash "$corpus" list mod)
    # A fixed set: every third XM, every sixth MOD.
    for i in "${!xm[@]}"; do [ $((i % 3)) -eq 0 ] && songs+=("${xm[$i]}"); done
    for i in "${!mod[@]}"; do [ $((i % 6)) -eq 0 ] && songs+=("${mod[$i]}"); done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A total
for k in ours_lin mpt_lin xmp_lin ours_sinc mpt_sinc audio; do total[$k]=0; done
printf "%-44s %8s | %8s %8s %8s | %8s %8s\n" "song" "audio s" "ours lin" "openmpt" "xmp" "ours sinc" "openmpt8"
for song in "${songs[@]}"; do
    name=$(basename "$song")
    cp "$song" "$work/$name"
    # Only songs all three play.
    if ! "$modtool" length "$work/$name" --rate $rate >"$work/len" 2>/dev/null; then
        printf "%-44s not loaded by modtool, skipped\n" "$name"
        continue
    fi
    audio=$(awk '/^seconds/ { print $2 }' "$work/len")
    ol=$(cpu "$modtool" render "$work/$name" "$work/o.wav" --rate $rate --resampler 3)
    ml=$(cpu openmpt123 --quiet --render --force --no-float --samplerate $rate --filter 2 "$work/$name")
    xl=$(cpu xmp -q -f $rate -i linear -o "$work/x.wav" "$work/$name")
    os=$(cpu "$modtool" render "$work/$name" "$work/o.wav" --rate $rate --resampler 9)
    ms=$(cpu openmpt123 --quiet --render --force --no-float --samplerate $rate --filter 8 "$work/$name")
    rm -f "$work"/*.wav
    printf "%-44s %8.1f | %8s %8s %8s | %8s %8s\n" "$name" "$audio" "$ol" "$ml" "$xl" "$os" "$ms"
    total[audio]=$(awk -v a="${total[audio]}" -v b="$audio" 'BEGIN { print a + b }')
    for pair in "ours_lin $ol" "mpt_lin $ml" "xmp_lin $xl" "ours_sinc $os" "mpt_sinc $ms"; do
        set -- $pair
        total[$1]=$(awk -v a="${total[$1]}" -v b="$2" 'BEGIN { print a + b }')
    done
done

awk -v a="${total[audio]}" -v ol="${total[ours_lin]}" -v ml="${total[mpt_lin]}" -v xl="${total[xmp_lin]}" \
    -v os="${total[ours_sinc]}" -v ms="${total[mpt_sinc]}" 'BEGIN {
    printf "total: %.1f s of audio\n", a
    if (ol > 0) printf "linear: modtool %.3f s (%.0fx real time), openmpt123 %.3f s, xmp %.3f s; openmpt123/modtool %.2f, xmp/modtool %.2f\n", ol, a / ol, ml, xl, ml / ol, xl / ol
    if (os > 0) printf "sinc:   modtool %.3f s (%.0fx real time), openmpt123 %.3f s; openmpt123/modtool %.2f\n", os, a / os, ms, ms / os
}'
