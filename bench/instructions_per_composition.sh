#!/usr/bin/env bash
# Prints the instructions the composition of one frame takes, counted by
# callgrind over the measured frames of bench_compose_run in a release
# build: the pixel doubling of the 320x160 world into the 640x320 area, and
# the blit of the 640x160 HUD area, at 2 bytes a pixel (the handheld's
# 16-bit screen) and at 1 and 4:
#   bench/instructions_per_composition.sh [BUILD-DIRECTORY]    (default build-rel)
# Needs valgrind (the Debian package of that name). The build directory is
# configured as a release build when missing.
# Each figure is followed by the ARM one when the handheld's device build of
# the benchmarks can be had (CORVANE_ARM_BENCH_BUILD, default
# build-device-bench, configured when missing; bench/arm_bench.sh): the
# difference of a run of N+1 frames and one of 1.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-rel}
frames=100

if ! command -v valgrind >/dev/null; then
  echo "valgrind is missing: install the Debian package valgrind" >&2
  exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j 8 --target bench_compose_run >/dev/null
. bench/arm_bench.sh
arm_bench_start bench_compose_run

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run=0
count() {
  local what=$1 bytes=$2 collect=$3
  run=$((run + 1))
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$run" \
    --toggle-collect="*$collect*" \
    "$build/bench/bench_compose_run" "$what" "$bytes" "$frames" >"$out/run.$run" 2>"$out/valgrind.$run" || {
    cat "$out/valgrind.$run" >&2
    exit 1
  }
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind.$run")
  echo "$(head -n 1 "$out/run.$run"): $((total / frames)) instructions per frame"
  if [ -n "$arm_build" ]; then
    echo "  ARM: $(($(arm_difference "$frames" bench_compose_run "$what" "$bytes" @) / frames)) instructions per frame"
  fi
}
for bytes in 2 1 4; do
  count doubling "$bytes" measure_doubling
  count hud "$bytes" measure_hud_blit
done
