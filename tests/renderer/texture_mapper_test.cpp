// The software rasterizer's primitives against slow references worked out
// pixel by pixel, at 8, 16 and 32 bits: floors and ceilings, landscapes,
// walls, sprites, tint and static, and the primitives it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "Rasterizer_SW.h"
#include "ViewControl.h"
#include "XML_ElementParser.h"
#include "zml_fixtures.h"
#include "raster_fixtures.h"
#include "render.h"
#include "world.h"

using namespace rasterfx;

namespace {

const uint32 SENTINEL = 0xEEEEEEEE;

uint32 sentinel(int16 depth)
{
  return depth == 8 ? (SENTINEL & 0xFF) : depth == 16 ? (SENTINEL & 0xFFFF) : SENTINEL;
}

// The shading table picked by depth and light, worked out from the rule.
int32 expected_table(const world_view_state& view, int16 bit_depth, int64 depth, int64 ambient)
{
  const int32 count = tables_at_depth(bit_depth);
  const int32 bits = bit_depth == 8 ? 5 : bit_depth == 16 ? 6 : 8;
  int64 index;
  if (ambient < 0) {
    index = (-ambient) >> (16 - bits);
  } else {
    int64 e = view.carried_light_intensity - 8 * depth;
    e = std::max<int64>(0, std::min<int64>(e, 0x10000));
    const int64 light = e < ambient ? ambient + e / 2 : e + ambient / 2;
    index = light >> (16 - bits);
  }
  return int32(std::min<int64>(index, count - 1));
}

struct raster_fixture {
  int16 depth;
  world_depth_for_test world_depth;
  world_view_state view;
  bitmap_record surface;
  std::vector<uint32> tables;
  Rasterizer_SW_Class raster;

  explicit raster_fixture(int16 bit_depth, int16 width = 64, int16 height = 48)
      : depth(bit_depth), world_depth(bit_depth), view(make_view(width, height)), surface(make_surface(width, height, bit_depth, SENTINEL)),
        tables(make_shading_tables(bit_depth))
  {
    allocate_texture_scratch();
    raster.destination = &surface;
    raster.attach_view(&view);
  }
  void* shading() { return tables.data(); }
  uint32 at(int32 x, int32 y) const { return pixel_at(surface, x, y); }
  uint32 shaded(int32 table, int32 texel) const { return shade_value(depth, table, texel); }
  uint32 blank() const { return sentinel(depth); }

  // Every pixel the reference names is as it says; every other pixel untouched.
  void expect_pixels(const std::function<bool(int32, int32, uint32&)>& reference) const
  {
    int32 wrong = 0;
    for (int32 y = 0; y < surface.height; ++y)
      for (int32 x = 0; x < surface.width; ++x) {
        uint32 want = blank();
        reference(x, y, want);
        if (at(x, y) != want && ++wrong <= 8)
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << at(x, y) << " wanted " << want;
      }
    EXPECT_EQ(0, wrong);
  }
  int32 touched() const
  {
    int32 n = 0;
    for (int32 y = 0; y < surface.height; ++y)
      for (int32 x = 0; x < surface.width; ++x)
        n += at(x, y) != blank();
    return n;
  }
};

// The edges of a polygon: the exact coordinate at each row or column,
// rounded up.
int32 ceiling_of(int32 numerator, int32 denominator)
{
  const int32 q = numerator / denominator;
  return q + ((numerator % denominator) > 0 ? 1 : 0);
}

textured_polygon quad(int16 x0, int16 y0, int16 x1, int16 y1)
{
  textured_polygon p{};
  p.transfer_mode = _textured_transfer;
  p.vertex_count = 4;
  p.vertices[0] = {x0, y0};
  p.vertices[1] = {x1, y0};
  p.vertices[2] = {x1, y1};
  p.vertices[3] = {x0, y1};
  return p;
}

uint8 wall_texel(int32 column, int32 row)
{
  return uint8(1 + ((column * 7 + row * 13) % 250));
}

class TextureMapper : public testing::TestWithParam<int16> {};
INSTANTIATE_TEST_SUITE_P(Depths, TextureMapper, testing::Values(int16(8), int16(16), int16(32)),
                         [](const testing::TestParamInfo<int16>& info) { return std::to_string(info.param) + "bit"; });

} // namespace

TEST(ShadingTableSelection, ByLightDepthAndTableCount)
{
  world_view_state view = make_view(64, 48);
  struct {
    _fixed carried;
    int32 depth;
    _fixed ambient;
    int16 bit_depth;
    int32 table;
  } cases[] = {
      {0, 0, 0x10000, 16, 63},          // full light: the brightest table
      {0, 0, 0x8000, 16, 32},           // half light, nothing carried
      {0, 0, 0, 16, 0},                 // darkness
      {0x10000, 0, 0x4000, 16, 63},     // carried light near the viewer: e + ambient/2, capped at the last
      {0x10000, 0x1000, 0x4000, 16, 40}, // e = 0x8000 at depth 4096, above ambient: e + ambient/2
      {0x10000, 0x2000, 0x4000, 16, 16}, // carried light spent by depth 8192: ambient alone
      {0x8000, 0x400, 0x8000, 16, 44},  // e = 0x6000 below ambient: ambient + e/2
      {-0x8000, 0, -0x8000, 16, 32},    // a negative ambient picks by its size
      {0, 0, -0x20000, 16, 63},         // and is capped too
      {0, 0, 0x8000, 8, 16},
      {0, 0, 0x8000, 32, 128},
      {0, 0, 0x7FFFFFFF, 32, 255},
  };
  for (const auto& c : cases) {
    world_depth_for_test world_depth(c.bit_depth);
    view.carried_light_intensity = c.carried;
    std::vector<uint32> set = make_shading_tables(c.bit_depth);
    uint8* base = reinterpret_cast<uint8*>(set.data());
    const uint8* got = static_cast<uint8*>(select_shading_table(&view, base, c.depth, c.ambient));
    EXPECT_EQ(c.table, (got - base) / table_bytes_at_depth(c.bit_depth))
        << "carried " << c.carried << " depth " << c.depth << " ambient " << c.ambient << " at " << c.bit_depth;
    EXPECT_EQ(c.table, expected_table(view, c.bit_depth, c.depth, c.ambient));
  }
}

// A floor one world unit below the camera, looking along +x: the texture's
// u is the distance ahead and v the distance to the right, 128 texels to
// the world unit.  Rows 32 and 40 lie 4 and 2 units ahead, where every
// pixel's point is exact; the rows between are drawn.
TEST_P(TextureMapper, FloorShowsTheWorldBelow)
{
  raster_fixture f(GetParam());
  bitmap_record texture = make_wall_texture(wall_texel);
  for (angle yaw : {angle(0), angle(QUARTER_CIRCLE)}) {
    f.surface = make_surface(64, 48, f.depth, SENTINEL);
    f.view.yaw = yaw;
    textured_polygon p = quad(4, 32, 60, 41);
    p.texture = &texture;
    p.shading_tables = f.shading();
    p.ambient_shade = 0x8000;
    p.origin_x = 3; // surface origin plus camera, world units
    p.origin_y = -5;
    p.origin_z = -1024;
    f.raster.draw_horizontal_polygon(p);
    for (int32 y = 0; y < 48; ++y)
      for (int32 x = 0; x < 64; ++x) {
        SCOPED_TRACE("yaw " + std::to_string(yaw) + " pixel " + std::to_string(x) + ", " + std::to_string(y));
        if (x < 4 || x >= 60 || y < 32 || y >= 41) {
          ASSERT_EQ(f.blank(), f.at(x, y));
          continue;
        }
        if (y != 32 && y != 40) {
          ASSERT_NE(f.blank(), f.at(x, y));
          continue;
        }
        // 32 pixels per world unit at unit depth.
        const int64 ahead = 1024 * 32 / (y - 24);
        const int64 right = (x - 32) * ahead / 32;
        const int64 u = (yaw == 0 ? ahead : -right) * 1024 + 3 * 1024;
        const int64 v = (yaw == 0 ? right : ahead) * 1024 - 5 * 1024;
        // 128 texels to the world unit: texel = coordinate / 8192, modulo 128.
        const int32 column = int32(((u % (1 << 20)) + (1 << 20)) % (1 << 20)) >> 13;
        const int32 row = int32(((v % (1 << 20)) + (1 << 20)) % (1 << 20)) >> 13;
        ASSERT_EQ(f.shaded(expected_table(f.view, f.depth, ahead, 0x8000), texture.pixels[size_t(row * 128 + column)]),
                  f.at(x, y));
      }
  }
}

