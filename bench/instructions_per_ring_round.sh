#!/usr/bin/env bash
# Prints the instructions one round of the ring protocol takes among eight
# machines over the in-process network (the tests' simulated network, its
# virtual clock and event queue included), without loss and with 10 % loss,
# and the share of the ring machines' own packet handling and timer tasks in
# it, counted by callgrind over the measured rounds of bench_ring_round_run
# (after a warm-up) in a release build:
#   bench/instructions_per_ring_round.sh [BUILD-DIRECTORY]    (default build-rel)
# Needs valgrind (the Debian package of that name). The build directory is
# configured as a release build when missing.
# Each figure is followed by the ARM one when the handheld's device build of
# the benchmarks can be had (CORVANE_ARM_BENCH_BUILD, default
# build-device-bench, configured when missing; bench/arm_bench.sh): the same
# rounds, as the difference of a run measuring N+1 rounds and one measuring 1.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-rel}
warm_up=30
measured=300

# shellcheck source=bench/release_bench.sh
. bench/release_bench.sh
count_script_start "$build" 8 bench_ring_round_run
count() {
  local loss=$1
  run=$((run + 1))
  callgrind_run "$out" "$run" '*run_measured_rounds*' -- \
    "$build/bench/bench_ring_round_run" "$warm_up" "$measured" "$loss"
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind.$run")
  ring=$(callgrind_annotate --inclusive=yes "$out/callgrind.$run" 2>/dev/null |
    awk '/RingMachine::(handle_packet|run_task)\(/ { gsub(",", "", $1); sum += $1 } END { print sum + 0 }')
  echo "$(head -n 1 "$out/run.$run"): $((total / measured)) instructions per round," \
    "$((ring / measured)) of them in the ring machines"
  if [ -n "$arm_build" ]; then
    local work
    work=$(arm_difference "$measured" bench_ring_round_run "$warm_up" @ "$loss")
    echo "  ARM: $((work / measured)) instructions per round"
  fi
}
count 0
count 10
