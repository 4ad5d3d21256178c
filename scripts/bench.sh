#!/bin/bash
# Runs every benchmark program, then every bench/*.sh script.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
for b in "$root"/build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
for s in "$root"/bench/*.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s")"
  bash "$s" "$root/build"
done