// Any heading, both ways of computing a row's start, against the row formulas.
TEST_P(TextureMapper, FloorAndCeilingRowsAtAnAngle)
{
  for (int32 h : {-700, 3000, -40000}) {
    raster_fixture f(GetParam());
    f.view.yaw = 37;
    f.view.pitch_shift = 3;
    f.view.carried_light_intensity = 0x6000;
    bitmap_record texture = make_wall_texture(wall_texel);
    const bool ceiling = h > 0;
    textured_polygon p = ceiling ? quad(2, 0, 62, 20) : quad(2, 30, 62, 48);
    p.texture = &texture;
    p.shading_tables = f.shading();
    p.ambient_shade = 0x3000;
    p.origin_x = 70000; // far from the map's origin: the products pass 32 bits
    p.origin_y = -123;
    p.origin_z = h;
    f.raster.draw_horizontal_polygon(p);
    const int64 s = sine_table[37], c = cosine_table[37], K = 32;
    f.expect_pixels([&](int32 x, int32 y, uint32& want) {
      if (x < 2 || x >= 62 || y < p.vertices[0].y || y >= p.vertices[2].y)
        return false;
      int64 M = 24 + 3 - y;
      if (M == 0)
        M = 1;
      const int64 d = 2 - 32;
      int64 u, v;
      if (h >= -1023 && h <= 1023) {
        u = (h * c * K - d * h * s) / M + 1024 * int64(p.origin_x);
        v = (h * s * K + d * h * c) / M + 1024 * int64(p.origin_y);
      } else {
        u = 1024 * int64(p.origin_x) + h * ((c * K - d * s) / M);
        v = 1024 * int64(p.origin_y) + h * ((s * K + d * c) / M);
      }
      const uint32 uu = (uint32(u) << 12) + uint32(x - 2) * (uint32(-(h * s) / M) << 12);
      const uint32 vv = (uint32(v) << 12) + uint32(x - 2) * (uint32((h * c) / M) << 12);
      const int64 depth = std::min<int64>(std::abs(h * K / M), 32767);
      want = f.shaded(expected_table(f.view, f.depth, depth, 0x3000),
                      texture.pixels[size_t((vv >> 25) * 128 + (uu >> 25))]);
      return true;
    });
  }
}

TEST_P(TextureMapper, TintedFloorUsesItsOwnTable)
{
  raster_fixture f(GetParam());
  bitmap_record texture = make_wall_texture([](int32, int32) { return uint8(9); });
  textured_polygon p = quad(10, 30, 20, 35);
  p.flags = _SHADELESS_BIT;
  p.texture = &texture;
  p.shading_tables = static_cast<uint8*>(f.shading()) + 5 * table_bytes_at_depth(f.depth);
  p.ambient_shade = 0x10000;
  p.origin_z = -1024;
  f.raster.draw_horizontal_polygon(p);
  f.expect_pixels([&](int32 x, int32 y, uint32& want) {
    if (x < 10 || x >= 20 || y < 30 || y >= 35)
      return false;
    want = f.shaded(5, 9);
    return true;
  });
}

// Rows filled from slanted edges, stepped from the top vertex down, each
// edge's exact column rounded up; a polygon whose edge turns back up, or that
// leaves the surface, draws nothing.
TEST(TextureMapperEdges, SlantedEdgesAndRefusedPolygons)
{
  raster_fixture f(8);
  bitmap_record texture = make_wall_texture([](int32, int32) { return uint8(1); });
  textured_polygon p{};
  p.transfer_mode = _textured_transfer;
  p.texture = &texture;
  p.shading_tables = f.shading();
  p.ambient_shade = 0x10000;
  p.origin_z = -1024;
  p.vertex_count = 3;
  p.vertices[0] = {20, 10};
  p.vertices[1] = {40, 30};
  p.vertices[2] = {5, 30};
  f.raster.draw_horizontal_polygon(p);
  f.expect_pixels([&](int32 x, int32 y, uint32& want) {
    if (y < 10 || y >= 30)
      return false;
    const int32 left = 20 + ceiling_of(-15 * (y - 10), 20), right = 20 + (y - 10);
    if (x < left || x >= right)
      return false;
    want = f.at(x, y) == f.blank() ? 0 : f.at(x, y); // shading aside: only coverage counts here
    return true;
  });

  struct {
    const char* what;
    std::vector<screen_point> vertices;
  } refused[] = {
      {"an edge turning back up", {{20, 10}, {40, 20}, {35, 15}, {40, 30}, {5, 30}}},
      {"a vertex right of the surface", {{20, 10}, {65, 30}, {5, 30}}},
      {"a vertex above the surface", {{20, -1}, {40, 30}, {5, 30}}},
      {"two vertices", {{20, 10}, {40, 30}}},
      {"a flat polygon", {{5, 20}, {40, 20}, {20, 20}}},
  };
  for (const auto& r : refused) {
    f.surface = make_surface(64, 48, 8, SENTINEL);
    p.vertex_count = int16(r.vertices.size());
    std::copy(r.vertices.begin(), r.vertices.end(), p.vertices);
    f.raster.draw_horizontal_polygon(p);
    EXPECT_EQ(0, f.touched()) << r.what;
  }
  // On the far edges of the surface is on it.
  f.surface = make_surface(64, 48, 8, SENTINEL);
  textured_polygon whole = quad(0, 0, 64, 48);
  whole.texture = &texture;
  whole.shading_tables = f.shading();
  whole.origin_z = -1024;
  f.raster.draw_horizontal_polygon(whole);
  EXPECT_EQ(64 * 48, f.touched());
}

// The camera's own height (h = 0) has zero steps, and the horizon row divides
// by 1: drawn, without faults.
TEST(TextureMapperEdges, FloorAtCameraHeightAndHorizonRow)
{
  raster_fixture f(16);
  bitmap_record texture = make_wall_texture(wall_texel);
  textured_polygon p = quad(0, 22, 64, 27);
  p.texture = &texture;
  p.shading_tables = f.shading();
  p.ambient_shade = 0x10000;
  p.origin_x = 1;
  p.origin_y = 2;
  p.origin_z = 0;
  f.raster.draw_horizontal_polygon(p);
  // Every pixel is the texel at the origin: u = 1024 and v = 2048 world.
  const uint8 texel = texture.pixels[size_t(((uint32(2048) << 12) >> 25) * 128 + ((uint32(1024) << 12) >> 25))];
  f.expect_pixels([&](int32 x, int32 y, uint32& want) {
    if (y < 22 || y >= 27)
      return false;
    (void)x;
    want = f.shaded(expected_table(f.view, 16, 0, 0x10000), texel);
    return true;
  });
}

