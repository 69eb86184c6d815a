// Surfaces, textures, shading tables and views for rasterizer tests, and a
// rasterizer that records the primitives it is handed.
#ifndef CORVANE_TESTS_RASTER_FIXTURES_H
#define CORVANE_TESTS_RASTER_FIXTURES_H

#include <functional>
#include <string>
#include <vector>

#include "Rasterizer.h"
#include "render.h"
#include "shapes.h"

namespace rasterfx {

// The world's depth (and its 5-6-5 or 8-8-8 pixels) set for a test, the
// depths before put back at its end.
class world_depth_for_test {
public:
  explicit world_depth_for_test(int16 bit_depth);
  ~world_depth_for_test();
  world_depth_for_test(const world_depth_for_test&) = delete;
  world_depth_for_test& operator=(const world_depth_for_test&) = delete;

private:
  int16 world_, interface_;
};

// A world surface of rows, every pixel set to fill; rows padded by pad pixels.
bitmap_record make_surface(int16 width, int16 height, int16 bit_depth, uint32 fill, int16 pad = 3);
uint32 pixel_at(const bitmap_record& surface, int32 x, int32 y);
void set_pixel(bitmap_record& surface, int32 x, int32 y, uint32 value);

// One set of shading tables for a depth (32, 64 or 256 tables of 256
// entries); entry i of table k is shade_value(depth, k, i), so that a pixel
// tells which table shaded which texel.
std::vector<uint32> make_shading_tables(int16 bit_depth); // 32-bit words keep the bytes aligned
uint32 shade_value(int16 bit_depth, int32 table, int32 texel);
int32 tables_at_depth(int16 bit_depth);
int32 table_bytes_at_depth(int16 bit_depth);

// A 128x128 column-ordered unpacked texture; texel(column, row).
bitmap_record make_wall_texture(const std::function<uint8(int32, int32)>& texel, bool transparent = false);
// A column-ordered bitmap of width x height whose column k holds the run
// [first[k], last[k]) of texels texel(k, row); packed (runs with headers) or
// unpacked (every row, zero outside the run).
bitmap_record make_sprite(int16 width, int16 height, const std::vector<int16>& first, const std::vector<int16>& last,
                          const std::function<uint8(int32, int32)>& texel, bool packed = true);
// A column-ordered unpacked bitmap of width x height (a landscape).
bitmap_record make_landscape(int16 width, int16 height, const std::function<uint8(int32, int32)>& texel);

// A collection of wall, floor and ceiling textures installed in a slot for a
// test, its shading tables built at the world's depth: frame f shows bitmap
// f % bitmaps, each a 128x128 texture of colour values texel(bitmap, column,
// row); one colour table whose colour k (value k) is colours[k - 3], from 3
// on.  The slot is emptied at the end.
struct texture_colour {
  uint16 red, green, blue;
};
class texture_collection {
public:
  texture_collection(int16 slot, int16 frames, int16 bitmaps, const std::function<uint8(int32, int32, int32)>& texel,
                     const std::vector<texture_colour>& colours);
  ~texture_collection();
  texture_collection(const texture_collection&) = delete;
  texture_collection& operator=(const texture_collection&) = delete;

private:
  int16 slot_;
};

// A view of width x height pixels with its projection as the frame driver
// makes it for a 90-degree field of view, at the given yaw, no pitch.
world_view_state make_view(int16 width, int16 height, angle yaw = 0);

// Every primitive handed over, in order, and the other calls by name.
class RecordingRasterizer : public RasterizerClass {
public:
  void attach_view(world_view_state* v) override;
  void prepare_foreground() override { calls.push_back("prepare_foreground"); }
  void start_frame() override { calls.push_back("start_frame"); }
  void finish_frame() override { calls.push_back("finish_frame"); }
  void draw_horizontal_polygon(textured_polygon& polygon) override;
  void draw_vertical_polygon(textured_polygon& polygon) override;
  void draw_rectangle(textured_rectangle& rectangle) override;

  std::vector<std::string> calls;
  std::vector<textured_polygon> horizontal, vertical;
  std::vector<textured_rectangle> rectangles;
};

} // namespace rasterfx

#endif
