#!/usr/bin/env bash
# Builds the handheld's program with its own toolchain and writes the directory
# to copy to the card: OUT/corvane with the program, its start script and the
# sample scenario (tools/device-package.sh).
#   tools/make-device-package.sh [OUT]    (default build-device/card)
# The toolchain is built once into its cache (tools/make-armv4t-sysroot.sh);
# the build is build-device, or CORVANE_DEVICE_BUILD.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 1 ]; then
  sed -n '2,7p' "$0" >&2
  exit 2
fi
build=${CORVANE_DEVICE_BUILD:-build-device}
out=${1:-$build/card}

toolchain=$(tools/make-armv4t-sysroot.sh | tail -n 1)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armv4t-toolchain.cmake" \
  -DCORVANE_ARMV4T_TOOLCHAIN="$toolchain" \
  -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target corvane build_scenario
tools/check-armv4t-code.sh "$build/corvane" "$toolchain/bin/arm-linux-musleabi-objdump"
# The scenario builder runs here as the handheld's processor.
tools/device-package.sh "$build/corvane" "$build/tools/build_scenario" \
  "$toolchain/bin/arm-linux-musleabi-strip" "$out" qemu-arm -cpu ti925t -L "$build/emulator-root"
