// Cost of the software rasterizer's primitives in a 320x160 view at each
// depth: a floor filling the lower half, a wall across the view, and a
// sprite as tall as the view, each per pixel drawn.
#include <benchmark/benchmark.h>

#include <vector>

#include "Rasterizer_SW.h"
#include "render.h"
#include "shapes.h"
#include "world.h"

namespace {

const int16 WIDTH = 320, HEIGHT = 160;

// The rasterizer and the polygons made by quad hold pointers into this object's own members, so a
// scene must stay where it was built, neither copied nor moved, and outlive what is drawn from it.
struct scene {
  world_view_state view{};
  bitmap_record surface{}, texture{}, sprite{};
  std::vector<uint32> tables;
  Rasterizer_SW_Class raster;

  explicit scene(int16 depth)
  {
    build_trig_tables();
    allocate_texture_scratch();
    view.screen_width = WIDTH;
    view.screen_height = HEIGHT;
    view.reference_width = 2 * HEIGHT;
    view.half_screen_width = WIDTH / 2;
    view.half_screen_height = HEIGHT / 2;
    // A scale of half the width puts the side edges of the view at 45 degrees, a field of view of
    // 90 in all.
    view.world_to_screen_x = view.world_to_screen_y = WIDTH / 2;
    view.yaw = 37;
    surface.width = WIDTH;
    surface.height = HEIGHT;
    surface.bit_depth = depth;
    surface.bytes_per_row = int16(WIDTH * (depth / 8));
    surface.pixels.assign(size_t(surface.bytes_per_row) * HEIGHT, 0);
    // One offset more than there are rows; the last is the size of the pixel buffer.
    for (int32 y = 0; y <= HEIGHT; ++y)
      surface.row_offsets.push_back(uint32(y * surface.bytes_per_row));
    texture.width = texture.height = 128;
    texture.bytes_per_row = 128;
    texture.flags = _COLUMN_ORDER_BIT;
    texture.uses = _bitmap_draws_as_texture | _bitmap_draws_as_sprite;
    // Indices run from 1 to 251, so index 0 never occurs in the texture.
    for (int32 i = 0; i < 128 * 128; ++i)
      texture.pixels.push_back(uint8(1 + i % 251));
    for (int32 c = 0; c <= 128; ++c)
      texture.row_offsets.push_back(uint32(c * 128));
    // A sprite of 64 packed columns, each a run over rows 8 to 120.
    sprite.width = 64;
    sprite.height = 128;
    sprite.bytes_per_row = -1;
    sprite.flags = _COLUMN_ORDER_BIT;
    sprite.uses = _bitmap_draws_as_sprite;
    // Each column is a 4 byte header, first row 8 and end row 120 with the high byte first, then
    // the 112 pixels between them. Columns thus start at 0, 116, 232 and so on, up to the closing
    // offset of 7424. About one pixel in seven is index 0, along diagonals.
    for (int32 c = 0; c < 64; ++c) {
      sprite.row_offsets.push_back(uint32(sprite.pixels.size()));
      const uint8 header[4] = {0, 8, 0, 120};
      sprite.pixels.insert(sprite.pixels.end(), header, header + 4);
      for (int32 r = 8; r < 120; ++r)
        sprite.pixels.push_back(uint8((c + r) % 7 ? 3 : 0));
    }
    sprite.row_offsets.push_back(uint32(sprite.pixels.size()));
    set_world_pixel_format(depth, depth);
    tables.assign(size_t(shading_table_set_size) / 4, 0x01020304);
    raster.destination = &surface;
    raster.attach_view(&view);
  }

  // Corners go clockwise on screen from the top left, y growing downwards.
  textured_polygon quad(int16 x0, int16 y0, int16 x1, int16 y1)
  {
    textured_polygon p{};
    p.transfer_mode = _textured_transfer;
    p.texture = &texture;
    p.shading_tables = tables.data();
    p.ambient_shade = 0x8000;
    p.vertex_count = 4;
    p.vertices[0] = {x0, y0};
    p.vertices[1] = {x1, y0};
    p.vertices[2] = {x1, y1};
    p.vertices[3] = {x0, y1};
    return p;
  }
};

void BM_floor(benchmark::State& state)
{
  scene s(int16(state.range(0)));
  // The floor starts one row under the horizon at row 80, where a level view would see it
  // infinitely far away. That leaves 79 rows, 25280 pixels a pass, as counted below.
  textured_polygon p = s.quad(0, HEIGHT / 2 + 1, WIDTH, HEIGHT);
  p.origin_x = 3000;
  p.origin_y = -700;
  p.origin_z = -512;
  for (auto _ : state) {
    s.raster.draw_horizontal_polygon(p);
    benchmark::DoNotOptimize(s.surface.pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * WIDTH * (HEIGHT / 2 - 1));
}
BENCHMARK(BM_floor)->Arg(8)->Arg(16)->Arg(32);

void BM_wall(benchmark::State& state)
{
  scene s(int16(state.range(0)));
  textured_polygon p = s.quad(0, 20, WIDTH, 140);
  p.origin_x = 1500;
  p.origin_y = -1600;
  p.origin_z = 512;
  p.vector_y = 1024;
  p.vector_z = -1024;
  for (auto _ : state) {
    s.raster.draw_vertical_polygon(p);
    benchmark::DoNotOptimize(s.surface.pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * WIDTH * 120);
}
BENCHMARK(BM_wall)->Arg(8)->Arg(16)->Arg(32);

void BM_sprite(benchmark::State& state)
{
  scene s(int16(state.range(0)));
  textured_rectangle r{};
  // The 64 by 128 bitmap is drawn 80 by 160, a scale of 1.25 both ways. The item count takes that
  // whole rectangle, including the rows above and below the runs.
  r.texture = &s.sprite;
  r.x0 = 100;
  r.x1 = 180;
  r.y0 = 0;
  r.y1 = HEIGHT;
  r.clip_right = WIDTH;
  r.clip_bottom = HEIGHT;
  r.depth = 2000;
  r.ambient_shade = 0x8000;
  r.shading_tables = s.tables.data();
  r.transfer_mode = _textured_transfer;
  for (auto _ : state) {
    s.raster.draw_rectangle(r);
    benchmark::DoNotOptimize(s.surface.pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 80 * HEIGHT);
}
BENCHMARK(BM_sprite)->Arg(8)->Arg(16)->Arg(32);

} // namespace
