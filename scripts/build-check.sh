#!/bin/bash
# Builds the program, its libraries and the tools in the optimised configurations that users and
# packagers use, once with gcc and once with clang, each with warnings as errors: an optimiser's
# warning fails here, not at a user's build. The tests, benches and fuzz targets are built with
# warnings as errors by the suite's own builds.
set -eu
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
configs=("gcc Release" "gcc MinSizeRel" "clang Release" "clang MinSizeRel")
targets=(zarvotracker modtool keypage uishot fxshot fontsheet)
each=$(( (jobs + ${#configs[@]} - 1) / ${#configs[@]} ))
pids=()
for cfg in "${configs[@]}"; do
  set -- $cfg
  dir=build-check-$1-$2
  if [ "$1" = clang ]; then cc="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"; else cc=""; fi
  gen=""; [ -f "$dir/CMakeCache.txt" ] || gen="-G Ninja"
  mkdir -p "$dir"
  ( cmake -S . -B "$dir" $gen -DCMAKE_BUILD_TYPE="$2" -DZT_WERROR=ON $cc > "$dir/check.log" 2>&1 &&
    cmake --build "$dir" -j "$each" --target "${targets[@]}" >> "$dir/check.log" 2>&1 ) || { echo "build-check: $cfg failed:"; grep -E 'error|warning' "$dir/check.log" | head -20; exit 1; } &
  pids+=($!)
done
rc=0
for p in "${pids[@]}"; do wait "$p" || rc=1; done
[ $rc -eq 0 ] && echo "build-check: ${#configs[@]} optimised builds of the program and tools, warning-free"
exit $rc
