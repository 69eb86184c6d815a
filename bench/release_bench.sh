# shellcheck shell=bash
# Sourced by the bench/instructions_per_*.sh scripts (from the checkout's top):
#
#   release_bench_build BUILD JOBS TARGET
#       stops the script when valgrind is missing, configures BUILD as a
#       release build when it is missing and builds TARGET in it with JOBS jobs
#
#   callgrind_run OUT N TOGGLE [VALGRIND-OPTION...] -- PROGRAM [ARGUMENT...]
#       runs PROGRAM under callgrind, counting only inside the functions that
#       match TOGGLE: the counts go to OUT/callgrind.N, the program's output
#       to OUT/run.N; when it fails, valgrind's messages and that output go to
#       standard error and the script stops
#
#   count_script_start BUILD JOBS TARGET
#       the opening of a script that counts TARGET's instructions: the release
#       build above, the ARM counting when it can be had (bench/arm_bench.sh),
#       and a scratch directory $out, removed at exit, for runs numbered from
#       $run
#
release_bench_build() {
  local build=$1 jobs=$2 target=$3
  if ! command -v valgrind >/dev/null; then
    echo "valgrind is missing: install the Debian package valgrind" >&2
    exit 1
  fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" -j "$jobs" --target "$target" >/dev/null
}

callgrind_run() {
  local out=$1 n=$2 toggle=$3
  shift 3
  local options=()
  while [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  shift
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$n" "${options[@]}" \
    --toggle-collect="$toggle" "$@" >"$out/run.$n" 2>"$out/valgrind.$n" || {
    cat "$out/valgrind.$n" "$out/run.$n" >&2
    exit 1
  }
}

count_script_start() {
  local build=$1 jobs=$2 target=$3
  release_bench_build "$build" "$jobs" "$target"
  # shellcheck source=bench/arm_bench.sh
  . bench/arm_bench.sh
  arm_bench_start "$target"
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  run=0
}