// A wall straight ahead two world units away, two units wide and one high:
// 8 texels to the pixel across and down.
TEST_P(TextureMapper, WallStraightAhead)
{
  for (bool transparent : {false, true}) {
    raster_fixture f(GetParam());
    f.view.carried_light_intensity = 0x10000;
    bitmap_record texture = make_wall_texture(
        [](int32 column, int32 row) { return uint8((column / 8 + row / 8) % 3 == 0 ? 0 : wall_texel(column, row)); },
        transparent);
    textured_polygon p = quad(16, 16, 48, 32);
    p.texture = &texture;
    p.shading_tables = f.shading();
    p.ambient_shade = 0x2000;
    p.origin_x = 2048; // depth and lateral of the texture's origin
    p.origin_y = -1024;
    p.origin_z = 512; // the texture's top
    p.vector_x = 0;
    p.vector_y = 1024;
    p.vector_z = -1024;
    f.raster.draw_vertical_polygon(p);
    const int32 table = expected_table(f.view, f.depth, 2048, 0x2000);
    f.expect_pixels([&](int32 x, int32 y, uint32& want) {
      if (x < 16 || x >= 48 || y < 16 || y >= 32)
        return false;
      const uint8 texel = texture.pixels[size_t(((x - 16) * 8 % 128) * 128 + (y - 16) * 8)];
      if (transparent && texel == 0)
        return false;
      want = f.shaded(table, texel);
      return true;
    });
  }
}

// The wall p drawn by the column formulas: halved by arithmetic shifts
// exactly as the rule says, in 64 bits.  p is a quad whose vertices 0 and 1
// are its top edge and 3 and 2 its bottom.
bitmap_record wall_reference(const raster_fixture& f, const textured_polygon& p, const bitmap_record& texture)
{
  // Tops: the edge's row rounded up; bottoms: the row it runs through, plus
  // one, but never past the lowest vertex.
  auto edge = [](screen_point a, screen_point b, int32 x) { return a.y + ceiling_of((b.y - a.y) * (x - a.x), b.x - a.x); };
  auto bottom_edge = [&](screen_point a, screen_point b, int32 x) {
    const int32 lowest = std::max({p.vertices[0].y, p.vertices[1].y, p.vertices[2].y, p.vertices[3].y});
    return std::min(a.y - ceiling_of(-(b.y - a.y) * (x - a.x), b.x - a.x) + 1, lowest);
  };
  const world_view_state& view = f.view;
  bitmap_record want = make_surface(f.surface.width, f.surface.height, f.depth, SENTINEL);
  const int64 W = view.world_to_screen_x, K = view.world_to_screen_y;
  const int64 horizon = view.half_screen_height + view.pitch_shift;
  for (int32 x = p.vertices[0].x; x < p.vertices[1].x; ++x) {
    const int64 d = x - view.half_screen_width;
    int64 t = W * p.origin_y - int64(p.origin_x) * d, w = int64(p.vector_x) * d - int64(p.vector_y) * W;
    while (t + (1 << 24) < 0 || t + (1 << 24) > (1 << 25) - 1) {
      t >>= 1;
      w >>= 1;
    }
    if (w == 0)
      w = 1;
    const int32 column = int32(((t * 128) / w) & 127);
    while (t + 0x8000 < 0 || t + 0x8000 > 0xFFFF) {
      t >>= 1;
      w >>= 1;
    }
    if (w == 0)
      w = 1;
    const int64 depth = std::abs(p.origin_x + ((p.vector_x * ((t * 65536) / w)) >> 16));
    const int32 top = edge(p.vertices[0], p.vertices[1], x), bottom = bottom_edge(p.vertices[3], p.vertices[2], x);
    int64 H = depth * (horizon - top) - K * p.origin_z, G = K * p.vector_z;
    while (H + 0x8000 < 0 || H + 0x8000 > 0xFFFF) {
      H >>= 1;
      G >>= 1;
    }
    int64 J = depth, G2 = (K * p.vector_z) >> 8;
    while (J > 0x7FFF) {
      J >>= 1;
      G2 >>= 1;
    }
    if (G == 0 || G2 == 0)
      continue; // too steep to map
    uint32 v = uint32(int32((H * 65536) / G)) << 16;
    const uint32 dv = uint32(int32((-J * 65536) / G2)) << 8;
    const int32 table = (p.flags & _SHADELESS_BIT)
                            ? 0
                            : expected_table(view, f.depth, std::min<int64>(depth, 32767), p.ambient_shade);
    for (int32 y = top; y < bottom; ++y, v += dv)
      set_pixel(want, x, y, f.shaded(table, texture.pixels[size_t(column * 128 + (v >> 25))]));
  }
  return want;
}

// The pixels of the surface that differ from want's, the first few named.
int32 pixels_unlike(const raster_fixture& f, const bitmap_record& want)
{
  int32 wrong = 0;
  for (int32 y = 0; y < f.surface.height; ++y)
    for (int32 x = 0; x < f.surface.width; ++x)
      if (f.at(x, y) != pixel_at(want, x, y) && ++wrong <= 8)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << f.at(x, y) << " wanted "
                      << pixel_at(want, x, y);
  return wrong;
}

// A wall seen at an angle, with slanted top and bottom edges, against the
// column formulas; columns 17.. are drawn in groups of four where they
// overlap and alone at the ends.
TEST_P(TextureMapper, WallAtAnAngle)
{
  raster_fixture f(GetParam());
  f.view.pitch_shift = -2;
  bitmap_record texture = make_wall_texture(wall_texel);
  textured_polygon p{};
  p.transfer_mode = _textured_transfer;
  p.texture = &texture;
  p.shading_tables = f.shading();
  p.ambient_shade = 0x9000;
  // From (depth 1024, lateral -900) to (depth 3000, lateral 800), 1024 high.
  p.origin_x = 1024;
  p.origin_y = -900;
  p.origin_z = 700;
  p.vector_x = int16(1976 * 1024 / 2607);
  p.vector_y = int16(1700 * 1024 / 2607);
  p.vector_z = -1024;
  const int16 xl = int16(-900 * 32 / 1024 + 32), xr = int16(800 * 32 / 3000 + 32);
  auto row = [](int32 height, int32 depth) { return int16(24 - 2 - 32 * height / depth); };
  p.vertex_count = 4;
  p.vertices[0] = {xl, row(700, 1024)};
  p.vertices[1] = {xr, row(700, 3000)};
  p.vertices[2] = {xr, row(-324, 3000)};
  p.vertices[3] = {xl, row(-324, 1024)};
  f.raster.draw_vertical_polygon(p);
  EXPECT_EQ(0, pixels_unlike(f, wall_reference(f, p, texture)));
  EXPECT_LT(xl, 17);
  EXPECT_GT(xr, 24); // at least two groups of four
}

