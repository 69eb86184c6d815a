// World math: tables, arctangent, random generators, distances, transforms.
#include "world.h"

#include <cmath>
#include <cstdlib>

#include "csalerts.h"

// Does the world's integer geometry on three lookup tables, which build_trig_tables must fill
// before angles are used. Moves and frame changes multiply coordinates by sine and cosine entries
// and shift the scale back out, while angle_of_vector goes the other way by searching the tangent
// table. Exact distances run from a clamped sum of squares through integer_sqrt to a clamp at
// 32767. Two separate seeds share one random step. Frame results too large for 16 bits travel as a
// point plus a flags word.
int16 sine_table[NUMBER_OF_ANGLES];
int16 cosine_table[NUMBER_OF_ANGLES];
int32 tangent_table[NUMBER_OF_ANGLES];

namespace {

uint16 global_random_seed = 1;
uint16 local_random_seed = 1;

// Entries 0..OCTANT of the tangent table cover the first octant.
const int OCTANT = NUMBER_OF_ANGLES / 8;

inline uint16 step_random(uint16 seed)
{
  // Zero steps to zero again, so a seed must never be zero; a nonzero seed never reaches it. Seed
  // 1 gives 0xB400.
  return uint16((seed >> 1) ^ ((seed & 1) ? 0xB400 : 0));
}

// The tables are indexed only through this: an angle from anywhere keeps to
// its 9 bits and never reaches past the tables.
inline int32 cosine_of(int32 theta) { return cosine_table[NORMALIZE_ANGLE(theta)]; }
inline int32 sine_of(int32 theta) { return sine_table[NORMALIZE_ANGLE(theta)]; }

inline void check_trig_tables_built()
{
  vassert(cosine_table[0]==TRIG_MAGNITUDE);
}

// Squares a coordinate difference; the sum of three such fits 64 bits, and
// anything beyond 32 bits is far past the clamp anyway.
inline uint32 clamped_square_sum(int64 a, int64 b, int64 c)
{
  uint64 sum = uint64(a * a) + uint64(b * b) + uint64(c * c);
  return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32(sum);
}

inline world_distance clamp_distance(int32 distance)
{
  return distance > 32767 ? world_distance(32767) : world_distance(distance);
}

} // namespace

void build_trig_tables()
{
  const double two_pi = 2.0 * 3.14159265358979323846;
  for (int i = 0; i < NUMBER_OF_ANGLES; ++i) {
    double theta = double(i) * two_pi / double(NUMBER_OF_ANGLES);
    // The cast drops the fraction toward zero, so entry 64 turns 724.58 into 724 and entry 192
    // turns -723.58 into -723. Other rounding would shift the moves and angles built on these
    // tables.
    cosine_table[i] = int16(int32(double(TRIG_MAGNITUDE) * std::cos(theta) + 0.5));
    sine_table[i] = int16(int32(double(TRIG_MAGNITUDE) * std::sin(theta) + 0.5));
  }
  // The four axis entries exactly.
  sine_table[0] = 0;
  cosine_table[0] = TRIG_MAGNITUDE;
  sine_table[QUARTER_CIRCLE] = TRIG_MAGNITUDE;
  cosine_table[QUARTER_CIRCLE] = 0;
  sine_table[HALF_CIRCLE] = 0;
  cosine_table[HALF_CIRCLE] = -TRIG_MAGNITUDE;
  sine_table[THREE_QUARTER_CIRCLE] = -TRIG_MAGNITUDE;
  cosine_table[THREE_QUARTER_CIRCLE] = 0;

  // Zero cosines get a marker value instead of a division by zero. Beside the axis, entry 127 is
  // 1024 * 1024 / 13 = 80659, which needs 32 bits.
  for (int i = 0; i < NUMBER_OF_ANGLES; ++i) {
    if (cosine_table[i] != 0)
      tangent_table[i] = (int32(sine_table[i]) * TRIG_MAGNITUDE) / int32(cosine_table[i]);
    else
      tangent_table[i] = INT32_MIN; // 0x80000000
  }
}

