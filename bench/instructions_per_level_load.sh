#!/usr/bin/env bash
# Prints the instructions one load of a grid level stored fresh takes (a new
# game on it: the level read, checked and precomputed, then entered), for
# the stepped grid of 24 x 24 rooms and, for the growth with the rooms, for
# open grids of 8 x 8 to 46 x 46 rooms and grids of 8 x 8 to 40 x 40 rooms
# with platforms (bench_level_load_run says what they hold).  The x86 figure is counted by callgrind over the measured loads of
# bench_level_load_run after a warm-up load, in a release build:
#   bench/instructions_per_level_load.sh [BUILD-DIRECTORY]    (default build-rel)
# With the device build of the benchmarks (bench/arm_bench.sh: build-device-bench,
# or CORVANE_ARM_BENCH_BUILD) the ARM figure is printed beside it: the
# instructions of a run of N + 1 loads less those of a run of 1, over N,
# counted under qemu-arm as an ARMv4T.
# Needs valgrind (the Debian package of that name). The build directory is
# configured as a release build when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-rel}
measured=2

# shellcheck source=bench/release_bench.sh
. bench/release_bench.sh
release_bench_build "$build" 4 bench_level_load_run

# shellcheck source=bench/arm_bench.sh
. bench/arm_bench.sh
arm_bench_start bench_level_load_run

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
run=0
count() {
  local kind=$1 side=$2
  run=$((run + 1))
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$run" \
    --toggle-collect='*run_measured_loads*' \
    "$build/bench/bench_level_load_run" "$kind" "$side" 1 "$measured" >"$out/run.$run" 2>"$out/valgrind.$run" || {
    cat "$out/valgrind.$run" >&2
    exit 1
  }
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind.$run")
  line="$(head -n 1 "$out/run.$run"): $((total / measured)) x86 instructions per load"
  if [ -n "$arm_build" ]; then
    line="$line, $(($(arm_difference "$measured" bench_level_load_run "$kind" "$side" 1 @) / measured)) ARM"
  fi
  echo "$line"
}
count stepped 24
for side in 8 12 24 46; do
  count open "$side"
done
for side in 8 12 24 40; do
  count platforms "$side"
done
for side in 8 12; do
  count stepped "$side"
done
