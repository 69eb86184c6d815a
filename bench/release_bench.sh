# shellcheck shell=bash
# Sourced by the bench/instructions_per_*.sh scripts (from the checkout's top):
#
#   release_bench_build BUILD JOBS TARGET
#       stops the script when valgrind is missing, configures BUILD as a
#       release build when it is missing and builds TARGET in it with JOBS jobs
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