// Walls whose values reach past 32 bits or to the divisors 0 and -1, far
// walls, the carried light dying out along a wall, a negative ambient light
// and tinted walls, each against the column formulas: the columns are worked
// out in 32 bits where every value fits, in 64 bits elsewhere.
TEST_P(TextureMapper, WallsOfEveryRangeAsTheColumnRule)
{
  struct wall_case {
    const char* what;
    int32 origin_x, origin_y, origin_z;
    int16 vector_x, vector_y, vector_z;
    _fixed ambient, carried;
    uint16 flags;
    bool empty = false; // every column too steep to map
  };
  const int16 vx = int16(1976 * 1024 / 2607), vy = int16(1700 * 1024 / 2607);
  const wall_case cases[] = {
      {"at an angle", 1024, -900, 700, vx, vy, -1024, 0x9000, 0, 0},
      {"lateral past 2^24 once scaled", 1024, 1 << 20, 700, vx, vy, -1024, 0x9000, 0, 0},
      {"depth of 2^30", 1 << 30, -900, 700, vx, vy, -1024, 0x9000, 0, 0},
      {"beyond 32767", 40000, -3000, 700, vx, vy, -1024, 0x9000, 0x10000, 0},
      {"carried light dying out", 1024, -900, 700, vx, vy, -1024, 0x3000, 8 * 1500, 0},
      {"carried light everywhere", 1024, -900, 700, vx, vy, -1024, 0x3000, 0x7FFFFFFF, 0},
      {"negative ambient", 1024, -900, 700, vx, vy, -1024, -0x4000, 0x10000, 0},
      {"tinted", 1024, -900, 700, vx, vy, -1024, 0x9000, 0x10000, _SHADELESS_BIT},
      {"divisors through -1, 0 and 1", 1024, -900, 700, 1, 0, -1024, 0x9000, 0, 0},
      {"divisors halved to -1 and 0", 3, 40000, 700, 1, 0, -1024, 0x9000, 0, 0},
      {"height past 32 bits", 1024, -900, 1 << 28, vx, vy, -1024, 0x9000, 0, 0},
      {"height scale halved to -1", 1024, -900, 1 << 20, vx, vy, -1, 0x9000, 0, 0},
      {"height scale halved to 0", 1024, -900, 1 << 20, vx, vy, 8, 0x9000, 0, 0, true},
      {"facing away", -2000, 900, -700, int16(-vx), int16(-vy), 1024, 0x9000, 0, 0},
  };
  bitmap_record texture = make_wall_texture(wall_texel);
  for (const wall_case& c : cases) {
    SCOPED_TRACE(c.what);
    raster_fixture f(GetParam());
    f.view.pitch_shift = -2;
    f.view.carried_light_intensity = c.carried;
    textured_polygon p = quad(3, 4, 61, 44);
    p.vertices[1].y = 14; // a slanted top edge
    p.texture = &texture;
    p.shading_tables = f.shading();
    p.ambient_shade = c.ambient;
    p.flags = c.flags;
    p.origin_x = c.origin_x;
    p.origin_y = c.origin_y;
    p.origin_z = c.origin_z;
    p.vector_x = c.vector_x;
    p.vector_y = c.vector_y;
    p.vector_z = c.vector_z;
    f.raster.draw_vertical_polygon(p);
    EXPECT_EQ(0, pixels_unlike(f, wall_reference(f, p, texture)));
    if (c.empty)
      EXPECT_EQ(0, f.touched());
    else
      EXPECT_GT(f.touched(), 1000);
  }
}

TEST_P(TextureMapper, SpriteAtScalesAndFlipped)
{
  // 8x8, column k runs over rows [first, last); texel 0 inside a run is clear.
  const std::vector<int16> first = {0, 2, 1, 0, 3, 0, 0, 7}, last = {8, 6, 8, 1, 5, 8, 4, 8};
  auto texel = [](int32 column, int32 row) { return uint8(column == 5 && row == 4 ? 0 : 16 * column + row + 1); };
  struct {
    const char* what;
    int16 x0, y0, x1, y1;
    bool flip;
    std::function<int32(int32)> column; // texture column at screen offset i
    std::function<int32(int32)> row;    // texture row at screen offset j
  } cases[] = {
      {"full size", 10, 5, 18, 13, false, [](int32 i) { return i; }, [](int32 j) { return j; }},
      {"flipped", 10, 5, 18, 13, true, [](int32 i) { return 7 - i; }, [](int32 j) { return j; }},
      {"twice the size", 3, 2, 19, 18, false, [](int32 i) { return i / 2; }, [](int32 j) { return j / 2; }},
      {"half the size", 30, 30, 34, 34, false, [](int32 i) { return 2 * i + 1; }, [](int32 j) { return 2 * j; }},
      {"one pixel wide", 40, 10, 41, 18, false, [](int32) { return 4; }, [](int32 j) { return j; }},
  };
  for (bool packed : {true, false}) {
    bitmap_record sprite = make_sprite(8, 8, first, last, texel, packed);
    for (const auto& c : cases) {
      raster_fixture f(GetParam());
      textured_rectangle r{};
      r.texture = &sprite;
      r.x0 = c.x0;
      r.y0 = c.y0;
      r.x1 = c.x1;
      r.y1 = c.y1;
      r.clip_left = 0;
      r.clip_right = 64;
      r.clip_top = 0;
      r.clip_bottom = 48;
      r.depth = 1500;
      r.ambient_shade = 0x7000;
      r.shading_tables = f.shading();
      r.transfer_mode = _textured_transfer;
      r.flip_horizontal = c.flip;
      f.raster.draw_rectangle(r);
      const int32 table = expected_table(f.view, f.depth, 1500, 0x7000);
      SCOPED_TRACE(std::string(c.what) + (packed ? ", packed" : ", unpacked"));
      f.expect_pixels([&](int32 x, int32 y, uint32& want) {
        if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1)
          return false;
        const int32 k = c.column(x - c.x0), row = c.row(y - c.y0);
        if (row < first[size_t(k)] || row >= last[size_t(k)] || texel(k, row) == 0)
          return false;
        want = f.shaded(table, texel(k, row));
        return true;
      });
    }
  }
}

// Magnified by 3/2, the run ends fall between screen rows: no row outside a
// run is drawn and none inside is lost.
TEST(TextureMapperSprites, RunEndsAtFractionalScales)
{
  raster_fixture f(8);
  const std::vector<int16> first = {1, 2}, last = {3, 6};
  bitmap_record sprite = make_sprite(2, 6, first, last, [](int32 k, int32 row) { return uint8(10 * k + row + 1); });
  textured_rectangle r{};
  r.texture = &sprite;
  r.x0 = 0;
  r.y0 = 0;
  r.x1 = 2;
  r.y1 = 9;
  r.clip_right = 64;
  r.clip_bottom = 48;
  r.shading_tables = f.shading();
  r.flags = _SHADELESS_BIT;
  r.transfer_mode = _textured_transfer;
  f.raster.draw_rectangle(r);
  // dv = 6/9 of a texel: screen row j samples texel row floor(j * 2 / 3).
  f.expect_pixels([&](int32 x, int32 y, uint32& want) {
    if (x >= 2 || y >= 9)
      return false;
    const int32 row = int32((int64(y) * ((6 << 16) / 9)) >> 16);
    if (row < first[size_t(x)] || row >= last[size_t(x)])
      return false;
    want = f.shaded(0, 10 * x + row + 1);
    return true;
  });
  EXPECT_EQ(f.shaded(0, 2), f.at(0, 2)); // texel row 1 starts at screen row 2 (v = 1.33)
  EXPECT_EQ(f.shaded(0, 3), f.at(0, 4)); // and row 2 ends at screen row 4 (v = 2.67)
  EXPECT_EQ(f.blank(), f.at(0, 5));
}

