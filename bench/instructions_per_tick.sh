#!/usr/bin/env bash
# Prints the instructions one world tick takes in a game of one and of eight
# players on the sample scenario's largest level, and of one player in the
# fight room with 30 monsters, counted by callgrind over the measured ticks
# of bench_tick_run (after a warm-up) in a release build.  The fight is
# measured at its height, once every monster is awake (ticks 31 to 90), and
# over its first 23 seconds, while they fall; and of the busiest level script
# of the sample scenario, the Cistern Gate's alarm: the 120 ticks from the
# tick after the key is taken, through the alarm's procedure and the fighters'
# walk to the ledge, with the share of the script's interpreter in them:
#   bench/instructions_per_tick.sh [BUILD-DIRECTORY]    (default build-rel)
# Needs valgrind (the Debian package of that name). The build
# directory is configured as a release build when missing.
# Each figure is followed by the ARM one when the handheld's device build of
# the benchmarks can be had (CORVANE_ARM_BENCH_BUILD, default
# build-device-bench, configured when missing; bench/arm_bench.sh): the same
# ticks, as the difference of a run measuring N+1 ticks and one measuring 1.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-rel}
warm_up=90
measured=600

# shellcheck source=bench/release_bench.sh
. bench/release_bench.sh
release_bench_build "$build" 8 bench_tick_run
. bench/arm_bench.sh
arm_bench_start bench_tick_run

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
run=0
count() {
  run=$((run + 1))
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$run" \
    --toggle-collect='*run_measured_ticks*' \
    "$build/bench/bench_tick_run" "$@" >"$out/run.$run" 2>"$out/valgrind.$run" || {
    cat "$out/valgrind.$run" >&2
    exit 1
  }
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind.$run")
  ticks=${*: -1}
  echo "$(head -n 1 "$out/run.$run"): $((total / ticks)) instructions per tick"
  if [ -n "$arm_build" ]; then
    # The run of one tick ends where the measured ticks begin, so that the
    # difference counts the same ticks (without a warm-up, ticks 2 to N+1).
    local lead=("${@:1:$#-2}") warm=${*: -2:1} work
    if [ "$warm" -gt 0 ]; then
      warm=$((warm - 1))
    fi
    work=$(arm_difference "$ticks" bench_tick_run "${lead[@]}" "$warm" @)
    echo "  ARM: $((work / ticks)) instructions per tick"
  fi
}
count 1 "$warm_up" "$measured"
count 8 "$warm_up" "$measured"
count fight 15 30 60
count fight 15 0 690

# The alarm: the whole tick and, of it, what the level script's interpreter
# takes (run_script_tick, counted inclusively within the measured ticks).
alarm_ticks=120
run=$((run + 1))
valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$run" \
  --toggle-collect='*run_measured_ticks*' \
  "$build/bench/bench_tick_run" alarm "$alarm_ticks" >"$out/run.$run" 2>"$out/valgrind.$run" || {
  cat "$out/valgrind.$run" >&2
  exit 1
}
total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind.$run")
script=$(callgrind_annotate --inclusive=yes "$out/callgrind.$run" 2>/dev/null |
  awk '/run_script_tick\(/ { gsub(",", "", $1); print $1; exit }')
echo "$(head -n 1 "$out/run.$run"): $((total / alarm_ticks)) instructions per tick," \
  "$((${script:-0} / alarm_ticks)) of them in the level script"
if [ -n "$arm_build" ]; then
  work=$(arm_difference "$alarm_ticks" bench_tick_run alarm @)
  echo "  ARM: $((work / alarm_ticks)) instructions per tick"
fi
