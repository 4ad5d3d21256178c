#!/bin/bash
# Runs every libFuzzer target for SECONDS each, seeded from fuzz/seeds/<target>/
# and, where a target names a corpus format in "// seeds: xm mod", the real-module corpus;
# a line "// testdata: 669 far archives" adds the files of ../shared/testdata.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
corpus_sh=$root/../shared/corpus/corpus.sh
status=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin"); name=${name#fuzz_}
  work=$build/fuzz-work/$name
  mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "$root/fuzz/seeds/$name" ] && cp -n "$root/fuzz/seeds/$name"/* "$work/corpus/" 2>/dev/null || true
  formats=$(sed -n 's#^// seeds:##p' "$root/fuzz/$name.cpp" | head -1)
  if [ -n "$formats" ] && [ -x "$corpus_sh" ] && "$corpus_sh" fetch >/dev/null 2>&1; then
    for f in $formats; do
      "$corpus_sh" list "$f" 2>/dev/null | while read -r p; do cp -n "$p" "$work/corpus/" 2>/dev/null || true; done
    done
  fi
  # "// testdata: 669 far" seeds from ../shared/testdata/modules/<fmt>/ (and "archives").
  for f in $(sed -n 's#^// testdata:##p' "$root/fuzz/$name.cpp" | head -1); do
    src=$root/../shared/testdata/modules/$f
    [ "$f" = archives ] && src=$root/../shared/testdata/archives
    [ -d "$src" ] && cp -n "$src"/* "$work/corpus/" 2>/dev/null || true
  done
  echo "== fuzz $name for ${seconds}s"
  # The fuzzer's own status counts, not that of the tail that shortens its log.
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
    status=1
    grep -E 'ERROR|SUMMARY|Test unit written' "$work/log" || true
    echo "== fuzz $name FAILED; full log $work/log, inputs in $work/artifacts/"
  fi
  tail -n 3 "$work/log"
done
exit $status
