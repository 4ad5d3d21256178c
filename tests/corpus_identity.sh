#!/bin/bash
# What the player library makes of every corpus song and every file of the
# test data (../shared/testdata: modules, foreign files, archives), as hashes: the output of
# `modtool info`, `modtool digest` (every field, sample and cell of the loaded
# module) and a whole-song render. Record them before a change that must not
# change behaviour (a reader reshaped, names given to numbers), check after.
#
#   tests/corpus_identity.sh record HASHES [BUILD]   write the hash list
#   tests/corpus_identity.sh check HASHES [BUILD]    compare; lists what differs
#
# BUILD is the build directory holding bin/modtool (default build). Gzipped
# corpus songs are unpacked to a temporary directory first; each archive of the
# test data is unpacked by `modtool unpack`, whose answer is hashed with the
# song it gives. Needs the corpus (/work/shared/corpus/corpus.sh); the test
# data is taken when it is there. 6 songs at a time.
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

# The songs as NAME<TAB>PATH: corpus songs by base name (gzipped ones unpacked
# under it), test data files by their path under testdata/.
testdata=${ZT_TESTDATA:-$(dirname "$corpus")/../testdata}
{
  while read -r f; do
    case "$f" in
      *.gz) out="$work/$(basename "${f%.gz}")"; gzip -dc "$f" > "$out"; printf '%s\t%s\n' "$(basename "${f%.gz}")" "$out" ;;
      *) printf '%s\t%s\n' "$(basename "$f")" "$f" ;;
    esac
  done < <("$corpus" list)
  if [ -d "$testdata" ]; then
    td=$(cd "$testdata" && pwd)
    find "$td/modules" "$td/foreign" "$td/archives" -type f 2>/dev/null | sort | while read -r f; do
      printf '%s\t%s\n' "testdata/${f#"$td"/}" "$f"
    done
  fi
} > "$work/songs"

# One line per song and kind: NAME KIND SHA256. An archive adds its unpacking
# and goes on with the module it gives.
one() {
  local name=${1%%$'\t'*} f=${1#*$'\t'} d
  d=$(mktemp -d "$WORK/one.XXXXXX")
  cd "$d"
  case "$name" in
    # Unpacked under a name that is the same on every run, as the tool prints it.
    testdata/archives/*)
      echo "$name unpack $("$MODTOOL" unpack "$f" unpacked 2>&1 | sha256sum | cut -d' ' -f1)"
      f=unpacked ;;
  esac
  echo "$name info $("$MODTOOL" info "$f" 2>&1 | sha256sum | cut -d' ' -f1)"
  echo "$name digest $("$MODTOOL" digest "$f" 2>&1 | sha256sum | cut -d' ' -f1)"
  if "$MODTOOL" render "$f" render.wav > render.out 2>&1; then
    echo "$name render $(cat render.wav render.out | sha256sum | cut -d' ' -f1)"
  else
    echo "$name render failed"
  fi
  cd "$WORK"
  rm -rf "$d"
}
export -f one
export MODTOOL=$modtool WORK=$work

xargs -d '\n' -P 6 -n 1 bash -c 'one "$0"' < "$work/songs" | sort > "$work/now"

if [ "$mode" = record ]; then
  cp "$work/now" "$hashes"
  echo "recorded $(wc -l < "$hashes") hashes of $(wc -l < "$work/songs") files in $hashes"
  exit 0
fi
if diff "$hashes" "$work/now" > "$work/diff"; then
  echo "identical: $(wc -l < "$hashes") hashes of $(wc -l < "$work/songs") files"
else
  echo "DIFFERENT (< recorded, > now):"
  cat "$work/diff"
  exit 1
fi
