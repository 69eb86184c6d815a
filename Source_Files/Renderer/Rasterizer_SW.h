// The software rasterizer: floors, ceilings, landscapes, walls and sprites
// texture-mapped into the world surface at 8, 16 or 32 bits per pixel.  The
// surface must have the world's depth (set_world_pixel_format, shapes.h),
// whose shading tables the primitives carry.
#ifndef CORVANE_RASTERIZER_SW_H
#define CORVANE_RASTERIZER_SW_H

#include "Rasterizer.h"
#include "texture_mapper.h"

// The shading table of a set (of the world depth's tables) for a surface at
// depth (world units, at most 32767) in the given ambient light, brightened
// by the light the viewer carries.
void* select_shading_table(const world_view_state* view, void* tables, int32 depth, _fixed ambient);

// Division without a divide instruction.  A quotient is built from estimates,
// each the remainder times the reciprocal of a divisor a little larger than
// d, taken from a table by d's top nine bits: an estimate never exceeds the
// quotient of what is left, and each leaves at most a 257th of it plus two,
// so a quotient below 2^18 takes about three.
struct division_tables {
  uint32 reciprocal[513]; // floor((2^32 - 1) / k)
  uint8 length[256];      // the bits of k
};
constexpr division_tables make_division_tables()
{
  division_tables t{};
  for (uint32 k = 1; k <= 512; ++k)
    t.reciprocal[k] = 0xFFFFFFFFu / k;
  for (uint32 k = 1; k < 256; ++k)
    t.length[k] = uint8(t.length[k >> 1] + 1);
  return t;
}
inline constexpr division_tables division_table = make_division_tables();

inline uint32 high_product(uint32 a, uint32 b)
{
  return uint32((uint64(a) * b) >> 32);
}

// n / d rounded down, for any d but 0.
inline uint32 table_quotient(uint32 n, uint32 d)
{
  if (d <= 512) {
    // The divisor's own reciprocal: at most one short.
    uint32 q = high_product(n, division_table.reciprocal[d]);
    if (n - q * d >= d)
      ++q;
    return q;
  }
  // s makes d >> s nine bits long; the estimates divide by
  // ((d >> s) + 1) << s, which exceeds d.
  uint32 top = d, s = 0;
  if (top >> 16) {
    top >>= 16;
    s = 16;
  }
  if (top >> 8) {
    top >>= 8;
    s += 8;
  }
  s += division_table.length[top] - 9u;
  const uint32 reciprocal = division_table.reciprocal[(d >> s) + 1];
  uint32 q = 0, r = n;
  while (r >= d) {
    uint32 e = high_product(r, reciprocal) >> s;
    if (e == 0)
      e = 1;
    q += e;
    r -= e * d;
  }
  return q;
}

// n / d truncated toward zero through table_quotient, for d other than 0
// and -1 (whose quotient of -2^31 does not fit).
inline int32 signed_table_quotient(int32 n, int32 d)
{
  const uint32 q = table_quotient(n < 0 ? 0u - uint32(n) : uint32(n), d < 0 ? 0u - uint32(d) : uint32(d));
  return int32((n < 0) != (d < 0) ? 0u - q : q);
}

// The same two, by the processor's own division where it has one.
#if defined(__arm__) && !defined(__ARM_FEATURE_IDIV)
inline uint32 divide_unsigned(uint32 n, uint32 d)
{
  return table_quotient(n, d);
}
inline int32 divide_signed(int32 n, int32 d)
{
  return signed_table_quotient(n, d);
}
#else
inline uint32 divide_unsigned(uint32 n, uint32 d)
{
  return n / d;
}
inline int32 divide_signed(int32 n, int32 d)
{
  return n / d;
}
#endif