TEST(TextureMapperSprites, ClipWindow)
{
  raster_fixture f(16);
  const std::vector<int16> first(8, 0), last(8, 8);
  bitmap_record sprite = make_sprite(8, 8, first, last, [](int32 k, int32 row) { return uint8(8 * k + row + 1); });
  struct {
    int16 left, right, top, bottom;
    int32 x0, x1, y0, y1; // what is drawn
  } cases[] = {
      {12, 15, 7, 9, 12, 15, 7, 9},
      {int16(-5), 64, int16(-1), 48, 10, 18, 5, 13}, // negative clips count as 0
      {0, 200, 0, 300, 10, 18, 5, 13},                // far clips stop at the surface
      {18, 64, 0, 48, 0, 0, 0, 0},                    // clipped away
  };
  for (const auto& c : cases) {
    f.surface = make_surface(64, 48, 16, SENTINEL);
    textured_rectangle r{};
    r.texture = &sprite;
    r.x0 = 10;
    r.y0 = 5;
    r.x1 = 18;
    r.y1 = 13;
    r.clip_left = c.left;
    r.clip_right = c.right;
    r.clip_top = c.top;
    r.clip_bottom = c.bottom;
    r.shading_tables = f.shading();
    r.flags = _SHADELESS_BIT;
    r.transfer_mode = _textured_transfer;
    f.raster.draw_rectangle(r);
    f.expect_pixels([&](int32 x, int32 y, uint32& want) {
      if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1)
        return false;
      want = f.shaded(0, 8 * (x - 10) + (y - 5) + 1);
      return true;
    });
  }
  // A sprite larger than the surface on every side.
  f.surface = make_surface(64, 48, 16, SENTINEL);
  textured_rectangle r{};
  r.texture = &sprite;
  r.x0 = -100;
  r.y0 = -100;
  r.x1 = 200;
  r.y1 = 200;
  r.clip_right = 64;
  r.clip_bottom = 48;
  r.shading_tables = f.shading();
  r.flags = _SHADELESS_BIT;
  r.transfer_mode = _textured_transfer;
  f.raster.draw_rectangle(r);
  EXPECT_EQ(64 * 48, f.touched());
}

TEST_P(TextureMapper, TintedSprite)
{
  raster_fixture f(GetParam());
  const std::vector<int16> first = {0, 1, 0, 0}, last = {4, 4, 2, 4};
  bitmap_record sprite =
      make_sprite(4, 4, first, last, [](int32 k, int32 row) { return uint8(k == 3 && row == 1 ? 0 : 1); });
  // Tint tables: at 8 bits 32 tables of 256 bytes; at 16 bits 64 groups of
  // 96 16-bit entries; at 32 bits 256 groups of 768 32-bit entries.
  const int32 bytes = f.depth == 8 ? 32 * 256 : f.depth == 16 ? 64 * 96 * 2 : 256 * 768 * 4;
  std::vector<uint32> words(size_t(bytes) / 4);
  uint8* tables = reinterpret_cast<uint8*>(words.data());
  for (int32 i = 0; i < bytes; ++i)
    tables[i] = uint8(i * 37 + (i >> 8) * 11 + 5);
  const int16 tint = 15;
  for (int32 y = 0; y < 4; ++y)
    for (int32 x = 0; x < 4; ++x)
      set_pixel(f.surface, 20 + x, 10 + y, uint32(0x9A3C71E5u * uint32(x + 4 * y + 1)));
  auto entry16 = [&](int32 at) {
    uint16 v;
    std::memcpy(&v, tables + at, 2);
    return uint32(v);
  };
  auto entry32 = [&](int32 at) {
    uint32 v;
    std::memcpy(&v, tables + at, 4);
    return v;
  };
  bitmap_record before = f.surface;
  textured_rectangle r{};
  r.texture = &sprite;
  r.x0 = 20;
  r.y0 = 10;
  r.x1 = 24;
  r.y1 = 14;
  r.clip_right = 64;
  r.clip_bottom = 48;
  r.shading_tables = tables;
  r.transfer_mode = _tinted_transfer;
  r.transfer_data = tint;
  f.raster.draw_rectangle(r);
  f.expect_pixels([&](int32 x, int32 y, uint32& want) {
    want = pixel_at(before, x, y);
    if (x < 20 || x >= 24 || y < 10 || y >= 14)
      return true;
    const int32 k = x - 20, row = y - 10;
    if (row < first[size_t(k)] || row >= last[size_t(k)] || (k == 3 && row == 1))
      return true;
    const uint32 old = want;
    if (f.depth == 8) {
      want = tables[tint * 256 + old];
    } else if (f.depth == 16) {
      const uint32 red = (old >> 11) & 31, green = ((old >> 5) & 63) >> 1, blue = old & 31;
      want = entry16(tint * 384 + 2 * red) | entry16(tint * 384 + 64 + 2 * green) |
             entry16(tint * 384 + 128 + 2 * blue);
    } else {
      const uint32 red = (old >> 16) & 255, green = (old >> 8) & 255, blue = old & 255;
      want = entry32(tint * 24576 + 4 * red) | entry32(tint * 24576 + 4 * (256 + green)) |
             entry32(tint * 24576 + 4 * (512 + blue));
    }
    return true;
  });
  // A tint past the tables draws nothing.
  bitmap_record drawn = f.surface;
  r.transfer_data = 32;
  f.raster.draw_rectangle(r);
  EXPECT_EQ(drawn.pixels, f.surface.pixels);
}

// The noise walks the sprite's pixels in the mapper's column order: four
// columns alone down to the lowest of their tops, together down to the
// highest of their bottoms, then alone again; one at a time at the ends.
TEST_P(TextureMapper, StaticNoiseSequence)
{
  raster_fixture f(GetParam());
  const uint16 world_seed = get_random_seed();
  const std::vector<int16> first = {0, 0, 2, 1, 3, 0, 0, 4, 1, 0}, last = {9, 5, 9, 8, 6, 9, 2, 9, 7, 9};
  bitmap_record sprite =
      make_sprite(10, 9, first, last, [](int32 k, int32 row) { return uint8(k == 1 && row == 2 ? 0 : 7); });
  textured_rectangle r{};
  r.texture = &sprite;
  r.x0 = 3; // columns 3 alone, 4..7 and 8..11 in groups, 12 alone
  r.y0 = 6;
  r.x1 = 13;
  r.y1 = 15;
  r.clip_right = 64;
  r.clip_bottom = 48;
  r.transfer_mode = _static_transfer;
  for (uint16 threshold : {uint16(0), uint16(0x8000)}) {
    f.surface = make_surface(64, 48, f.depth, SENTINEL);
    uint16 state = f.raster.static_noise();
    if (threshold == 0) {
      EXPECT_EQ(6906, state);
    }
    r.transfer_data = int16(threshold);
    f.raster.draw_rectangle(r);

    // The visiting order.
    std::vector<std::pair<int32, int32>> order;
    auto column = [&](int32 x, int32 y0, int32 y1) {
      for (int32 y = y0; y < y1; ++y)
        order.push_back({x, y});
    };
    auto top = [&](int32 x) { return 6 + first[size_t(x - 3)]; };
    auto bottom = [&](int32 x) { return 6 + last[size_t(x - 3)]; };
    column(3, top(3), bottom(3));
    for (int32 g : {4, 8}) {
      const int32 lowest = std::max({top(g), top(g + 1), top(g + 2), top(g + 3)});
      const int32 highest = std::min({bottom(g), bottom(g + 1), bottom(g + 2), bottom(g + 3)});
      if (lowest < highest) {
        for (int32 k = 0; k < 4; ++k)
          column(g + k, top(g + k), lowest);
        for (int32 y = lowest; y < highest; ++y)
          for (int32 k = 0; k < 4; ++k)
            order.push_back({g + k, y});
        for (int32 k = 0; k < 4; ++k)
          column(g + k, highest, bottom(g + k));
      } else {
        for (int32 k = 0; k < 4; ++k)
          column(g + k, top(g + k), bottom(g + k));
      }
    }
    column(12, top(12), bottom(12));

    bitmap_record want = make_surface(64, 48, f.depth, SENTINEL);
    int32 written = 0, opaque = 0;
    for (auto [x, y] : order) {
      if (x == 4 && y == 8)
        continue; // texel 0: no step
      ++opaque;
      if (state >= threshold) {
        ++written;
        set_pixel(want, x, y,
                  f.depth == 8 ? state & 0xFF : f.depth == 16 ? state : uint32(state) ^ (uint32(state) << 8));
      }
      state = uint16((state >> 1) ^ ((state & 1) ? 0xB400 : 0));
    }
    EXPECT_EQ(want.pixels, f.surface.pixels) << "threshold " << threshold;
    EXPECT_EQ(state, f.raster.static_noise());
    if (threshold == 0) {
      EXPECT_EQ(opaque, written);
    } else {
      EXPECT_TRUE(written > opaque / 3 && written < 2 * opaque / 3) << written << " of " << opaque;
    }
  }
  EXPECT_EQ(world_seed, get_random_seed());
}

