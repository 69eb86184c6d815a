#!/usr/bin/env bash
# Prints the instructions one load of a grid level stored fresh takes (a new
# game on it: the level read, checked and precomputed, then entered), for
# the stepped grid of 24 x 24 rooms and, for the growth with the rooms, for
# grids of 8 x 8 to 46 x 46 rooms (bench_level_load_run says what they
# hold).  The x86 figure is counted by callgrind over the measured loads of
# bench_level_load_run after a warm-up load, in a release build:
#   bench/instructions_per_level_load.sh [BUILD-DIRECTORY [DEVICE-BUILD-DIRECTORY]]
# (defaults build-rel and build-device-bench).  When the device benchmark
# build exists (configured with the handheld's toolchain and CORVANE_BENCH),
# the ARM figure is printed beside it: the instructions of a run of N + 1
# loads less those of a run of 1, over N, counted under qemu-arm as an
# ARMv4T by the counting tool (../shared/tools/arm-count, or ARM_COUNT_TOOL
# naming its count.sh).
# Needs valgrind (the Debian package of that name). The build directory is
# configured as a release build when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-rel}
device_build=${2:-build-device-bench}
measured=2

if ! command -v valgrind >/dev/null; then
  echo "valgrind is missing: install the Debian package valgrind" >&2
  exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j 4 --target bench_level_load_run >/dev/null

counter=${ARM_COUNT_TOOL:-}
if [ -z "$counter" ]; then
  for candidate in ../shared/tools/arm-count/count.sh ../../shared/tools/arm-count/count.sh; do
    if [ -x "$candidate" ]; then
      counter=$(realpath "$candidate")
      break
    fi
  done
fi
arm=false
if [ -f "$device_build/CMakeCache.txt" ] && [ -n "$counter" ] && [ -x "$counter" ]; then
  cmake --build "$device_build" -j 4 --target bench_level_load_run >/dev/null
  arm=true
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mkdir -p "$out/root"
arm_count() {
  "$counter" "$out/root" -cpu ti925t "$device_build/bench/bench_level_load_run" "$@" 2>/dev/null |
    awk '/^insns / { print $2 }'
}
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
  if $arm; then
    local one more
    one=$(arm_count "$kind" "$side" 1 0)
    more=$(arm_count "$kind" "$side" 1 "$measured")
    line="$line, $(((more - one) / measured)) ARM"
  fi
  echo "$line"
}
count stepped 24
for side in 8 12 24 46; do
  count open "$side"
done
for side in 8 12; do
  count stepped "$side"
done
