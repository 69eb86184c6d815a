// World math: tables, arctangent, random generators, distances, transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

#include "world.h"

namespace {

class WorldMath : public testing::Test {
protected:
  void SetUp() override { build_trig_tables(); }
};

// Entries computed outside the program (Python's math.cos and math.sin, each
// value truncated toward zero after adding 0.5): the truncation makes the
// negative half differ from plain rounding (sine[511] is -12, sine[1] 13).
TEST_F(WorldMath, TablesHoldTheTruncatedValuesAtKeyAngles)
{
  struct entry {
    int index;
    int sine, cosine, tangent;
  };
  const entry entries[] = {
      {0, 0, 1024, 0},       {1, 13, 1024, 13},       {32, 392, 946, 424},    {64, 724, 724, 1024},
      {100, 964, 345, 2861}, {192, 724, -723, -1025}, {255, 13, -1023, -13},  {256, 0, -1024, 0},
      {300, -525, -877, 612}, {320, -723, -723, 1024}, {448, -723, 724, -1022}, {511, -12, 1024, -12},
  };
  for (const entry& e : entries) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(sine_table[e.index], e.sine);
    EXPECT_EQ(cosine_table[e.index], e.cosine);
    EXPECT_EQ(tangent_table[e.index], e.tangent);
  }
  EXPECT_EQ(sine_table[128], 1024);
  EXPECT_EQ(cosine_table[128], 0);
  EXPECT_EQ(sine_table[384], -1024);
  EXPECT_EQ(cosine_table[384], 0);
  EXPECT_EQ(uint32(tangent_table[128]), 0x80000000u);
  EXPECT_EQ(uint32(tangent_table[384]), 0x80000000u);
}

// Weighted sums over the whole tables, from the same outside computation:
// any single wrong entry changes them.
TEST_F(WorldMath, WholeTablesMatchTheOutsideComputation)
{
  int64 sine_sum = 0, cosine_sum = 0, tangent_sum = 0;
  for (int i = 0; i < NUMBER_OF_ANGLES; ++i) {
    sine_sum += int64(sine_table[i]) * i;
    cosine_sum += int64(cosine_table[i]) * i;
    if (cosine_table[i] != 0)
      tangent_sum += tangent_table[i];
  }
  EXPECT_EQ(sine_sum, -42622720);
  EXPECT_EQ(cosine_sum, -197120);
  EXPECT_EQ(tangent_sum, -13);
}

TEST_F(WorldMath, AngleOfVector)
{
  struct vector_case {
    int32 dx, dy;
    int expected;
  };
  const vector_case cases[] = {
      {1, 0, 0},     {0, 1, 128},    {-1, 0, 256},   {0, -1, 384},   {0, 0, 0},       {1, 1, 64},
      {-1, 1, 192},  {-1, -1, 320},  {1, -1, 448},   {1000, 1, 0},   {3, 1, 26},      {1, 3, 102},
      {-3, 1, 230},  {-3, -1, 282},  {3, -1, 486},   {100, -41, 480}, {-7, 20, 155},
      // Inputs beyond 16 bits keep their direction.
      {INT32_MIN, 0, 256}, {0, INT32_MIN, 384}, {INT32_MAX, INT32_MAX, 64},
  };
  for (const vector_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    EXPECT_EQ(angle_of_vector(c.dx, c.dy), c.expected);
  }
}

namespace {

// The arctangent worked out with 64-bit arithmetic throughout: the octant
// from the signs and sizes, the tangent as a 64-bit quotient, the nearest
// entry of the table's first octant.
angle wide_angle_of_vector(int32 dx, int32 dy)
{
  int64 x = dx, y = dy;
  int32 base = 0;
  if (x < 0) {
    x = -x;
    y = -y;
    base = HALF_CIRCLE;
  }
  int64 a = x, o = y;
  if (y < 0) {
    base = (base + THREE_QUARTER_CIRCLE) & 0xFFFF;
    a = -y;
    o = x;
  }
  const bool swapped = a < o;
  if (swapped)
    std::swap(a, o);
  if (a == 0)
    return 0;
  const int64 t = (o * TRIG_MAGNITUDE) / a;
  // The last entry not above t, or the next one when that is nearer (a tie
  // goes to the lower).
  int32 k = 0;
  while (k < EIGHTH_CIRCLE && tangent_table[k + 1] <= t)
    ++k;
  if (k < EIGHTH_CIRCLE && tangent_table[k] != t && tangent_table[k + 1] - t < t - tangent_table[k])
    ++k;
  if (swapped)
    k = QUARTER_CIRCLE - k;
  return angle(NORMALIZE_ANGLE(base + k));
}

} // namespace

