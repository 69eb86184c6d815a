#!/usr/bin/env bash
# Prints the instructions one frame of each of the sample scenario's fixed
# scenes takes (the renderer's stages and the world surface drawn, at the
# scene's view: 320x160 unless it says otherwise), per frame and per world
# pixel, counted by callgrind over 300 frames of bench_frame_run after a
# warm-up, in a release build:
#   bench/instructions_per_frame.sh [BUILD-DIRECTORY [COUNTER-BUILD-DIRECTORY]]
# (defaults build-rel and, for the counters, none).  With a second build
# directory, configured with CORVANE_RENDER_COUNTERS when missing, each scene
# is also run there without callgrind and the renderer's counters per frame
# are printed below its figures.  A first build directory with the counters
# compiled in prints them too, and its instructions include their counting.
# Needs valgrind (the Debian package of that name). Build directories are
# configured as release builds when missing.
# Two more columns give the ARM figures when the handheld's device build of
# the benchmarks can be had (CORVANE_ARM_BENCH_BUILD, default
# build-device-bench, configured when missing; bench/arm_bench.sh): the same
# frames, as the difference of a run measuring N+1 frames and one measuring 1.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-rel}
counter_build=${2:-}
warm_up=5
measured=300

# shellcheck source=bench/release_bench.sh
. bench/release_bench.sh
release_bench_build "$build" 8 bench_frame_run
if [ -n "$counter_build" ]; then
  if [ ! -f "$counter_build/CMakeCache.txt" ]; then
    cmake -S . -B "$counter_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_RENDER_COUNTERS=ON >/dev/null
  fi
  if ! grep -q '^CORVANE_RENDER_COUNTERS:BOOL=ON' "$counter_build/CMakeCache.txt"; then
    echo "$counter_build is not configured with CORVANE_RENDER_COUNTERS=ON" >&2
    exit 1
  fi
  cmake --build "$counter_build" -j 8 --target bench_frame_run >/dev/null
fi
. bench/arm_bench.sh
arm_bench_start bench_frame_run

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
per_pixel() { awk -v f="$1" -v p="$pixels" 'BEGIN { printf "%.1f", f / p }'; }
if [ -n "$arm_build" ]; then
  printf '%-26s %14s %12s %14s %14s\n' scene 'per frame' 'per pixel' 'ARM per frame' 'ARM per pixel'
else
  printf '%-26s %14s %12s\n' scene 'per frame' 'per pixel'
fi
for scene in $("$build/bench/bench_frame_run" --list); do
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind" \
    --toggle-collect='*run_measured_frames*' \
    "$build/bench/bench_frame_run" "$scene" "$warm_up" "$measured" >"$out/run" 2>"$out/valgrind" || {
    cat "$out/valgrind" >&2
    exit 1
  }
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind")
  # The world pixels are the last number of the run's first line.
  pixels=$(head -n 1 "$out/run" | sed 's/.*(\([0-9]*\) world pixels).*/\1/')
  per_frame=$((total / measured))
  if [ -n "$arm_build" ]; then
    # The run of one frame ends where the measured frames begin.
    arm_per_frame=$(($(arm_difference "$measured" bench_frame_run "$scene" $((warm_up - 1)) @) / measured))
    printf '%-26s %14d %12s %14d %14s\n' "$scene" "$per_frame" "$(per_pixel "$per_frame")" \
      "$arm_per_frame" "$(per_pixel "$arm_per_frame")"
  else
    printf '%-26s %14d %12s\n' "$scene" "$per_frame" "$(per_pixel "$per_frame")"
  fi
  tail -n +2 "$out/run" | sed 's/^/    /'
  if [ -n "$counter_build" ]; then
    "$counter_build/bench/bench_frame_run" "$scene" "$warm_up" "$measured" | tail -n +2 | sed 's/^/    /'
  fi
done
