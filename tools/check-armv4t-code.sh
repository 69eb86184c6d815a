#!/usr/bin/env bash
# Refuses an ARM program that holds instructions the handheld's ARM920T (ARMv4T)
# does not have: ARMv5 and later (blx, clz, ldrd/strd, pld, the DSP multiplies and
# saturating adds, the v6 exclusives, extends and SIMD, barriers, Thumb-2) and any
# floating-point coprocessor. bkpt is allowed: it only ever runs under a debugger.
#   tools/check-armv4t-code.sh PROGRAM [OBJDUMP]
# Prints each refused instruction's count and where it first appears; exits 1 if
# there are any. objdump decodes every architecture's instructions whatever the
# file's attributes say, so nothing is hidden from it.
#
# Two kinds of routine are not refused, since an ARMv4T never runs them: the C
# library's atomics for ARMv6 and ARMv7 (one routine per processor generation,
# chosen at start-up from what the kernel reports; an ARMv4T takes the kernel's
# helpers), and the unwinder's save and restore of VFP and iWMMXt registers, called
# only for frames whose unwind entries say they saved those registers, which
# soft-float code never does.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 PROGRAM [OBJDUMP]" >&2
  exit 2
fi
program=$1
objdump=${2:-arm-linux-gnueabi-objdump}

cond='(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)'
refused=(
  # ARMv5T, v5TE
  blx bxj clz ldrd strd pld pli
  'smul[bt][bt]' 'smulw[bt]' 'smla[bt][bt]' 'smlaw[bt]' 'smlal[bt][bt]'
  qadd qsub qdadd qdsub mcrr mrrc mcrr2 mrrc2 'ldc2l?' 'stc2l?' mcr2 mrc2 cdp2
  # ARMv6, v6K, v6T2
  'ldrex[bhd]?' 'strex[bhd]?' clrex rev rev16 revsh rbit
  '[su]xta?(b|h|b16)' sel 'u?sada?8' umaal '[su]sat(16)?' 'pkh(bt|tb)'
  'sm(u|la|ls)dx?' 'sm(la|ls)ldx?' 'smm(ul|la|ls)r?'
  '(s|q|sh|u|uq|uh)(add16|sub16|add8|sub8|asx|sax|addsubx|subaddx)'
  'cps(ie|id)?' setend 'srs[a-z]*' 'rfe[a-z]*' wfi wfe sev yield dbg smc hvc eret
  # ARMv7 and Thumb-2
  dmb dsb isb movw movt '[su]bfx' bfi bfc mls sdiv udiv cbn?z 'it[te]*' tbb tbh
  # VFP, NEON and the older FPA: the ARM920T has no floating-point unit
  'v[a-z][a-z0-9.]*' 'f[a-z][a-z0-9]*'
)
never_run='^<(__a_(cas|barrier)_v[67]|__gnu_Unwind_(Save|Restore)_(VFP|VFP_D|VFP_D_16_to_31|WMMXD|WMMXC))>$'
pattern="^(($(IFS='|'; echo "${refused[*]}"))$cond?|(ldr|str)${cond}d)([.][wn])?\$"

if [ ! -f "$program" ]; then
  echo "$program: no such file" >&2
  exit 2
fi

report=$("$objdump" -d --no-show-raw-insn "$program" | awk -F '\t' -v pattern="$pattern" -v skip="$never_run" '
  /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ /, "", fn); sub(/:$/, "", fn); next }
  /^ *[0-9a-f]+:\t/ && fn !~ skip {
    m = $2
    sub(/ +$/, "", m)
    if (m ~ pattern) {
      count[m]++
      if (!(m in first)) first[m] = fn " " $1 " " m " " $3
    }
  }
  END { for (m in count) printf "%6d %-10s first in %s\n", count[m], m, first[m] }
' | sort -k1,1nr)

if [ -n "$report" ]; then
  echo "$program holds instructions an ARMv4T lacks:"
  echo "$report"
  exit 1
fi
echo "$program: ARMv4T instructions only"
