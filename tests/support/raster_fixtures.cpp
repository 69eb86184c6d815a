/*
 * Builds the inputs of rasterizer tests and records what a renderer hands over. Surfaces are
 * stored by rows and textures by columns, both with one offset more than they have lines, the last
 * marking the end of the pixels. Shading entries are computed from table and texel, so a test can
 * work out an expected pixel with the same shade_value that filled the tables. A
 * texture_collection takes its place among the installed collections, while RecordingRasterizer
 * draws nothing and keeps what it is given.
 */
#include "raster_fixtures.h"

#include <cmath>
#include <cstring>

#include "world.h"

namespace rasterfx {

// Both depths are read in the initializers, before the body changes them, so nested scopes unwind
// to the right values.
world_depth_for_test::world_depth_for_test(int16 bit_depth)
    : world_(current_world_pixel_format().bit_depth), interface_(current_world_pixel_format().interface_bit_depth)
{
  set_world_pixel_format(bit_depth, bit_depth);
}

world_depth_for_test::~world_depth_for_test() { set_world_pixel_format(world_, interface_); }

bitmap_record make_surface(int16 width, int16 height, int16 bit_depth, uint32 fill, int16 pad)
{
  bitmap_record s{};
  s.width = width;
  s.height = height;
  s.bit_depth = bit_depth;
  const int32 bytes = bit_depth / 8;
  // Padding counts into the row: width 4 and pad 3 at 16 bits give 14 bytes. The result must fit
  // int16, so at 32 bits width plus pad may reach 8191.
  s.bytes_per_row = int16((width + pad) * bytes);
  s.flags = 0;
  s.uses = 0;
  s.pixels.assign(size_t(s.bytes_per_row) * size_t(height), 0);
  s.row_offsets.resize(size_t(height) + 1);
  for (int32 y = 0; y <= height; ++y)
    s.row_offsets[size_t(y)] = uint32(y * s.bytes_per_row);
  // The padding gets the fill too, so a stray write beyond width shows up as a changed pixel
  // there.
  for (int32 y = 0; y < height; ++y)
    for (int32 x = 0; x < width + pad; ++x)
      set_pixel(s, x, y, fill);
  return s;
}

uint32 pixel_at(const bitmap_record& s, int32 x, int32 y)
{
  // Coordinates aren't checked, and x may run into the padding. memcpy reads the wider pixels
  // without needing an aligned address.
  const uint8* p = s.pixels.data() + s.row_offsets[size_t(y)] + size_t(x) * size_t(s.bit_depth / 8);
  switch (s.bit_depth) {
    case 8:
      return *p;
    case 16: {
      uint16 v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: {
      uint32 v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void set_pixel(bitmap_record& s, int32 x, int32 y, uint32 value)
{
  uint8* p = s.pixels.data() + s.row_offsets[size_t(y)] + size_t(x) * size_t(s.bit_depth / 8);
  switch (s.bit_depth) {
    case 8:
      *p = uint8(value);
      break;
    case 16: {
      const uint16 v = uint16(value);
      std::memcpy(p, &v, 2);
      break;
    }
    default:
      std::memcpy(p, &value, 4);
      break;
  }
}

int32 tables_at_depth(int16 bit_depth)
{
  return bit_depth == 8 ? 32 : bit_depth == 16 ? 64 : 256;
}

int32 table_bytes_at_depth(int16 bit_depth)
{
  return 256 * (bit_depth / 8);
}

uint32 shade_value(int16 bit_depth, int32 table, int32 texel)
{
  switch (bit_depth) {
    // Sums wrap at 256: texel 200 in table 20 gives 260, stored as 4. Different pairs can share a
    // value here, but for one texel the 32 tables all differ, as 3 * 31 is under 256.
    case 8:
      return uint32((texel + 3 * table) & 0xFF);
    // Table 5 and texel 7 give 0x0507, so both can be read back from the pixel.
    case 16:
      return uint32((table << 8) | texel);
    default:
      return 0x5A000000u | uint32(table << 8) | uint32(texel);
  }
}

std::vector<uint32> make_shading_tables(int16 bit_depth)
{
  const int32 count = tables_at_depth(bit_depth);
  const int32 bytes = table_bytes_at_depth(bit_depth);
  std::vector<uint32> words(size_t(count * bytes) / 4);
  uint8* base = reinterpret_cast<uint8*>(words.data());
  for (int32 k = 0; k < count; ++k)
    for (int32 i = 0; i < 256; ++i) {
      const uint32 v = shade_value(bit_depth, k, i);
      uint8* p = base + k * bytes + i * (bit_depth / 8);
      if (bit_depth == 8) {
        *p = uint8(v);
      } else if (bit_depth == 16) {
        const uint16 h = uint16(v);
        std::memcpy(p, &h, 2);
      } else {
        std::memcpy(p, &v, 4);
      }
    }
  return words;
}

namespace {
bitmap_record column_bitmap(int16 width, int16 height)
{
  bitmap_record b{};
  b.width = width;
  b.height = height;
  b.flags = _COLUMN_ORDER_BIT;
  b.bit_depth = 8;
  b.uses = _bitmap_draws_as_sprite;
  return b;
}
} // namespace

bitmap_record make_wall_texture(const std::function<uint8(int32, int32)>& texel, bool transparent)
{
  bitmap_record b = column_bitmap(128, 128);
  b.bytes_per_row = 128;
  if (transparent)
    b.flags |= _TRANSPARENT_BIT;
  b.uses |= _bitmap_draws_as_texture;
  b.pixels.resize(128 * 128);
  b.row_offsets.resize(129);
  for (int32 c = 0; c <= 128; ++c)
    b.row_offsets[size_t(c)] = uint32(c * 128);
  for (int32 c = 0; c < 128; ++c)
    for (int32 r = 0; r < 128; ++r)
      b.pixels[size_t(c * 128 + r)] = texel(c, r);
  return b;
}

bitmap_record make_sprite(int16 width, int16 height, const std::vector<int16>& first, const std::vector<int16>& last,
                          const std::function<uint8(int32, int32)>& texel, bool packed)
{
  bitmap_record b = column_bitmap(width, height);
  // -1 stands for packed columns, whose lengths differ, so they are found through row_offsets
  // alone.
  b.bytes_per_row = packed ? -1 : height;
  b.row_offsets.resize(size_t(width) + 1);
  for (int32 k = 0; k < width; ++k) {
    b.row_offsets[size_t(k)] = uint32(b.pixels.size());
    const int16 f = first[size_t(k)], l = last[size_t(k)];
    if (packed) {
      // Each run opens with first and last, high byte before low: 3 and 300 become 0, 3, 1, 44,
      // followed by 297 texels. An empty run is the four bytes alone.
      b.pixels.push_back(uint8(uint16(f) >> 8));
      b.pixels.push_back(uint8(f));
      b.pixels.push_back(uint8(uint16(l) >> 8));
      b.pixels.push_back(uint8(l));
      for (int32 r = f; r < l; ++r)
        b.pixels.push_back(texel(k, r));
    } else {
      for (int32 r = 0; r < height; ++r)
        b.pixels.push_back(r >= f && r < l ? texel(k, r) : 0);
    }
  }
  b.row_offsets[size_t(width)] = uint32(b.pixels.size());
  return b;
}

bitmap_record make_landscape(int16 width, int16 height, const std::function<uint8(int32, int32)>& texel)
{
  bitmap_record b = column_bitmap(width, height);
  b.bytes_per_row = height;
  b.row_offsets.resize(size_t(width) + 1);
  for (int32 k = 0; k <= width; ++k)
    b.row_offsets[size_t(k)] = uint32(k * height);
  for (int32 k = 0; k < width; ++k)
    for (int32 r = 0; r < height; ++r)
      b.pixels.push_back(texel(k, r));
  return b;
}

texture_collection::texture_collection(int16 slot, int16 frames, int16 bitmaps,
                                       const std::function<uint8(int32, int32, int32)>& texel,
                                       const std::vector<texture_colour>& colours)
    : slot_(slot)
{
  shape_collection* c = new shape_collection();
  c->version = 3;
  c->type = 1;
  c->clut_count = 1;
  // Values 0 to 2 are black, so five colours make a table of eight. The value is kept in a uint8,
  // which limits the list to 253 colours.
  c->color_count = int16(colours.size() + 3);
  for (int16 k = 0; k < c->color_count; ++k) {
    const texture_colour colour = k < 3 ? texture_colour{0, 0, 0} : colours[size_t(k - 3)];
    c->colors.push_back({0, uint8(k), colour.red, colour.green, colour.blue});
  }
  for (int16 f = 0; f < frames; ++f) {
    low_level_shape_record frame = low_level_shape_record();
    // Five frames over two bitmaps show 0, 1, 0, 1, 0; bitmaps must not be 0 when there are
    // frames.
    frame.bitmap_index = int16(f % bitmaps);
    c->low_level_shapes.push_back(frame);
  }
  for (int16 b = 0; b < bitmaps; ++b)
    c->bitmaps.push_back(make_wall_texture([&](int32 column, int32 row) { return texel(b, column, row); }));
  // The slot holds the new collection from here on; the destructor gets it back from
  // install_collection and deletes it.
  delete install_collection(slot, c);
  // Tables are built for the depth in force now, so a world_depth_for_test has to be made first.
  build_collection_color_tables();
}

texture_collection::~texture_collection() { delete install_collection(slot_, nullptr); }

world_view_state make_view(int16 width, int16 height, angle yaw)
{
  build_trig_tables();
  world_view_state v{};
  v.field_of_view = v.target_field_of_view = 90;
  v.reference_width = int16(2 * height);
  v.screen_width = width;
  v.screen_height = height;
  v.horizontal_scale = v.vertical_scale = 1;
  v.half_screen_width = int16(width / 2);
  v.half_screen_height = int16(height / 2);
  v.world_to_screen_x = v.world_to_screen_y = v.half_screen_width; // tan 45 = 1
  v.normal_world_to_screen_x = v.normal_world_to_screen_y = v.world_to_screen_x;
  v.cone_angle = 65;
  v.vertical_cone_angle = 40;
  v.yaw = yaw;
  v.landscape_yaw = angle(yaw - v.cone_angle);
  // At 640x480 the left and right edges are (320, -320) and (-320, -320), the top and bottom
  // (-320, -240) and (320, -240).
  v.left_edge = world_point2d{v.world_to_screen_x, int16(-v.half_screen_width)};
  v.right_edge = world_point2d{int16(-v.world_to_screen_x), int16(-v.half_screen_width)};
  v.top_edge = world_point2d{int16(-v.world_to_screen_y), int16(-v.half_screen_height)};
  v.bottom_edge = world_point2d{v.world_to_screen_y, int16(-v.half_screen_height)};
  v.effect = -1;
  v.liquid_index = -1;
  return v;
}

void RecordingRasterizer::attach_view(world_view_state* v)
{
  view = v;
  calls.push_back("attach_view");
}

void RecordingRasterizer::draw_horizontal_polygon(textured_polygon& polygon)
{
  // The polygon is copied, so the caller may reuse its object; calls keeps the order across the
  // three lists.
  calls.push_back("draw_horizontal_polygon");
  horizontal.push_back(polygon);
}

void RecordingRasterizer::draw_vertical_polygon(textured_polygon& polygon)
{
  calls.push_back("draw_vertical_polygon");
  vertical.push_back(polygon);
}

void RecordingRasterizer::draw_rectangle(textured_rectangle& rectangle)
{
  calls.push_back("draw_rectangle");
  rectangles.push_back(rectangle);
}

} // namespace rasterfx