// Landscapes with the default settings (the texture wraps twice a turn
// across, the row picks the texture's column from the middle out) and with
// settings from "landscapes": exponents, vertical repeat and azimuth.
TEST_P(TextureMapper, Landscape)
{
  XML_ElementParser root("");
  root.attach_child(get_landscapes_parser());
  struct {
    const char* zml;
    int32 L, V, A;
    bool repeat;
    int32 azimuth;
  } settings[] = {
      {"", 1, 1, 0, false, 0},
      {"<landscapes><landscape coll=\"5\" frame=\"3\" horiz_exp=\"2\" vert_exp=\"3\" ogl_asprat_exp=\"1\""
       " vert_repeat=\"true\" azimuth=\"90\"/></landscapes>",
       2, 3, 1, true, 128},
  };
  for (const auto& o : settings) {
    if (*o.zml) {
      RecordingDataBlock block;
      ASSERT_TRUE(parse_block(block, &root, o.zml));
    }
    raster_fixture f(GetParam());
    f.view.yaw = 100;
    f.view.landscape_yaw = angle(100 - f.view.cone_angle);
    f.view.pitch_shift = 4;
    bitmap_record texture = make_landscape(20, 128, [](int32 k, int32 row) { return uint8(k * 12 + row); });
    textured_polygon p = quad(0, 0, 64, 30);
    p.transfer_mode = _big_landscaped_transfer;
    p.texture = &texture;
    p.shading_tables = f.shading();
    p.ambient_shade = 0x1000;
    p.shape_descriptor = 0x0503;
    f.raster.draw_horizontal_polygon(p);
    const int32 k = 7;
    const uint32 start = uint32(int32(o.azimuth + f.view.landscape_yaw)) << (o.L + k + 7);
    const uint32 step = uint32((int32(f.view.cone_angle) << (o.L + k + 8)) / f.view.reference_width);
    const int64 q = (int64(f.view.cone_angle) << (k + o.V + 8)) / f.view.reference_width;
    const int32 table = expected_table(f.view, f.depth, 0, 0x10000);
    f.expect_pixels([&](int32 x, int32 y, uint32& want) {
      if (y >= 30)
        return false;
      int32 w = int32((q * (y - 24 - 4)) >> 16);
      if (o.repeat) {
        const int32 m = 128 >> o.A;
        w = int16(((w + m / 2) & (m - 1)) - m / 2);
      }
      w = std::max(10 + w, 0);
      const int32 column = 20 - std::min(w, 19) - 1;
      const uint32 u = (start << (16 - k)) + uint32(x) * (step << (16 - k));
      want = f.shaded(table, texture.pixels[size_t(column * 128 + (u >> (32 - k)))]);
      return true;
    });
    // The texture's columns change with the row.
    EXPECT_NE(f.at(5, 0), f.at(5, 29));
  }
  root.reset_descendant_values();
}

// Modes a primitive is not drawn in, and textures that do not qualify.
TEST(TextureMapperRefusals, ModesTexturesAndDivisors)
{
  raster_fixture f(8);
  bitmap_record wall = make_wall_texture(wall_texel);
  bitmap_record sprite = make_sprite(8, 8, std::vector<int16>(8, 0), std::vector<int16>(8, 8),
                                     [](int32, int32) { return uint8(3); });
  bitmap_record small_texture = make_landscape(64, 64, [](int32, int32) { return uint8(3); });
  small_texture.uses = _bitmap_draws_as_sprite | _bitmap_draws_as_texture;
  bitmap_record rows = sprite;
  rows.flags = 0;
  rows.uses = 0;
  bitmap_record landscape = make_landscape(8, 8, [](int32, int32) { return uint8(3); });

  auto floor = [&](bitmap_record* t, int16 mode) {
    textured_polygon p = quad(0, 30, 64, 40);
    p.texture = t;
    p.shading_tables = f.shading();
    p.transfer_mode = mode;
    p.origin_z = -1024;
    f.raster.draw_horizontal_polygon(p);
  };
  auto wall_piece = [&](bitmap_record* t, int16 mode, int16 vz) {
    textured_polygon p = quad(16, 16, 48, 32);
    p.texture = t;
    p.shading_tables = f.shading();
    p.transfer_mode = mode;
    p.origin_x = 2048;
    p.origin_y = -1024;
    p.vector_y = 1024;
    p.vector_z = vz;
    f.raster.draw_vertical_polygon(p);
  };
  auto rectangle = [&](bitmap_record* t, int16 mode) {
    textured_rectangle r{};
    r.texture = t;
    r.x0 = 0;
    r.y0 = 0;
    r.x1 = 8;
    r.y1 = 8;
    r.clip_right = 64;
    r.clip_bottom = 48;
    r.shading_tables = f.shading();
    r.transfer_mode = mode;
    f.raster.draw_rectangle(r);
  };
  struct {
    const char* what;
    std::function<void()> draw;
    bool draws;
  } cases[] = {
      {"floor, textured", [&] { floor(&wall, _textured_transfer); }, true},
      {"floor, static", [&] { floor(&wall, _static_transfer); }, false},
      {"floor, not drawn", [&] { floor(&wall, _solid_transfer); }, false},
      {"floor, tinted", [&] { floor(&wall, _tinted_transfer); }, false},
      {"floor of a sprite", [&] { floor(&sprite, _textured_transfer); }, false},
      {"floor of a 64x64 texture", [&] { floor(&small_texture, _textured_transfer); }, false},
      {"floor without texture", [&] { floor(nullptr, _textured_transfer); }, false},
      {"wall, textured", [&] { wall_piece(&wall, _textured_transfer, -1024); }, true},
      {"wall, static", [&] { wall_piece(&wall, _static_transfer, -1024); }, false},
      {"wall as landscape", [&] { wall_piece(&landscape, _big_landscaped_transfer, -1024); }, true},
      {"wall of a sprite", [&] { wall_piece(&sprite, _textured_transfer, -1024); }, false},
      {"wall with no height vector", [&] { wall_piece(&wall, _textured_transfer, 0); }, false},
      {"wall with a height vector too small to step by", [&] { wall_piece(&wall, _textured_transfer, 7); }, false},
      {"landscape of a wall's packed sprite", [&] { floor(&sprite, _big_landscaped_transfer); }, false},
      {"sprite, textured", [&] { rectangle(&sprite, _textured_transfer); }, true},
      {"sprite, static", [&] { rectangle(&sprite, _static_transfer); }, true},
      {"sprite, landscape", [&] { rectangle(&sprite, _big_landscaped_transfer); }, false},
      {"sprite of rows", [&] { rectangle(&rows, _textured_transfer); }, false},
  };
  for (const auto& c : cases) {
    f.surface = make_surface(64, 48, 8, SENTINEL);
    c.draw();
    EXPECT_EQ(c.draws, f.touched() > 0) << c.what;
  }

  // A view without a reference width has no landscape scale.
  f.surface = make_surface(64, 48, 8, SENTINEL);
  f.view.reference_width = 0;
  floor(&landscape, _big_landscaped_transfer);
  EXPECT_EQ(0, f.touched());
  f.view = make_view(64, 48);
  // Nor is anything drawn into a surface the rasterizer cannot draw on.
  struct {
    const char* what;
    std::function<void(bitmap_record&)> spoil;
  } surfaces[] = {
      {"24 bits", [](bitmap_record& s) { s.bit_depth = 24; }},
      {"a depth other than the world's", [](bitmap_record& s) { s = make_surface(64, 48, 32, SENTINEL); }},
      {"rows past the pixels", [](bitmap_record& s) { s.row_offsets[47] = uint32(s.pixels.size()); }},
      {"too few rows", [](bitmap_record& s) { s.row_offsets.resize(20); }},
      {"a row out of line", [](bitmap_record& s) { s.row_offsets[3] += 1; }},
  };
  for (const auto& s : surfaces) {
    f.surface = make_surface(64, 48, 16, SENTINEL);
    s.spoil(f.surface);
    const std::vector<uint8> before = f.surface.pixels;
    floor(&wall, _textured_transfer);
    rectangle(&sprite, _textured_transfer);
    EXPECT_EQ(before, f.surface.pixels) << s.what;
  }
}