// Folds the vector into the first octant, collecting the turns in base, then looks up its tangent.
// (-5, 5) becomes (5, -5) with base 256, then a = o = 5 with base 640; tangent 1024 gives k = 64,
// and 704 normalizes to 192.
angle angle_of_vector(int32 dx, int32 dy)
{
  // 64 bits, so that negating the most negative input stays positive.
  int64 x = dx, y = dy;
  int32 base = 0;
  if (x < 0) {
    x = -x;
    y = -y;
    base = HALF_CIRCLE;
  }
  int64 a, o;
  if (y < 0) {
    base = (base + THREE_QUARTER_CIRCLE) & 0xFFFF;
    a = -y;
    o = x;
  } else {
    a = x;
    o = y;
  }

  bool swapped = false;
  if (a < o) {
    int64 t = a;
    a = o;
    o = t;
    swapped = true;
  }
  if (a == 0)
    return 0;

  // The tangent, 0..TRIG_MAGNITUDE since o <= a.  A vector between world
  // points keeps to 17 bits, so the product fits 32 bits and the division
  // is the 32-bit one (the handheld has no divide instruction, and the
  // 64-bit routine costs several times as much); only larger inputs divide
  // in 64 bits.
  int32 t;
  if (o < (int64(1) << (32 - TRIG_SHIFT)))
    t = int32((uint32(o) << TRIG_SHIFT) / uint32(a));
  else
    t = int32((o * TRIG_MAGNITUDE) / a);
  int32 k;
  if (t <= tangent_table[0]) {
    k = 0;
  } else if (t >= tangent_table[OCTANT]) {
    k = OCTANT;
  } else {
    int32 lo = 0, hi = OCTANT;
    k = -1;
    // Keeps tangent_table[lo] < t < tangent_table[hi], which the end checks above establish.
    // Between neighbours the nearer wins and a tie goes to lo: with entries 0 and 13, t = 6 gives
    // 0 and t = 7 gives 1.
    while (hi > lo + 1) {
      int32 mid = (lo + hi) / 2;
      if (t > tangent_table[mid]) {
        lo = mid;
      } else if (t == tangent_table[mid]) {
        k = mid;
        break;
      } else {
        hi = mid;
      }
    }
    if (k < 0)
      k = (tangent_table[hi] - t) >= (t - tangent_table[lo]) ? lo : hi;
  }
  if (swapped)
    k = QUARTER_CIRCLE - k;
  return angle(NORMALIZE_ANGLE(base + k));
}

void random_seed_store(uint16 seed)
{
  global_random_seed = seed ? seed : 65005;
}

uint16 get_random_seed()
{
  return global_random_seed;
}

uint16 next_global_random()
{
  global_random_seed = step_random(global_random_seed);
  return global_random_seed;
}

uint16 next_local_random()
{
  local_random_seed = step_random(local_random_seed);
  return local_random_seed;
}

world_distance approx_distance_2d(const world_point2d& a, const world_point2d& b)
{
  int32 dx = std::abs(int32(a.x) - int32(b.x));
  int32 dy = std::abs(int32(a.y) - int32(b.y));
  int32 distance = (dy >= dx) ? dy + dx / 2 : dx + dy / 2;
  return clamp_distance(distance);
}

int32 integer_sqrt(uint32 value)
{
  uint32 remainder = value;
  uint32 root = 0;
  uint32 bit = uint32(1) << 30;
  for (int round = 0; round < 16; ++round) {
    if (remainder >= root + bit) {
      remainder -= root + bit;
      root = root / 2 + bit;
    } else {
      root = root / 2;
    }
    bit /= 4;
  }
  // After the loop root is rounded down and remainder is value minus its square, so this rounds to
  // nearest: 6 leaves 2 and stays at root 2, 7 leaves 3 and becomes 3.
  if (remainder > root)
    root += 1;
  return int32(root);
}

world_distance point_distance_2d(const world_point2d& a, const world_point2d& b)
{
  uint32 sum = clamped_square_sum(int64(a.x) - b.x, int64(a.y) - b.y, 0);
  return clamp_distance(integer_sqrt(sum));
}

world_distance point_distance_3d(const world_coord3d& a, const world_coord3d& b)
{
  uint32 sum = clamped_square_sum(int64(a.x) - b.x, int64(a.y) - b.y, int64(a.z) - b.z);
  return clamp_distance(integer_sqrt(sum));
}

void move_point2d(world_point2d& point, world_distance distance, angle theta)
{
  check_trig_tables_built();
  // The shift rounds toward minus infinity, so opposite headings are not mirror images: at
  // distance 1, 724 >> 10 adds 0 but -723 >> 10 adds -1.
  point.x = world_distance(point.x + ((cosine_of(theta) * distance) >> TRIG_SHIFT));
  point.y = world_distance(point.y + ((sine_of(theta) * distance) >> TRIG_SHIFT));
}

void move_point3d(world_coord3d& point, world_distance distance, angle yaw, angle elevation)
{
  // Elevation shortens the horizontal reach before yaw splits it: at elevation 64, a distance of
  // 1000 leaves 707 for x and y.
  int32 horizontal = (cosine_of(elevation) * distance) >> TRIG_SHIFT;
  point.x = world_distance(point.x + ((cosine_of(yaw) * horizontal) >> TRIG_SHIFT));
  point.y = world_distance(point.y + ((sine_of(yaw) * horizontal) >> TRIG_SHIFT));
  point.z = world_distance(point.z + ((sine_of(elevation) * distance) >> TRIG_SHIFT));
}

