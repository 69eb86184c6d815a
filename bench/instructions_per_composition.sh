#!/usr/bin/env bash
# Prints the instructions the composition of one frame takes, counted by
# callgrind over the measured frames of bench_compose_run in a release
# build: the pixel doubling of the 320x160 world into the 640x320 area, the
# blit of the 640x160 HUD area and the blit of a 640x320 world at full size,
# at 2 bytes a pixel (the handheld's 16-bit screen) and at 1 and 4; then a
# whole game frame at the handheld's mode (the world at the default size,
# doubled, the HUD and the tick), with and without the HUD's updates (their
# difference is the HUD's redraw with its blits), counted as the difference
# of a run of N+1 frames and one of 1:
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
game_frames=90

# shellcheck source=bench/release_bench.sh
. bench/release_bench.sh
release_bench_build "$build" 4 bench_compose_run
. bench/arm_bench.sh
arm_bench_start bench_compose_run

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# callgrind over a run of bench_compose_run ARGS, counting only the calls of
# functions matching COLLECT (everything when empty): what the run says last,
# then the instructions.
callgrind_count() {
  local collect=$1 toggle=()
  shift
  if [ -n "$collect" ]; then
    toggle=(--toggle-collect="*$collect*")
  fi
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind" "${toggle[@]}" \
    "$build/bench/bench_compose_run" "$@" >"$out/run" 2>"$out/valgrind" || {
    cat "$out/valgrind" >&2
    exit 1
  }
  tail -n 1 "$out/run"
  awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind"
}

count() {
  local what=$1 bytes=$2 collect=$3 counted
  counted=$(callgrind_count "$collect" "$what" "$bytes" "$frames")
  echo "$(head -n 1 <<<"$counted"): $(($(tail -n 1 <<<"$counted") / frames)) instructions per frame"
  if [ -n "$arm_build" ]; then
    echo "  ARM: $(($(arm_difference "$frames" bench_compose_run "$what" "$bytes" @) / frames)) instructions per frame"
  fi
}

# Whole game frames: the level's load and the settling ticks cancel out in
# the difference of a run of N+1 frames and one of 1 (written with as many
# digits, as arm_difference does). Sets per_frame and arm_per_frame.
count_game() {
  local what=$1 n=$((game_frames + 1)) big one
  big=$(callgrind_count "" "$what" 2 "$n")
  one=$(callgrind_count "" "$what" 2 "$(printf '%0*d' ${#n} 1)")
  per_frame=$((($(tail -n 1 <<<"$big") - $(tail -n 1 <<<"$one")) / game_frames))
  echo "$(head -n 1 <<<"$big"): $per_frame instructions per frame"
  if [ -n "$arm_build" ]; then
    arm_per_frame=$(($(arm_difference "$game_frames" bench_compose_run "$what" 2 @) / game_frames))
    echo "  ARM: $arm_per_frame instructions per frame"
  fi
}

for bytes in 2 1 4; do
  count doubling "$bytes" measure_doubling
  count hud "$bytes" measure_hud_blit
  count full "$bytes" measure_world_blit
done
count_game game
with_hud=$per_frame arm_with_hud=${arm_per_frame:-}
count_game game-without-hud
echo "the HUD's redraw with its blits: $((with_hud - per_frame)) instructions per frame"
if [ -n "$arm_build" ]; then
  echo "  ARM: $((arm_with_hud - arm_per_frame)) instructions per frame"
fi
