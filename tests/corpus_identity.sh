#!/bin/bash
# What the player library makes of every corpus song, as hashes: the output of
# `modtool info`, `modtool digest` (every field, sample and cell of the loaded
# module) and a whole-song render. Record them before a change that must not
# change behaviour (a reader reshaped, names given to numbers), check after.
#
#   tests/corpus_identity.sh record HASHES [BUILD]   write the hash list
#   tests/corpus_identity.sh check HASHES [BUILD]    compare; lists what differs
#
# BUILD is the build directory holding bin/modtool (default build). Gzipped
# songs are unpacked to a temporary directory first. Needs the corpus
# (/work/shared/corpus/corpus.sh); 6 songs at a time.
set -euo pipefail

mode=${1:-}
hashes=${2:-}
build=${3:-build}
if { [ "$mode" != record ] && [ "$mode" != check ]; } || [ -z "$hashes" ]; then
  echo "usage: $0 record|check HASHES [BUILD]" >&2
  exit 2
fi
modtool=$(cd "$build" && pwd)/bin/modtool
[ -x "$modtool" ] || { echo "$0: no $modtool" >&2; exit 2; }
corpus=${ZT_CORPUS_SCRIPT:-/work/shared/corpus/corpus.sh}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The songs, gzipped ones unpacked under their own base names.
songs=()
while read -r f; do
  case "$f" in
    *.gz) out="$work/$(basename "${f%.gz}")"; gzip -dc "$f" > "$out"; songs+=("$out") ;;
    *) songs+=("$f") ;;
  esac
done < <("$corpus" list)

# One line per song and kind: NAME KIND SHA256.
one() {
  local f=$1 name wav
  name=$(basename "$f")
  wav=$(mktemp "$WORK/render.XXXXXX")
  echo "$name info $("$MODTOOL" info "$f" 2>&1 | sha256sum | cut -d' ' -f1)"
  echo "$name digest $("$MODTOOL" digest "$f" 2>&1 | sha256sum | cut -d' ' -f1)"
  if "$MODTOOL" render "$f" "$wav.wav" > "$wav.out" 2>&1; then
    echo "$name render $(cat "$wav.wav" "$wav.out" | sha256sum | cut -d' ' -f1)"
  else
    echo "$name render failed"
  fi
  rm -f "$wav" "$wav.wav" "$wav.out"
}
export -f one
export MODTOOL=$modtool WORK=$work

printf '%s\n' "${songs[@]}" | xargs -d '\n' -P 6 -n 1 bash -c 'one "$0"' | sort > "$work/now"

if [ "$mode" = record ]; then
  cp "$work/now" "$hashes"
  echo "recorded $(wc -l < "$hashes") hashes of ${#songs[@]} songs in $hashes"
  exit 0
fi
if diff "$hashes" "$work/now" > "$work/diff"; then
  echo "identical: $(wc -l < "$hashes") hashes of ${#songs[@]} songs"
else
  echo "DIFFERENT (< recorded, > now):"
  cat "$work/diff"
  exit 1
fi
