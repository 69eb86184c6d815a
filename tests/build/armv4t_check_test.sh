#!/usr/bin/env bash
# tools/check-armv4t-code.sh refuses what an ARMv4T lacks and passes what it has:
# objects assembled here with the toolchain, each instruction by its encoding.
#   tests/build/armv4t_check_test.sh CHECK GCC OBJDUMP
set -euo pipefail
check=$1 gcc=$2 objdump=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

assemble() {
  local name=$1
  shift
  {
    echo '.syntax unified'
    echo '.arm'
    echo '.text'
    echo ".global $name"
    echo ".type $name,%function"
    echo "$name:"
    printf '  %s\n' "$@"
  } >"$dir/$name.s"
  "$gcc" -c "$dir/$name.s" -o "$dir/$name.o"
}

# What an ARM920T runs, among them the long multiplies, bx and bkpt.
assemble allowed '.inst 0xe12fff1e' '.inst 0xe0c10392' '.inst 0xe0a10392' '.inst 0xe0000291' \
  '.inst 0xe1200070' '.inst 0xe59f0004' '.inst 0xe92d4010' '.inst 0xe1a00000' '.inst 0xe1020091'
if ! out=$("$check" "$dir/allowed.o" "$objdump"); then
  echo "ARMv4T instructions refused:"
  echo "$out"
  failures=$((failures + 1))
fi

# One of each kind the ARM920T lacks, with the mnemonic objdump gives it.
refused=(
  'blx:0xe12fff30' 'clz:0xe16f0f10' 'ldrd:0xe1c020d0' 'strd:0xe1c020f0' 'smulbb:0xe1600080'
  'qadd:0xe1010052' 'pld:0xf5d0f000' 'ldrex:0xe1920f9f' 'rev:0xe6bf0f30' 'uxtb:0xe6ef0070'
  'dmb:0xf57ff05b' 'movw:0xe3000000' 'smlabb:0xe1000080' 'clzeq:0x016f0f10' 'vldr:0xed900b00'
)
for entry in "${refused[@]}"; do
  mnemonic=${entry%%:*}
  assemble "lacks_$mnemonic" '.inst 0xe1a00000' ".inst ${entry#*:}" '.inst 0xe12fff1e'
  if out=$("$check" "$dir/lacks_$mnemonic.o" "$objdump"); then
    echo "$mnemonic passed the check: $out"
    failures=$((failures + 1))
  elif ! grep -Eq "^ +1 $mnemonic " <<<"$out"; then
    echo "$mnemonic not named once in the refusal:"
    echo "$out"
    failures=$((failures + 1))
  fi
done

# The C library's ARMv7 atomics are chosen at start-up and never run on an ARMv4T.
assemble __a_cas_v7 '.inst 0xe1920f9f' '.inst 0xf57ff05b'
if ! out=$("$check" "$dir/__a_cas_v7.o" "$objdump"); then
  echo "the C library's ARMv7 atomics refused:"
  echo "$out"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "every case as expected"
exit $((failures > 0))
