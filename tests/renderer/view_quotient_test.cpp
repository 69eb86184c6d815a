// The view-space quotient against the 64-bit division it stands for.
#include <gtest/gtest.h>

#include <climits>

#include "view_quotient.h"

namespace {

// The first operands whose quotient differs from n / d, or none.
struct mismatch {
  int64 n = 0;
  int32 d = 0;
  long count = 0;
};

void compare(mismatch& m, int64 n, int32 d)
{
  if (view_quotient(n, d) == n / d)
    return;
  if (m.count++ == 0) {
    m.n = n;
    m.d = d;
  }
}

} // namespace

// Around each size where the division changes its form (32 bits, the sign
// bit of 32 bits) and at the ends of both ranges, with divisors of every sign.
TEST(ViewQuotient, EdgesOfTheOperandsGiveTheWideQuotient)
{
  const int64 two32 = int64(1) << 32;
  const int64 numerators[] = {0,         1,         -1,        7,          -7,         INT32_MAX, INT32_MIN,
                              two32 / 2, two32 - 1, 1 - two32, two32,      -two32,     two32 + 5, -two32 - 5,
                              INT64_MAX, INT64_MIN + 1, 3037000499LL, -4294934528LL};
  const int32 divisors[] = {1, -1, 2, -3, 7, 191, 32767, -32768, 131071, INT32_MAX, INT32_MIN};
  mismatch m;
  for (const int64 n : numerators)
    for (const int32 d : divisors)
      compare(m, n, d);
  EXPECT_EQ(m.count, 0) << "first at " << m.n << " / " << m.d;
}

// Every lateral or height a view-space point can have (below 2^17 in size)
// times the projection scales from the widest view to the narrowest (the
// largest the projection stores, and its negative), over depths from one
// unit to the farthest.
TEST(ViewQuotient, EveryReachableProjectionGivesTheWideQuotient)
{
  const int32 scales[] = {1, 191, 597, 32767, -32768};
  const int32 depths[] = {1, 3, 1024, 65535, 131071};
  mismatch m;
  for (int32 coordinate = -131072; coordinate < 131072; ++coordinate)
    for (const int32 scale : scales)
      for (const int32 depth : depths)
        compare(m, int64(coordinate) * scale, depth);
  EXPECT_EQ(m.count, 0) << "first at " << m.n << " / " << m.d;
}
