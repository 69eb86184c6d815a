#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when missing.
#   tools/install-deps.sh [--armel-sysroot DIR]
# With --armel-sysroot, also the ARM cross compiler and emulator, and the armel
# sysroot in DIR (tools/make-armel-sysroot.sh).
set -euo pipefail

armel_sysroot=
if [ "${1:-}" = --armel-sysroot ] && [ -n "${2:-}" ]; then
  armel_sysroot=$2
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--armel-sysroot DIR]" >&2
  exit 2
fi

packages=(
  build-essential cmake ninja-build pkg-config python3
  libsdl1.2-dev libsdl-net1.2-dev libexpat1-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fondu
  sox # synthesises the sample scenario's sounds and music and the mixer tests' samples, and measures them
  imagemagick # reads and writes the PICT pictures the picture tests compare
  xvfb xdotool x11-apps # the real-window test: an X server, scripted keys, xwd
  clang libclang-rt-dev # the libFuzzer build of fuzz/run.sh
  iproute2 nftables # the network games' machines in namespaces, and their lost datagrams
)

if [ -n "$armel_sysroot" ]; then
  packages+=(g++-arm-linux-gnueabi qemu-user)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  else
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -n "$armel_sysroot" ]; then
  "$(dirname "$0")/make-armel-sysroot.sh" "$armel_sysroot"
fi
