#!/bin/bash
# system_hunt.sh BUILD_DIR REPORT_DIR [ROOT ...]
#
# Looks for files of a stock system that the player library takes for a
# module: runs `modtool info` and `modtool unpack --hint 1` over every readable
# regular file under the roots (default /usr /etc) as an ordinary user, in a
# private temporary folder, and asks openmpt123 and xmp about every file that
# loads or unpacks to a module. A file that we load and neither peer does is a
# false positive to explain or mend.
#
# Writes to REPORT_DIR: all.tsv (every file tried: path, type, archive kind,
# unpacked type), taken.tsv (the files taken, with the peers' answers) and
# summary.txt. Started as root, it runs everything as `nobody`; otherwise as
# the caller. A developer tool: not part of the build or of `make test`.
set -euo pipefail
export LC_ALL=C

build=${1:-}
report=${2:-}
[ -n "$build" ] && [ -n "$report" ] || { echo "usage: $0 BUILD_DIR REPORT_DIR [ROOT ...]" >&2; exit 2; }
shift 2
roots=("$@")
[ ${#roots[@]} -gt 0 ] || roots=(/usr /etc)
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$build/bin/modtool" ] || { echo "$0: no $build/bin/modtool; build first" >&2; exit 2; }
for tool in openmpt123 xmp; do
    command -v "$tool" >/dev/null || { echo "$0: $tool not installed" >&2; exit 2; }
done
jobs=${HUNT_JOBS:-4}

mkdir -p "$report"
report=$(cd "$report" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
cp "$build/bin/modtool" "$here/hunt_one.sh" "$here/peers_take.sh" "$work/bin/"

# The user the files are read as: nobody when started as root.
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown -R nobody:nogroup "$work/run"
    chmod 755 "$work" "$work/bin"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$work/run"
run() {
    (cd "$work/run" && env -i PATH=/usr/bin:/bin HOME="$work/run" TMPDIR="$work/run" \
        MODTOOL="$work/bin/modtool" "${as_user[@]}" "$@")
}

run find "${roots[@]}" -xdev -type f -readable -print0 2>/dev/null > "$work/files" || true
tried=$(tr -cd '\0' < "$work/files" | wc -c)
echo "trying $tried files under ${roots[*]} with $jobs jobs" >&2
run xargs -0 -P "$jobs" -n 64 "$work/bin/hunt_one.sh" < "$work/files" | sort > "$report/all.tsv"

# The files taken directly or through an archive, and what the peers say.
awk -F'\t' '$2 != "-" || $4 != "-"' "$report/all.tsv" > "$work/taken"
cut -f1 "$work/taken" | tr '\n' '\0' | run xargs -0 -r -P "$jobs" -n 16 "$work/bin/peers_take.sh" | sort > "$work/peers"
join -t $'\t' "$work/taken" "$work/peers" > "$report/taken.tsv"

{
    echo "files tried: $tried"
    echo "lines written: $(wc -l < "$report/all.tsv")"
    echo "loaded as a module: $(awk -F'\t' '$2 != "-"' "$report/all.tsv" | wc -l)"
    echo "recognised by an archive kind: $(awk -F'\t' '$3 != "-"' "$report/all.tsv" | wc -l)"
    echo "unpacked to a module: $(awk -F'\t' '$4 != "-"' "$report/all.tsv" | wc -l)"
    echo "taken, and refused by both peers: $(awk -F'\t' '$5 == "-" && $6 == "-"' "$report/taken.tsv" | wc -l)"
    echo
    echo "taken (path, type, kind, unpacked type, openmpt123, xmp):"
    cat "$report/taken.tsv"
} > "$report/summary.txt"
cat "$report/summary.txt"
