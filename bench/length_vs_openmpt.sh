#!/bin/bash
# Compares modtool's song length (the tracker's estimate, at 48000 Hz where the
# 4 ms tick grid is exact) with openmpt123's for every corpus file.
# Agreement: within 1 % or one 1024-frame buffer. Prints one line per file and
# the counts. Usage: length_vs_openmpt.sh BUILD_DIR
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
modtool=$build/bin/modtool
corpus=$here/../../shared/corpus/corpus.sh
rate=48000

[ -x "$modtool" ] || { echo "length_vs_openmpt: no $modtool; build first" >&2; exit 1; }
command -v openmpt123 >/dev/null || { echo "length_vs_openmpt: openmpt123 not installed, skipped"; exit 0; }
bash "$corpus" fetch >/dev/null 2>&1 || { echo "length_vs_openmpt: corpus not available, skipped"; exit 0; }

agree=0 differ=0 unloaded=0
printf "%-48s %10s %10s %9s  %s\n" "file" "modtool s" "openmpt s" "diff ms" "verdict"
while read -r song; do
    name=$(basename "$song")
    theirs=$(openmpt123 --info --subsong 0 "$song" 2>/dev/null |
        awk '/^Duration/ { sub(/^Duration[.]*: */, ""); n = split($0, p, ":"); s = 0
                           for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }')
    if ! ours=$("$modtool" length "$song" --rate $rate 2>/dev/null | awk '/^seconds/ { print $2 }') || [ -z "$ours" ]; then
        printf "%-48s %10s %10s %9s  %s\n" "$name" "-" "${theirs:--}" "-" "not loaded"
        unloaded=$((unloaded + 1))
        continue
    fi
    verdict=$(awk -v a="$ours" -v b="$theirs" -v r=$rate 'BEGIN {
        d = a - b; if (d < 0) d = -d
        tol = b * 0.01; if (tol < 1024 / r) tol = 1024 / r
        printf "%s %.0f", (d <= tol ? "agrees" : "DIFFERS"), (a - b) * 1000 }')
    set -- $verdict
    printf "%-48s %10.3f %10.3f %9s  %s\n" "$name" "$ours" "$theirs" "$2" "$1"
    if [ "$1" = agrees ]; then agree=$((agree + 1)); else differ=$((differ + 1)); fi
done < <(bash "$corpus" list)
echo "agree: $agree, differ: $differ, not loaded: $unloaded"