// Every vector up to 600 units along each axis, and vectors on either side
// of the size (2^22) above which the tangent's product leaves 32 bits.
TEST_F(WorldMath, AngleOfVectorMatchesTheWideArctangent)
{
  long mismatches = 0;
  int32 first_dx = 0, first_dy = 0;
  auto compare = [&](int32 dx, int32 dy) {
    if (angle_of_vector(dx, dy) != wide_angle_of_vector(dx, dy) && mismatches++ == 0) {
      first_dx = dx;
      first_dy = dy;
    }
  };
  for (int32 dx = -600; dx <= 600; ++dx)
    for (int32 dy = -600; dy <= 600; ++dy)
      compare(dx, dy);
  const int32 edge = 1 << 22;
  const int32 smaller[] = {1, 4095, edge - 2, edge - 1, edge, edge + 1, INT32_MAX / 3, INT32_MAX - 1};
  const int32 larger[] = {edge - 1, edge, edge + 1, 5000000, 123456789, INT32_MAX};
  for (const int32 o : smaller)
    for (const int32 a : larger)
      if (o <= a)
        for (const int32 sx : {1, -1})
          for (const int32 sy : {1, -1}) {
            compare(sx * a, sy * o);
            compare(sx * o, sy * a);
          }
  compare(INT32_MIN, edge);
  compare(edge, INT32_MIN);
  compare(INT32_MIN, INT32_MIN);
  EXPECT_EQ(mismatches, 0) << "first at " << first_dx << ", " << first_dy;
}

TEST_F(WorldMath, AngleOfEveryTableVectorIsItsOwnAngle)
{
  for (int a = 0; a < NUMBER_OF_ANGLES; ++a)
    EXPECT_EQ(angle_of_vector(cosine_table[a], sine_table[a]), a);
}

TEST(WorldRandom, GlobalGeneratorSteps)
{
  random_seed_store(1);
  EXPECT_EQ(get_random_seed(), 1);
  EXPECT_EQ(next_global_random(), 0xB400);
  EXPECT_EQ(next_global_random(), 0x5A00);
  EXPECT_EQ(next_global_random(), 0x2D00);
  EXPECT_EQ(get_random_seed(), 0x2D00);

  random_seed_store(0);
  EXPECT_EQ(get_random_seed(), 65005);
  // 65005 = 0xFDED: low bit set, so 0x7EF6 ^ 0xB400.
  EXPECT_EQ(next_global_random(), 0xCAF6);
}

// The taps give the longest cycle: every nonzero 16-bit value once, and
// never zero, which would stick.
TEST(WorldRandom, GlobalGeneratorRunsThroughEveryNonzeroSeed)
{
  random_seed_store(1);
  std::set<uint16> seen;
  for (int i = 0; i < 65535; ++i) {
    uint16 value = next_global_random();
    ASSERT_NE(value, 0);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 65535u);
  EXPECT_EQ(get_random_seed(), 1);
}

TEST(WorldRandom, LocalGeneratorIgnoresTheGlobalSeed)
{
  uint16 first = next_local_random();
  random_seed_store(77);
  next_global_random();
  uint16 second = next_local_random();
  uint16 expected = uint16((first >> 1) ^ ((first & 1) ? 0xB400 : 0));
  EXPECT_EQ(second, expected);
  EXPECT_EQ(get_random_seed(), uint16((77 >> 1) ^ 0xB400));
}

TEST(WorldDistance, ApproximateDistance)
{
  struct distance_case {
    world_point2d a, b;
    int expected;
  };
  const distance_case cases[] = {
      {{0, 0}, {0, 0}, 0},
      {{0, 0}, {3, 4}, 5},        // dy >= dx: 4 + 3/2
      {{0, 0}, {4, 3}, 5},        // dx > dy: 4 + 3/2
      {{0, 0}, {3, 3}, 4},        // equal: 3 + 1
      {{10, 10}, {5, 8}, 6},      // 5 + 2/2
      {{0, 0}, {-7, 1}, 7},       // halves truncate
      {{-15000, -15000}, {15000, 15000}, 32767},
      {{-32768, 0}, {32767, 0}, 32767},
  };
  for (const distance_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b.x << ", " << c.b.y);
    EXPECT_EQ(approx_distance_2d(c.a, c.b), c.expected);
  }
}

