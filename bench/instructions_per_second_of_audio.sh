#!/usr/bin/env bash
# Prints the instructions the mixer's callback takes for one second of audio
# and for one callback buffer of 256 frames, with all fifteen channels busy
# (twelve sounds of 8- and 16-bit samples at several pitches, 16-bit stereo
# music, an 8-bit sound resource and network audio), in each output format,
# counted by callgrind over the measured seconds of bench_mixer_run (after a
# one-second warm-up) in a release build:
#   bench/instructions_per_second_of_audio.sh [BUILD-DIRECTORY]   (default build-rel)
# Needs valgrind (the Debian package of that name). The build
# directory is configured as a release build when missing.
# Each figure is followed by the ARM one when the handheld's device build of
# the benchmarks can be had (CORVANE_ARM_BENCH_BUILD, default
# build-device-bench, configured when missing; bench/arm_bench.sh): the
# difference of a run of SECONDS+1 and one of 1, over the buffers between.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-rel}
seconds=10
# The program mixes buffers of 256 frames at 22050 Hz, whole buffers a run.
buffers_for() { echo $((($1 * 22050 + 255) / 256)); }
buffers=$(buffers_for "$seconds")

# shellcheck source=bench/release_bench.sh
. bench/release_bench.sh
release_bench_build "$build" 4 bench_mixer_run
. bench/arm_bench.sh
arm_bench_start bench_mixer_run

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run=0
count() {
  run=$((run + 1))
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$run" \
    --toggle-collect='*run_measured_audio*' \
    "$build/bench/bench_mixer_run" "$seconds" "$@" >"$out/run.$run" 2>"$out/valgrind.$run" || {
    cat "$out/valgrind.$run" >&2
    exit 1
  }
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind.$run")
  echo "$(head -n 1 "$out/run.$run"): $((total / seconds)) instructions per second of audio," \
    "$((total / buffers)) per buffer"
  if [ -n "$arm_build" ]; then
    # The short run mixes what the long one mixes first: the warm-up and a
    # second. The difference is the buffers after.
    local work extra=$(($(buffers_for $((seconds + 1))) - $(buffers_for 1)))
    work=$(arm_difference "$seconds" bench_mixer_run @ "$@")
    echo "  ARM: $((work * 22050 / (256 * extra))) instructions per second of audio," \
      "$((work / extra)) per buffer"
  fi
}
count 16 stereo
count 16 mono
count 8 stereo
count 8 mono
