#!/bin/bash
# Builds the program, its libraries and the tools in the optimised configurations that users and
# packagers use, once with gcc and once with clang, each with warnings as errors: an optimiser's
# warning fails here, not at a user's build. The tests, benches and fuzz targets are built with
# warnings as errors by the suite's own builds.
set -eu
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
configs=("gcc Release" "gcc MinSizeRel" "clang Release" "clang MinSizeRel")
targets=(zarvotracker modtool keypage uishot fxshot fontsheet)
# No more builds at once than jobs asked for, the jobs shared among them: with
# fewer jobs than configurations the rest wait for a build to end.
at_once=$(( jobs < ${#configs[@]} ? jobs : ${#configs[@]} ))
each=$(( jobs / at_once ))
check() {
  set -- $1
  local dir=build-check-$1-$2 cc="" gen=""
  if [ "$1" = clang ]; then cc="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"; fi
  [ -f "$dir/CMakeCache.txt" ] || gen="-G Ninja"
  mkdir -p "$dir"
  ( cmake -S . -B "$dir" $gen -DCMAKE_BUILD_TYPE="$2" -DZT_WERROR=ON $cc > "$dir/check.log" 2>&1 &&
    cmake --build "$dir" -j "$each" --target "${targets[@]}" >> "$dir/check.log" 2>&1 ) ||
    { echo "build-check: $1 $2 failed:"; grep -E 'error|warning' "$dir/check.log" | head -20; return 1; }
}
rc=0
running=0
for cfg in "${configs[@]}"; do
  if [ $running -ge $at_once ]; then
    wait -n || rc=1
    running=$((running - 1))
  fi
  check "$cfg" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || rc=1
  running=$((running - 1))
done
[ $rc -eq 0 ] && echo "build-check: ${#configs[@]} optimised builds of the program and tools, warning-free"
exit $rc
