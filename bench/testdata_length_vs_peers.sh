#!/bin/bash
# Compares modtool's song length with openmpt123's (and shows xmp's, in whole
# seconds) for the modules of ../shared/testdata in the formats named, or all.
# Agreement: within max(1 s, 1 %) of openmpt123. The tracker plays every song
# converted to XM; for 669 and FAR, whose tempo commands (code 0x70) act only
# there, the length after `modtool save` to XM decides, the direct one is shown.
# Usage: testdata_length_vs_peers.sh BUILD_DIR [FORMAT ...]
set -u
build=${1:-build}
shift || true
here=$(cd "$(dirname "$0")" && pwd)
modtool=$build/bin/modtool
testdata=${ZT_TESTDATA:-$here/../../shared/testdata}/modules
rate=48000

[ -x "$modtool" ] || { echo "testdata_length_vs_peers: no $modtool; build first" >&2; exit 1; }
command -v openmpt123 >/dev/null || { echo "testdata_length_vs_peers: openmpt123 not installed, skipped"; exit 0; }
[ -d "$testdata" ] || { echo "testdata_length_vs_peers: no $testdata, skipped"; exit 0; }
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=($(ls "$testdata"))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ours() { "$modtool" length "$1" --rate $rate 2>/dev/null | awk '/^seconds/ { print $2 }'; }
verdict() {
    awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; tol = b * 0.01; if (tol < 1) tol = 1
                                     printf "%s", (d <= tol ? "agrees" : "DIFFERS") }'
}

agree=0 differ=0 unloaded=0
printf "%-40s %10s %10s %10s %6s  %s\n" "file" "modtool s" "as XM s" "openmpt s" "xmp s" "verdict"
for fmt in "${formats[@]}"; do
    for song in "$testdata/$fmt"/*; do
        [ -f "$song" ] || continue
        name=$fmt/$(basename "$song")
        theirs=$(openmpt123 --info "$song" 2>/dev/null |
            awk '/^Duration/ { sub(/^Duration[.]*: */, ""); n = split($0, p, ":"); s = 0
                               for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }')
        xmps=$(xmp --load-only "$song" 2>&1 | awk '/^Duration/ { sub(/^Duration *: */, ""); split($0, p, /min|s/)
                                                                  print p[1] * 60 + p[2]; exit }')
        mine=$(ours "$song")
        if [ -z "$mine" ]; then
            printf "%-40s %10s %10s %10s %6s  %s\n" "$name" "-" "-" "${theirs:--}" "${xmps:--}" "not loaded"
            unloaded=$((unloaded + 1))
            continue
        fi
        asxm=-
        v=$(verdict "$mine" "${theirs:-0}")
        case $fmt in
        669|far)
            "$modtool" save "$song" "$work/song.xm" >/dev/null 2>&1 && asxm=$(ours "$work/song.xm")
            v=$(verdict "${asxm:-0}" "${theirs:-0}")
            ;;
        esac
        printf "%-40s %10.3f %10s %10.3f %6s  %s\n" "$name" "$mine" "$asxm" "${theirs:-0}" "${xmps:--}" "$v"
        if [ "$v" = agrees ]; then agree=$((agree + 1)); else differ=$((differ + 1)); fi
    done
done
echo "agree: $agree, differ: $differ, not loaded: $unloaded"
