#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test
# (on x86-64 also each test program whole in one process, shuffled); then builds the same
# suite for the handheld, an ARMv4T, with its own toolchain (tools/make-armv4t-sysroot.sh)
# and runs it under qemu-user as that processor.
#   ./test.sh              both suites
#   ./test.sh --x86-only   the x86-64 suite alone, for quick work
#   ./test.sh --armel      the x86-64 suite, then the ARM suite built for Debian's armel
#                          (ARMv5TE), which needs no toolchain of its own
set -euo pipefail
cd "$(dirname "$0")"

armel=false
armv4t=true
case "${1:-}" in
  "") ;;
  --x86-only) armv4t=false ;;
  --armel) armel=true armv4t=false ;;
  *)
    echo "usage: $0 [--x86-only | --armel]" >&2
    exit 2
    ;;
esac

build=${CORVANE_TEST_BUILD:-build-test}
arm_build=${CORVANE_ARM_BUILD:-build-arm}
# The armel sysroot and its downloaded packages, kept between runs.
armel_dir=${CORVANE_ARMEL_DIR:-build-armel}
armv4t_build=${CORVANE_ARMV4T_BUILD:-build-armv4t}

times=()
mark=$SECONDS
phase_done() {
  times+=("$1 $((SECONDS - mark)) s")
  mark=$SECONDS
}

if $armel; then
  tools/install-deps.sh --armel-sysroot "$armel_dir"
else
  tools/install-deps.sh
fi
if $armv4t; then
  # Built once into a cache outside the checkout (its last line names it).
  armv4t_toolchain=$(tools/make-armv4t-sysroot.sh | tail -n 1)
fi
phase_done "install and toolchain"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
phase_done "x86-64 build"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Tests that cannot run on this machine say why in skip-notes/ (the
# network games need root for their namespaces); the reasons close the run.
rm -rf "$build/skip-notes"
x86_status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || x86_status=$?
if compgen -G "$build/skip-notes/*.txt" >/dev/null; then
  echo "Skipped, and why:"
  sed 's/^/  /' "$build"/skip-notes/*.txt
fi
[ "$x86_status" -eq 0 ] || exit "$x86_status"
phase_done "x86-64 tests"

if $armel; then
  # Release flags (with the project's -fwrapv -ffp-contract=off), no sanitizers. The
  # x86-64 build is the host whose world hashes the ARM suite compares with its own.
  cmake -S . -B "$arm_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armel-toolchain.cmake" \
    -DCORVANE_ARMEL_SYSROOT="$(realpath "$armel_dir/root")" \
    -DCORVANE_HOST_BINARY_DIR="$(realpath "$build")" \
    -DCORVANE_BENCH=OFF >/dev/null
  cmake --build "$arm_build" -j "$(nproc)"
  phase_done "armel build"
  (cd "$arm_build" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
  phase_done "armel tests"
fi

if $armv4t; then
  cmake -S . -B "$armv4t_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armv4t-toolchain.cmake" \
    -DCORVANE_ARMV4T_TOOLCHAIN="$armv4t_toolchain" \
    -DCORVANE_HOST_BINARY_DIR="$(realpath "$build")" \
    -DCORVANE_BENCH=OFF >/dev/null
  cmake --build "$armv4t_build" -j "$(nproc)"
  tools/check-armv4t-code.sh "$armv4t_build/corvane"
  phase_done "ARMv4T build"
  (cd "$armv4t_build" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
  phase_done "ARMv4T tests"
fi

echo "Times: $(IFS=,; echo "${times[*]}" | sed 's/,/, /g'); whole run $SECONDS s"
