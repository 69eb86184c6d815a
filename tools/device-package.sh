#!/usr/bin/env bash
# Fills the directory a player copies to the handheld's card:
#   OUT/corvane/corvane      the device's program (static, stripped)
#   OUT/corvane/corvane.gpe  the start script the handheld's menu runs
#   OUT/corvane/data/        the sample scenario, written by the device's own builder
#   tools/device-package.sh PROGRAM BUILDER STRIP OUT [EMULATOR WORDS...]
# The builder runs through the emulator's words (qemu-arm -cpu ti925t ...) on a
# machine that is not an ARM. OUT/corvane is made afresh.
set -euo pipefail

if [ $# -lt 4 ]; then
  sed -n '2,8p' "$0" >&2
  exit 2
fi
program=$1 builder=$2 strip=$3 out=$4
shift 4

package=$out/corvane
rm -rf "$package"
mkdir -p "$package"
"$strip" -o "$package/corvane" "$program"
chmod 755 "$package/corvane"
"$@" "$builder" "$package/data" >/dev/null

# The menu starts a .gpe with the card's directory of its own; the game reads
# ./data and keeps its log and control scheme beside itself, and hands the
# device back to the menu when it ends.
cat >"$package/corvane.gpe" <<'SCRIPT'
#!/bin/sh
cd "$(dirname "$0")" || exit 1
exec ./corvane "$@"
SCRIPT
chmod 755 "$package/corvane.gpe"
echo "$package"