// The line tables hold a row record for every row of the tallest view and a
// column record for every column of the widest, whatever a pointer's size.
TEST(TextureMapperScratch, TallestAndWidestViews)
{
  {
    raster_fixture f(32, 4, MAXIMUM_SCRATCH_LINES);
    bitmap_record wall = make_wall_texture(wall_texel);
    textured_polygon p = quad(0, 0, 4, MAXIMUM_SCRATCH_LINES);
    p.texture = &wall;
    p.shading_tables = f.shading();
    p.origin_z = -1024;
    f.raster.draw_horizontal_polygon(p);
    EXPECT_EQ(4 * MAXIMUM_SCRATCH_LINES, f.touched());
  }
  {
    raster_fixture f(32, MAXIMUM_SCRATCH_LINES, 4);
    bitmap_record sprite = make_sprite(8, 8, std::vector<int16>(8, 0), std::vector<int16>(8, 8),
                                       [](int32, int32) { return uint8(3); });
    textured_rectangle r{};
    r.texture = &sprite;
    r.x1 = MAXIMUM_SCRATCH_LINES;
    r.y1 = 4;
    r.clip_right = MAXIMUM_SCRATCH_LINES;
    r.clip_bottom = 4;
    r.shading_tables = f.shading();
    r.transfer_mode = _textured_transfer;
    f.raster.draw_rectangle(r);
    EXPECT_EQ(4 * MAXIMUM_SCRATCH_LINES, f.touched());
  }
  {
    raster_fixture f(8, 4, MAXIMUM_SCRATCH_LINES + 1);
    bitmap_record wall = make_wall_texture(wall_texel);
    textured_polygon p = quad(0, 0, 4, 100);
    p.texture = &wall;
    p.shading_tables = f.shading();
    f.raster.draw_horizontal_polygon(p);
    EXPECT_EQ(0, f.touched());
  }
}

// A floor and the wall standing on its right edge share that edge: the rows
// and the columns round it so that no pixel between them is left undrawn,
// not even those lying exactly on it (its ends).
TEST(TextureMapperEdges, FloorMeetsTheWallOnItsEdge)
{
  raster_fixture f(16);
  bitmap_record texture = make_wall_texture(wall_texel);
  textured_polygon floor{};
  floor.transfer_mode = _textured_transfer;
  floor.texture = &texture;
  floor.shading_tables = f.shading();
  floor.origin_z = -1024;
  floor.vertex_count = 4;
  floor.vertices[0] = {0, 10};
  floor.vertices[1] = {40, 10};
  floor.vertices[2] = {53, 47};
  floor.vertices[3] = {0, 47};
  textured_polygon wall = floor;
  wall.origin_x = 2048;
  wall.origin_y = -1024;
  wall.origin_z = 512;
  wall.vector_y = 1024;
  wall.vector_z = -1024;
  wall.vertex_count = 5;
  wall.vertices[0] = {40, 0};
  wall.vertices[1] = {64, 0};
  wall.vertices[2] = {64, 47};
  wall.vertices[3] = {53, 47};
  wall.vertices[4] = {40, 10};
  f.raster.draw_vertical_polygon(wall);
  f.raster.draw_horizontal_polygon(floor);
  for (int32 y = 10; y < 47; ++y)
    for (int32 x = 0; x < 64; ++x)
      EXPECT_NE(f.blank(), f.at(x, y)) << x << ", " << y;
  // The wall stops at its lowest vertex.
  for (int32 x = 0; x < 64; ++x)
    EXPECT_EQ(f.blank(), f.at(x, 47));
}

// Walls and sprites step a pointer down rows that lie a pitch apart; rows
// stored bottom-up are mapped row by row instead.  Both give the same
// picture, inside a frame (the rows checked once) and outside one.
TEST_P(TextureMapper, RowsAnyWayRoundDrawTheSamePicture)
{
  bitmap_record opaque = make_wall_texture(wall_texel);
  bitmap_record clear = make_wall_texture(
      [](int32 column, int32 row) { return uint8((column + row) % 5 == 0 ? 0 : wall_texel(column, row)); }, true);
  const std::vector<int16> first = {0, 2, 1, 0, 3, 0, 0, 7}, last = {8, 6, 8, 1, 5, 8, 4, 8};
  bitmap_record sprite =
      make_sprite(8, 8, first, last, [](int32 column, int32 row) { return uint8((column + row) % 3 ? 9 * row + column : 0); });
  auto draw = [&](raster_fixture& f, bool in_frame) {
    if (in_frame)
      f.raster.start_frame();
    for (bitmap_record* texture : {&opaque, &clear}) {
      textured_polygon p{};
      p.transfer_mode = _textured_transfer;
      p.texture = texture;
      p.shading_tables = f.shading();
      p.ambient_shade = 0x9000;
      p.origin_x = 1024;
      p.origin_y = texture == &opaque ? -900 : -300;
      p.origin_z = 700;
      p.vector_x = 776;
      p.vector_y = 668;
      p.vector_z = -1024;
      p.vertex_count = 4;
      p.vertices[0] = {4, 3};
      p.vertices[1] = {41, 12};
      p.vertices[2] = {41, 29};
      p.vertices[3] = {4, 45};
      f.raster.draw_vertical_polygon(p);
    }
    textured_rectangle r{};
    r.texture = &sprite;
    r.x0 = 20;
    r.y0 = 5;
    r.x1 = 43; // an odd width and height: pixels left over from the pairs
    r.y1 = 40;
    r.clip_right = 64;
    r.clip_bottom = 48;
    r.depth = 1500;
    r.ambient_shade = 0x7000;
    r.shading_tables = f.shading();
    r.transfer_mode = _textured_transfer;
    f.raster.draw_rectangle(r);
    if (in_frame)
      f.raster.finish_frame();
  };
  raster_fixture even(GetParam());
  draw(even, true);
  EXPECT_GT(even.touched(), 1000);
  for (bool in_frame : {false, true}) {
    raster_fixture upside(GetParam());
    const uint32 pitch = upside.surface.row_offsets[1];
    for (int32 y = 0; y < upside.surface.height; ++y)
      upside.surface.row_offsets[size_t(y)] = uint32(upside.surface.height - 1 - y) * pitch;
    draw(upside, in_frame);
    int32 wrong = 0;
    for (int32 y = 0; y < even.surface.height; ++y)
      for (int32 x = 0; x < even.surface.width; ++x)
        if (even.at(x, y) != upside.at(x, y) && ++wrong <= 8)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ")" << (in_frame ? " in a frame" : "");
    EXPECT_EQ(0, wrong);
  }
}

