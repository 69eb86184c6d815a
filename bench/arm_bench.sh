# shellcheck shell=bash
# Sourced by the bench/instructions_per_*.sh scripts (from the checkout's top):
# the ARM instructions of the benchmark programs built for the handheld
# (ARMv4T), run under qemu-arm as its processor (-cpu ti925t) and counted by
# the counting tool's count.sh.
#
#   arm_bench_start TARGET...   finds the device benchmark build, configures it
#                               when missing and builds the TARGETs in it; sets
#                               arm_build to it, or to nothing (saying why on
#                               stderr) when there are no ARM figures to give
#   arm_count PROGRAM ARGS...   prints the instructions a whole run of
#                               $arm_build/bench/PROGRAM ARGS takes
#   arm_difference N PROGRAM ARGS...
#                               prints the instructions of N repetitions: a
#                               run with N+1 in place of the argument @ less
#                               a run with 1 there
#
# A piece of work is that difference divided by N: start-up, loading and exit
# cancel out.
#
# CORVANE_ARM_BENCH_BUILD names the build directory (default
# build-device-bench; empty for no ARM figures). A missing one is configured
# with the toolchain CORVANE_ARMV4T_TOOLCHAIN names, or else the one
# tools/make-armv4t-sysroot.sh last built into its cache. CORVANE_ARM_COUNT
# names the counting tool's directory (default shared/tools/arm-count beside
# the checkout, or beside the main checkout when this is a git worktree).

arm_build=
arm_tool=

arm_bench_start() {
  local build=${CORVANE_ARM_BENCH_BUILD-build-device-bench}
  [ -n "$build" ] || return 0

  if [ -n "${CORVANE_ARM_COUNT:-}" ]; then
    arm_tool=$CORVANE_ARM_COUNT
  else
    local common
    arm_tool=$PWD/../shared/tools/arm-count
    common=$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
    if [ ! -x "$arm_tool/count.sh" ] && [ -n "$common" ]; then
      arm_tool=$(dirname "$common")/../shared/tools/arm-count
    fi
  fi
  if [ ! -x "$arm_tool/count.sh" ]; then
    echo "no ARM figures: no counting tool at $arm_tool (CORVANE_ARM_COUNT names its directory)" >&2
    return 0
  fi
  if ! command -v qemu-arm >/dev/null; then
    echo "no ARM figures: qemu-arm is missing (the Debian package qemu-user)" >&2
    return 0
  fi

  if [ ! -f "$build/CMakeCache.txt" ]; then
    local toolchain=${CORVANE_ARMV4T_TOOLCHAIN:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/armv4t}
    if [ ! -f "$toolchain/versions" ]; then
      echo "no ARM figures: no ARMv4T toolchain at $toolchain (tools/make-armv4t-sysroot.sh builds it)" >&2
      return 0
    fi
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armv4t-toolchain.cmake" \
      -DCORVANE_ARMV4T_TOOLCHAIN="$(realpath "$toolchain")" \
      -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON >/dev/null
  fi
  # Its programs run under qemu-arm -L emulator-root, where /dev/mem is /dev/null.
  if ! grep -q '^CORVANE_ARMV4T_TOOLCHAIN:PATH=.' "$build/CMakeCache.txt" ||
     ! grep -q '^CORVANE_BENCH:BOOL=ON' "$build/CMakeCache.txt" || [ ! -d "$build/emulator-root" ]; then
    echo "$build is not the device build with benchmarks (the ARMv4T toolchain file, CORVANE_BENCH=ON)" >&2
    exit 1
  fi
  local log
  log=$(cmake --build "$build" -j 4 --target "$@" 2>&1) || {
    echo "$log" >&2
    exit 1
  }
  arm_build=$build
}

arm_count() {
  local program=$1 line errors
  shift
  # What the program says on stderr is shown only when it fails.
  errors=$(mktemp)
  line=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$arm_tool/count.sh" "$arm_build/emulator-root" -cpu ti925t "$arm_build/bench/$program" "$@" 2>"$errors") || {
    cat "$errors" >&2
    rm -f "$errors"
    echo "$arm_build/bench/$program $* failed under qemu-arm" >&2
    return 1
  }
  rm -f "$errors"
  case $line in
    "insns "*) echo "${line#insns }" ;;
    *)
      echo "count.sh printed no count for $program $*: $line" >&2
      return 1
      ;;
  esac
}

arm_difference() {
  local n=$1 program=$2 big=() one=() a
  shift 2
  # The 1 is written with as many digits as N+1 (001 beside 101): arguments
  # of one length leave the stack where it was, and start-up costs a few
  # instructions more or less with the stack's alignment.
  for a in "$@"; do
    if [ "$a" = @ ]; then
      big+=($((n + 1)))
      one+=("$(printf '%0*d' ${#big[-1]} 1)")
    else
      big+=("$a")
      one+=("$a")
    fi
  done
  a=$(arm_count "$program" "${big[@]}")
  echo $((a - $(arm_count "$program" "${one[@]}")))
}