// n / d, truncated toward zero as the 64-bit division gives it, through the
// 32-bit division wherever both fit: the handheld has no divide instruction,
// and its 32-bit division routine is less than half as long as the 64-bit one.
inline int64 quotient(int64 n, int64 d)
{
  if (n == int32(n) && d == int32(d) && d != -1)
    return int32(n) / int32(d);
  return n / d;
}

// Many quotients by one divisor, each exactly n / d truncated toward zero as
// the 64-bit division gives it: the handheld has no divide instruction, so
// a quotient is estimated from the divisor's reciprocal (one multiply) and
// put right by its remainder.  Numerators below 2^32 in size take one such
// step; below 2^47 by a divisor below 2^16, two; anything else divides.
class repeated_divisor {
public:
  explicit repeated_divisor(int64 d)
      : value(d), usable(d == int32(d) && d != 0 && d != -1), negative(d < 0),
        magnitude(usable ? uint32(negative ? -d : d) : 1), reciprocal(divide_unsigned(0xFFFFFFFFu, magnitude))
  {
  }
  int64 divisor() const { return value; }
  int64 operator()(int64 n) const
  {
    if (!usable)
      return n / value;
    const bool below = n < 0;
    const uint64 a = below ? uint64(0) - uint64(n) : uint64(n);
    uint64 q;
    if (a <= 0xFFFFFFFF) {
      q = unsigned_quotient(uint32(a));
    } else if (a < (uint64(1) << 47) && magnitude < 0x10000) {
      // Base 2^16 long division: the remainder of the high part and the low
      // 16 bits stay below 2^32.
      const uint32 high = uint32(a >> 16);
      const uint32 q1 = unsigned_quotient(high);
      const uint32 rest = ((high - q1 * magnitude) << 16) | uint32(a & 0xFFFF);
      q = (uint64(q1) << 16) + unsigned_quotient(rest);
    } else {
      return n / value;
    }
    return below != negative ? -int64(q) : int64(q);
  }
  // The low 32 bits of n / d, for a divisor of 32 bits other than -1.
  uint32 low_bits(int32 n) const
  {
    const uint32 q = unsigned_quotient(n < 0 ? 0u - uint32(n) : uint32(n));
    return (n < 0) != negative ? 0u - q : q;
  }

private:
  // The estimate is at most one short of the quotient.
  uint32 unsigned_quotient(uint32 n) const
  {
    uint32 q = uint32((uint64(n) * reciprocal) >> 32);
    uint32 r = n - q * magnitude;
    while (r >= magnitude) {
      ++q;
      r -= magnitude;
    }
    return q;
  }
  int64 value;
  bool usable, negative;
  uint32 magnitude, reciprocal;
};

// The most rows and columns a view may have.
const int16 MAXIMUM_SCRATCH_LINES = 2048;

class Rasterizer_SW_Class : public RasterizerClass {
public:
  void attach_view(world_view_state* new_view) override { view = new_view; }
  void draw_horizontal_polygon(textured_polygon& polygon) override;
  void draw_vertical_polygon(textured_polygon& polygon) override;
  void draw_rectangle(textured_rectangle& rectangle) override;
  // The destination's rows are checked once a frame; they must stay as they
  // are until the frame is finished.
  void start_frame() override;
  void finish_frame() override;

  uint16 static_noise() const { return static_noise_state; }

private:
  bool surface_ready(mapper_surface& surface) const;
  bool check_surface(mapper_surface& surface) const;
  void landscape_rows(const textured_polygon& polygon, const mapper_surface& surface, int16 first_row,
                      int16 row_count);
  void texture_rows(const textured_polygon& polygon, const mapper_surface& surface, int16 first_row,
                    int16 row_count);

  // The destination as checked at the start of the frame.
  struct checked_surface {
    const bitmap_record* record;
    const uint32* offsets;
    size_t offset_count;
    const uint8* base;
    size_t length;
    mapper_surface surface;
  };
  checked_surface checked{};

  // The static noise: the mapper's own, never the world's generators.
  uint16 static_noise_state = 6906;
};

#endif