// Against the 64-bit division: every divisor a floor's rows can have (the
// rows' distances from the horizon) and the wider ones of walls and sprites,
// each with numerators at and around its multiples near every width the
// mapper uses, the ends of the ranges and spread values.
TEST(RepeatedDivisor, EveryQuotientAsTheDivisionGivesIt)
{
  std::vector<int64> divisors;
  for (int64 d = 1; d <= 4096; ++d) {
    divisors.push_back(d);
    divisors.push_back(-d);
  }
  for (int64 d : {int64(65535), int64(65536), int64(65537), int64(1024) * 32767, int64(3) << 20 | 1,
                  int64(0x7FFFFFFF), -int64(0x7FFFFFFF), -int64(0x80000000), int64(0x80000000), int64(1) << 40,
                  int64(-1)})
    divisors.push_back(d);
  uint64 seed = 12345;
  auto spread = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return int64(seed >> (1 + (seed >> 58) % 62)); // widths from 2 to 63 bits
  };
  int32 wrong = 0;
  for (const int64 d : divisors) {
    const repeated_divisor by(d);
    std::vector<int64> numerators = {0, 1, d - 1, d, d + 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, int64(1) << 32,
                                     (int64(1) << 47) - 1, int64(1) << 47, int64(1) << 62};
    for (const int64 top : {int64(1) << 31, int64(1) << 32, int64(1) << 47}) {
      const int64 k = top / d;
      for (int64 j = k - 2; j <= k + 1; ++j)
        for (int64 e : {int64(-1), int64(0), int64(1)})
          numerators.push_back(j * d + e);
    }
    for (int32 i = 0; i < 24; ++i)
      numerators.push_back(spread());
    for (const int64 m : numerators)
      for (const int64 n : {m, -m})
        if (by(n) != n / d && ++wrong <= 8)
          ADD_FAILURE() << n << " / " << d << ": " << by(n) << " wanted " << n / d;
  }
  EXPECT_EQ(0, wrong);
}

// Against the processor's division: every numerator and divisor below 2^11;
// every divisor below 2^16, and every top nine bits of a divisor at every
// shift, with numerators at and around multiples of it for quotients of
// every length and at the ends of the range; spread values.  The signed form
// with both signs of each.
TEST(TableQuotient, EveryQuotientAsTheDivisionGivesIt)
{
  int64 wrong = 0;
  const auto check = [&wrong](uint32 n, uint32 d) {
    if (table_quotient(n, d) != n / d && ++wrong <= 8)
      ADD_FAILURE() << n << " / " << d << ": " << table_quotient(n, d) << " wanted " << n / d;
    for (const int64 a : {int64(n), -int64(n)})
      for (const int64 b : {int64(d), -int64(d)}) {
        if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX || b == -1)
          continue;
        const int32 want = int32(a / b);
        if (signed_table_quotient(int32(a), int32(b)) != want && ++wrong <= 8)
          ADD_FAILURE() << a << " / " << b << ": " << signed_table_quotient(int32(a), int32(b)) << " wanted " << want;
      }
  };
  for (uint32 d = 1; d < 2048; ++d)
    for (uint32 n = 0; n < 2048; ++n)
      if (table_quotient(n, d) != n / d && ++wrong <= 8)
        ADD_FAILURE() << n << " / " << d;
  std::vector<uint32> divisors;
  for (uint32 d = 1; d < 0x10000; ++d)
    divisors.push_back(d);
  for (uint32 top = 256; top < 512; ++top)
    for (uint32 s = 8; s <= 23; ++s)
      for (const uint32 low : {0u, 1u, (1u << s) - 1})
        divisors.push_back((top << s) | low);
  for (const uint32 d : {0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu})
    divisors.push_back(d);
  uint64 seed = 4321;
  auto spread = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return uint32(seed >> (32 + (seed >> 59)));
  };
  for (const uint32 d : divisors) {
    for (const uint32 n : {0u, 1u, d - 1, d, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, spread(), spread()})
      check(n, d);
    for (uint32 bits = 1; bits <= 32; ++bits) {
      const uint64 k = ((uint64(1) << bits) - 1) / d; // the largest multiple below 2^bits
      if (k == 0)
        continue;
      for (const uint64 j : {k, k - 1, k / 2 + 1})
        for (const int64 e : {-1, 0, 1}) {
          const int64 n = int64(j * d) + e;
          if (n >= 0 && n <= 0xFFFFFFFF)
            check(uint32(n), d);
        }
    }
    if (wrong > 8)
      break;
  }
  for (int32 i = 0; i < 200000; ++i)
    check(spread(), spread() | 1);
  EXPECT_EQ(0, wrong);
}

// A landscape one texel high: every row shows texel 0 of its column.
TEST_P(TextureMapper, LandscapeOneTexelHigh)
{
  raster_fixture f(GetParam());
  f.view.yaw = 100;
  f.view.landscape_yaw = angle(100 - f.view.cone_angle);
  f.view.pitch_shift = 4;
  bitmap_record texture = make_landscape(20, 1, [](int32 k, int32) { return uint8(3 + k * 11); });
  textured_polygon p = quad(3, 0, 61, 30);
  p.transfer_mode = _big_landscaped_transfer;
  p.texture = &texture;
  p.shading_tables = f.shading();
  p.ambient_shade = 0x1000;
  p.shape_descriptor = 0x0503;
  f.raster.draw_horizontal_polygon(p);
  const int64 q = (int64(f.view.cone_angle) << (1 + 8)) / f.view.reference_width;
  const int32 table = expected_table(f.view, f.depth, 0, 0x10000);
  f.expect_pixels([&](int32 x, int32 y, uint32& want) {
    if (x < 3 || x >= 61 || y >= 30)
      return false;
    const int32 w = std::max(10 + int32((q * (y - 24 - 4)) >> 16), 0);
    want = f.shaded(table, 3 + (20 - std::min(w, 19) - 1) * 11);
    return true;
  });
  EXPECT_NE(f.at(5, 0), f.at(5, 29));
}