// Turns by minus theta, so a point lying in direction theta from origin ends up on its +x side:
// with theta 128, offset (0, 100) becomes (100, 0).
void rotate_point2d(world_point2d& point, const world_point2d& origin, angle theta)
{
  check_trig_tables_built();
  int32 dx = int32(point.x) - origin.x;
  int32 dy = int32(point.y) - origin.y;
  int32 co = cosine_of(theta), si = sine_of(theta);
  point.x = world_distance(origin.x + ((si * dy) >> TRIG_SHIFT) + ((co * dx) >> TRIG_SHIFT));
  point.y = world_distance(origin.y + ((co * dy) >> TRIG_SHIFT) - ((si * dx) >> TRIG_SHIFT));
}

// Turns like rotate_point2d but leaves the result relative to origin, with x the distance ahead
// along theta. The 16-bit store wraps: 40000 ahead reads as -25536.
void point_to_local_frame(world_point2d& point, const world_point2d& origin, angle theta)
{
  check_trig_tables_built();
  int32 dx = int32(point.x) - origin.x;
  int32 dy = int32(point.y) - origin.y;
  int32 co = cosine_of(theta), si = sine_of(theta);
  point.x = world_distance(((si * dy) >> TRIG_SHIFT) + ((co * dx) >> TRIG_SHIFT));
  point.y = world_distance(((co * dy) >> TRIG_SHIFT) - ((si * dx) >> TRIG_SHIFT));
}

void point3d_to_local_frame(world_coord3d& point, const world_coord3d& origin, angle yaw, angle pitch)
{
  int32 dx = int32(point.x) - origin.x;
  int32 dy = int32(point.y) - origin.y;
  int32 co = cosine_of(yaw), si = sine_of(yaw);
  int32 rotated_x = ((si * dy) >> TRIG_SHIFT) + ((co * dx) >> TRIG_SHIFT);
  int32 rotated_y = ((co * dy) >> TRIG_SHIFT) - ((si * dx) >> TRIG_SHIFT);
  int32 dz = int32(point.z) - origin.z;

  point.y = world_distance(rotated_y);
  // A shortcut with the same result as the full path, where sine 0 and cosine 1024 would pass x
  // and dz through unchanged.
  if (NORMALIZE_ANGLE(pitch) == 0) {
    point.x = world_distance(rotated_x);
    point.z = world_distance(dz);
  } else {
    // x' is the yaw-rotated x, narrowed as the 2-D step stores it.
    int32 x_prime = world_distance(rotated_x);
    int32 cp = cosine_of(pitch), sp = sine_of(pitch);
    point.x = world_distance(((sp * dz) >> TRIG_SHIFT) + ((cp * x_prime) >> TRIG_SHIFT));
    point.z = world_distance(((cp * dz) >> TRIG_SHIFT) - ((x_prime * sp) >> TRIG_SHIFT));
  }
}

void point_to_local_frame_wide(world_point2d& point, const world_point2d& origin, angle theta, uint16& flags)
{
  check_trig_tables_built();
  int32 dx = int32(point.x) - origin.x;
  int32 dy = int32(point.y) - origin.y;
  int32 co = cosine_of(theta), si = sine_of(theta);
  wide_point2d wide;
  wide.x = ((si * dy) >> TRIG_SHIFT) + ((co * dx) >> TRIG_SHIFT);
  wide.y = ((co * dy) >> TRIG_SHIFT) - ((si * dx) >> TRIG_SHIFT);
  narrow_point2d(wide, point, flags);
}

void narrow_point2d(const wide_point2d& wide, world_point2d& point, uint16& flags)
{
  point.x = world_distance(uint16(uint32(wide.x)));
  point.y = world_distance(uint16(uint32(wide.y)));
  // Takes the four bits above each stored half: 70000 is 0x11170, kept as 4464 with 1 in its
  // field. Only -524288 to 524287 survive the round trip.
  flags = uint16((flags & 0x00FF) | ((uint32(wide.x) & 0xF0000) >> 4) | ((uint32(wide.y) & 0xF0000) >> 8));
}

void widen_point2d(const world_point2d& point, uint16 flags, wide_point2d& wide)
{
  // The 4-bit fields are sign-extended by moving them to the top of a
  // 16-bit word and shifting back arithmetically.
  int32 high_x = int32(int16(flags)) >> 12;
  int32 high_y = int32(int16(uint16(flags << 4))) >> 12;
  // Without the uint16 cast a negative low half would sign-extend over the high bits. -70000 is
  // stored as -4464 with field 14, read back as -2, and rejoins to -70000.
  wide.x = int32(uint32(uint16(point.x)) | (uint32(high_x) << 16));
  wide.y = int32(uint32(uint16(point.y)) | (uint32(high_y) << 16));
}
