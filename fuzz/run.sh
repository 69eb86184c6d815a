#!/usr/bin/env bash
# Builds the libFuzzer targets and runs them all at once for a given time,
# sharing the cores among them:
#
#   fuzz/run.sh SECONDS [TARGET...]
#
# FUZZ_CORES sets the cores used (default: all), FUZZ_BUILD the build
# directory (default: build-fuzz). Per target, under the build directory:
#   seeds/<t>     the seed corpus, written anew by fuzz_seeds
#   corpus/<t>    the working corpus, kept from run to run
#   findings/<t>  crashes, leaks, timeouts and out-of-memory inputs (a run
#                 stopped by a signal leaves the inputs then running there too)
#   logs/<t>.log  libFuzzer's output
# fuzz/corpus/<t> (the committed inputs) is read as well. A target may have
# fuzz/<t>.dict (a libFuzzer dictionary) and fuzz/<t>.options (extra flags on
# one line; {fuzz} stands for the fuzz directory).
# With SECONDS 0 the targets only replay their corpora once.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift

tools/install-deps.sh
build=${FUZZ_BUILD:-build-fuzz}
cmake -C fuzz/fuzz_build.cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-8}" --target fuzz_all

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
done

root=$(pwd)
cd "$build"
here=$(pwd)
rm -rf seeds
mkdir -p seeds corpus findings logs work
# The targets' scratch files, and libFuzzer's own, go to a directory of this
# run (in memory when it can) that is removed at its end.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
scratch=$(mktemp -d "$base/corvane-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
export TMPDIR=$scratch
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
./fuzz/fuzz_seeds seeds "${targets[@]}" >logs/seeds.log 2>&1

# Findings of earlier runs stay beside this run's; only this run's count.
touch logs/run-start
cores=${FUZZ_CORES:-$(nproc)}
workers=$((cores / ${#targets[@]}))
[ "$workers" -ge 1 ] || workers=1

pids=()
for t in "${targets[@]}"; do
  # A target whose seeds are all committed has no seed writer.
  mkdir -p "corpus/$t" "findings/$t" "seeds/$t"
  flags=(-timeout=10 -rss_limit_mb=1536 -close_fd_mask=3 -artifact_prefix="$here/findings/$t/")
  [ -f "$root/fuzz/$t.dict" ] && flags+=(-dict="$root/fuzz/$t.dict")
  if [ -f "$root/fuzz/$t.options" ]; then
    read -r -a extra < <(sed "s|{fuzz}|$root/fuzz|g" "$root/fuzz/$t.options")
    flags+=("${extra[@]}")
  fi
  if [ "$seconds" -eq 0 ]; then
    flags+=(-runs=0)
  else
    flags+=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds")
  fi
  # Each target runs in a directory of its own: the log file of the
  # program is written where it runs.
  mkdir -p "work/$t"
  (cd "work/$t" && exec "$here/fuzz/fuzz_$t" "${flags[@]}" \
      "$here/corpus/$t" "$here/seeds/$t" "$root/fuzz/corpus/$t") >"logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
done

printf '%-16s %14s %10s  %s\n' target executions findings "findings directory"
for t in "${targets[@]}"; do
  # The last status line of the parent (fork mode) or of the one process.
  execs=$(grep -oE '^#[0-9]+' "logs/$t.log" | tail -1 | tr -d '#')
  found=$(find "findings/$t" -maxdepth 1 -type f -newer logs/run-start | wc -l)
  printf '%-16s %14s %10s  %s\n' "$t" "${execs:-0}" "$found" "$build/findings/$t"
  [ "$found" -eq 0 ] || status=1
done
exit $status