TEST(WorldDistance, IntegerSquareRootRoundsToNearest)
{
  const uint32 cases[][2] = {{0, 0},  {1, 1},  {2, 1},  {3, 2},  {4, 2},  {6, 2},
                             {7, 3},  {12, 3}, {13, 4}, {0xFFFFFFFFu, 65536},
                             {4294836225u, 65535}};
  for (const auto& c : cases)
    EXPECT_EQ(integer_sqrt(c[0]), int32(c[1])) << c[0];

  // n*n + n lies below n + 1/2 squared, n*n + n + 1 above it.
  for (uint32 n : {1u, 2u, 10u, 255u, 1000u, 46340u, 65534u}) {
    EXPECT_EQ(integer_sqrt(n * n), int32(n));
    EXPECT_EQ(integer_sqrt(n * n + n), int32(n));
    EXPECT_EQ(integer_sqrt(n * n + n + 1), int32(n + 1));
  }
}

TEST(WorldDistance, ExactDistances)
{
  EXPECT_EQ(point_distance_2d({0, 0}, {3, 4}), 5);
  EXPECT_EQ(point_distance_2d({-3, -4}, {0, 0}), 5);
  EXPECT_EQ(point_distance_2d({0, 0}, {1, 1}), 1);
  EXPECT_EQ(point_distance_3d({1, 2, 3}, {4, 6, 15}), 13);
  EXPECT_EQ(point_distance_3d({0, 0, 0}, {0, 0, -100}), 100);
  EXPECT_EQ(point_distance_2d({-32768, -32768}, {32767, 32767}), 32767);
}

// The squares of 60000 and 40000 add up past 32 bits; a 32-bit sum would
// wrap to 905032704 and give 30083.
TEST(WorldDistance, FarPointsClampInsteadOfWrapping)
{
  EXPECT_EQ(point_distance_2d({-30000, -20000}, {30000, 20000}), 32767);
  EXPECT_EQ(point_distance_3d({-30000, -20000, -30000}, {30000, 20000, 30000}), 32767);
}

TEST_F(WorldMath, MovePoint2d)
{
  struct move_case {
    world_distance distance;
    angle theta;
    world_point2d expected;
  };
  const move_case cases[] = {
      {1024, 0, {1024, 0}},
      {1024, 128, {0, 1024}},
      {1024, 64, {724, 724}},
      {1024, 320, {-723, -723}},
      {1, 64, {0, 0}},       // 724 >> 10
      {-1, 64, {-1, -1}},    // -724 >> 10 rounds down
      {-1, 0, {-1, 0}},
      {1024, 640, {0, 1024}}, // angles keep to 9 bits
      {1024, -128, {0, -1024}},
  };
  for (const move_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " at " << c.theta);
    world_point2d p = {0, 0};
    move_point2d(p, c.distance, c.theta);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }

  world_point2d p = {100, -50};
  move_point2d(p, 2048, 128);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 1998);
}

TEST_F(WorldMath, MovePoint3d)
{
  world_coord3d p = {10, 20, 30};
  move_point3d(p, 1024, 0, 128); // straight up
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  EXPECT_EQ(p.z, 1054);

  p = {0, 0, 0};
  move_point3d(p, 1024, 128, 64); // h = 724, then 724 along +y
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 724);
  EXPECT_EQ(p.z, 724);

  p = {0, 0, 0};
  move_point3d(p, 1024, 64, 64); // (724 * 724) >> 10 = 511
  EXPECT_EQ(p.x, 511);
  EXPECT_EQ(p.y, 511);
  EXPECT_EQ(p.z, 724);

  world_coord3d q = {0, 0, 0};
  move_point3d(q, 1024, 64 + 512 * 3, 64 - 512);
  EXPECT_EQ(q.x, 511);
  EXPECT_EQ(q.y, 511);
  EXPECT_EQ(q.z, 724);
}

TEST_F(WorldMath, RotationAndLocalFrames)
{
  // Rotating by a quarter turn takes +x to -y (the frame turns with the angle).
  world_point2d p = {15, 5};
  rotate_point2d(p, {5, 5}, 128);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, -5);

  // A point ahead of an observer facing +y lies on the observer's +x.
  world_point2d q = {5, 15};
  point_to_local_frame(q, {5, 5}, 128);
  EXPECT_EQ(q.x, 10);
  EXPECT_EQ(q.y, 0);

  // Facing 64: the point (1024, 0) from the origin has x = (724 * 1024) >> 10
  // and y = -(724 * 1024) >> 10.
  world_point2d r = {1024, 0};
  point_to_local_frame(r, {0, 0}, 64);
  EXPECT_EQ(r.x, 724);
  EXPECT_EQ(r.y, -724);
}

