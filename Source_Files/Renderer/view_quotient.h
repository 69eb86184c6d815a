// The divisions of a view-space product by a depth, as in a projection to
// the screen.
#ifndef CORVANE_VIEW_QUOTIENT_H
#define CORVANE_VIEW_QUOTIENT_H

#include "cstypes.h"

// n / d truncated toward zero, exactly as the 64-bit division gives it.
// The handheld has no divide instruction and its 64-bit division routine is
// several times the length of the 32-bit one, so the quotient comes from the
// 32-bit unsigned division of the sizes whenever n's size fits 32 bits: a
// view-space coordinate (below 2^17 in size) times a projection scale (at
// most 2^15) always does.  Anything larger, and d == 0, divides in 64 bits.
inline int64 view_quotient(int64 n, int32 d)
{
  const bool negative_n = n < 0, negative_d = d < 0;
  const uint64 size = negative_n ? uint64(0) - uint64(n) : uint64(n);
  const uint32 divisor = negative_d ? uint32(0) - uint32(d) : uint32(d);
  if ((size >> 32) != 0 || divisor == 0)
    return n / d;
  const uint32 q = uint32(size) / divisor;
  return negative_n != negative_d ? -int64(q) : int64(q);
}

#endif
