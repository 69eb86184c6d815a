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
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-rel}
seconds=10
buffers=$(( (seconds * 22050 + 255) / 256 ))

if ! command -v valgrind >/dev/null; then
  echo "valgrind is missing: install the Debian package valgrind" >&2
  exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j 4 --target bench_mixer_run >/dev/null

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
}
count 16 stereo
count 16 mono
count 8 stereo
count 8 mono