TEST_F(WorldMath, Point3dToLocalFrame)
{
  world_coord3d p = {5, 15, 40};
  point3d_to_local_frame(p, {5, 5, 10}, 128, 0);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.z, 30);

  // Pitched a quarter turn: x takes dz and z takes -x'.
  p = {5, 15, 40};
  point3d_to_local_frame(p, {5, 5, 10}, 128, 128);
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.z, -10);

  // Pitch 64: x = (724*30 >> 10) + (724*10 >> 10) = 21 + 7; z = 21 - 7.
  p = {5, 15, 40};
  point3d_to_local_frame(p, {5, 5, 10}, 128, 64);
  EXPECT_EQ(p.x, 28);
  EXPECT_EQ(p.z, 14);

  // Angles out of 0..511 keep to their 9 bits and stay inside the tables.
  world_coord3d a = {100, 200, 300}, b = a;
  point3d_to_local_frame(a, {1, 2, 3}, 64, 448);
  point3d_to_local_frame(b, {1, 2, 3}, 64 + 1024, -64);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

TEST_F(WorldMath, WideLocalFrameKeepsTheHighBits)
{
  // 60000 ahead needs 17 bits.
  world_point2d p = {30000, 0};
  uint16 flags = 0x00A5;
  point_to_local_frame_wide(p, {-30000, 0}, 0, flags);
  wide_point2d wide;
  widen_point2d(p, flags, wide);
  EXPECT_EQ(wide.x, 60000);
  EXPECT_EQ(wide.y, 0);
  EXPECT_EQ(flags & 0xFF, 0xA5);

  // Behind: -60000 = 0xFFFF15A0, so the narrowed x is 0x15A0 and bits 12-15
  // of the flags hold 0xF.
  p = {30000, 0};
  flags = 0;
  point_to_local_frame_wide(p, {-30000, 0}, 256, flags);
  EXPECT_EQ(uint16(p.x), 0x15A0);
  EXPECT_EQ(flags, 0xF000);
  widen_point2d(p, flags, wide);
  EXPECT_EQ(wide.x, -60000);
}

TEST(WorldWidePoints, NarrowThenWidenKeepsTwentyBitCoordinates)
{
  std::vector<int32> values = {-524288, -524287, -65537, -65536, -65535, -32769, -32768, -1, 0, 1,
                               32767,   32768,   65535,  65536,  65537,  524286, 524287};
  for (int32 v = -524288; v <= 524287; v += 4099)
    values.push_back(v);
  for (int32 x : values) {
    for (int32 y : {-524288, -70000, -1, 0, 12345, 524287, x}) {
      world_point2d narrow;
      uint16 flags = 0x005A;
      narrow_point2d({x, y}, narrow, flags);
      EXPECT_EQ(flags & 0x00FF, 0x5A);
      wide_point2d wide;
      widen_point2d(narrow, flags, wide);
      ASSERT_EQ(wide.x, x) << x << ", " << y;
      ASSERT_EQ(wide.y, y) << x << ", " << y;
    }
  }
}

TEST(WorldWidePoints, NarrowedFlagsLayout)
{
  world_point2d narrow;
  uint16 flags = 0xFFFF;
  narrow_point2d({0x30004, 0x50006}, narrow, flags);
  EXPECT_EQ(narrow.x, 4);
  EXPECT_EQ(narrow.y, 6);
  EXPECT_EQ(flags, 0x35FF);
}

TEST_F(WorldMath, OperationsStopWhenTheTablesWereNotBuilt)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const char* message = "Assertion failed: cosine_table\\[0\\]==TRIG_MAGNITUDE";
  world_point2d p = {0, 0};
  uint16 flags = 0;
  EXPECT_DEATH(
      {
        cosine_table[0] = 0;
        move_point2d(p, 1, 0);
      },
      message);
  EXPECT_DEATH(
      {
        cosine_table[0] = 0;
        rotate_point2d(p, p, 0);
      },
      message);
  EXPECT_DEATH(
      {
        cosine_table[0] = 0;
        point_to_local_frame(p, p, 0);
      },
      message);
  EXPECT_DEATH(
      {
        cosine_table[0] = 0;
        point_to_local_frame_wide(p, p, 0, flags);
      },
      message);
}

} // namespace
