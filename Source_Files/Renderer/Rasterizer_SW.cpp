// The software rasterizer: edge tables, the per-row and per-column texture
// set-up of each primitive, and the checks that keep the inner loops inside
// the surface, the textures and the scratch tables.
#include "Rasterizer_SW.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ViewControl.h"
#include "render.h"
#include "render_counters.h"
#include "shapes.h"
#include "vertex_index.h"
#include "world.h"

namespace {

// Scratch tables, sized for the largest view whatever the size of a pointer:
// two edge tables (per row the left and right x, or per column the top and
// bottom y), the row records and the column records.
struct texture_scratch {
  std::vector<int16> first_edge, second_edge;
  std::vector<mapper_row> rows;
  std::vector<mapper_column> columns;
};
texture_scratch* scratch = nullptr;

texture_scratch& scratch_tables()
{
  allocate_texture_scratch();
  return *scratch;
}

inline int32 clamp32(int64 value, int64 low, int64 high)
{
  return int32(std::min(std::max(value, low), high));
}

// The one of the last two divisors that is d, else d in place of the older.
inline const repeated_divisor& pick_divisor(repeated_divisor (&last)[2], int64 d)
{
  if (d == last[0].divisor())
    return last[0];
  if (d != last[1].divisor()) {
    last[1] = last[0];
    last[0] = repeated_divisor(d);
    return last[0];
  }
  return last[1];
}

// The last two divisors of 32 bits picked, by their values.
class recent_divisors {
public:
  explicit recent_divisors(int32 d) : value{d, d}, by{repeated_divisor(d), repeated_divisor(d)} {}
  const repeated_divisor& pick(int32 d)
  {
    if (d == value[0])
      return by[0];
    if (d != value[1]) {
      value[1] = value[0];
      by[1] = by[0];
      value[0] = d;
      by[0] = repeated_divisor(d);
      return by[0];
    }
    return by[1];
  }

private:
  int32 value[2];
  repeated_divisor by[2];
};

// The shading tables of one surface by depth: past the depth at which the
// light the viewer carries has died out, and at every depth when the ambient
// light is negative, the one table of the farthest depth.
class depth_shading {
public:
  depth_shading(const world_view_state* v, void* t, _fixed a)
      : view(v), tables(t), ambient(a),
        beyond(a < 0 ? 0 : int32(std::min<int64>(std::max<int64>((int64(v->carried_light_intensity) + 7) >> 3, 0), 32768))),
        far(static_cast<const uint8*>(select_shading_table(v, t, 32767, a)))
  {
  }
  // depth from 0 to 32767.
  const uint8* at(int32 depth) const
  {
    return depth >= beyond ? far : static_cast<const uint8*>(select_shading_table(view, tables, depth, ambient));
  }

private:
  const world_view_state* view;
  void* tables;
  _fixed ambient;
  int32 beyond;
  const uint8* far;
};

// Shifts that come from settings: left by s, right for a negative s, and
// nothing left of a 32-bit value for 32 or more.
inline uint32 shift_left(int64 value, int32 s)
{
  if (s >= 32)
    return 0;
  if (s < 0)
    return s <= -63 ? uint32(value < 0 ? -1 : 0) : uint32(value >> -s);
  return uint32(value) << s;
}

inline int32 shift_right(int32 value, int32 s)
{
  if (s < 0)
    return int32(shift_left(value, -s));
  return s >= 31 ? (value < 0 ? -1 : 0) : value >> s;
}

// How an edge rounds the exact coordinate it crosses each row or column at:
// up, so that rows and columns both start at the first pixel on or past the
// edge and stop before the first pixel on or past their other edge; or, for
// the bottoms of walls, to the pixel the edge runs through, so that a wall
// also takes the pixels lying exactly on the edge along which it stands on a
// floor, which the floor's rows leave out on its right.
enum edge_rounding { _round_up, _round_through };

// Bresenham along the driving axis from a to b: one entry of the other
// coordinate per step, in table[a .. b - 1].  False when the edge runs
// backward.
bool fill_edge(int32 a_drive, int32 a_other, int32 b_drive, int32 b_other, edge_rounding rounding, int16* table)
{
  const int32 steps = b_drive - a_drive;
  if (steps < 0)
    return false;
  const int32 delta = b_other - a_other;
  RENDER_COUNT(divisions, steps ? 1 : 0); // one division gives both
  int32 whole = steps ? divide_signed(delta, steps) : 0, remainder = steps ? delta - whole * steps : 0;
  if (remainder < 0) {
    remainder += steps;
    whole -= 1;
  }
  // The error runs over (-steps, 0] rounding up, and [0, steps) otherwise.
  const bool up = rounding == _round_up;
  int32 other = up ? a_other : a_other + 1, error = 0;
  for (int32 i = 0; i < steps; ++i) {
    table[a_drive + i] = int16(other);
    other += whole;
    error += remainder;
    if (up ? error > 0 : error >= steps) {
      other += 1;
      error -= steps;
    }
  }
  return true;
}

// Walks the polygon's vertices from one index to another by step (+1 or -1),
// filling table from each edge.  Rows: the driving axis is y; columns: x.
bool walk_edges(const textured_polygon& p, int32 from, int32 to, int32 step, bool rows, edge_rounding rounding,
                int16* table)
{
  const int32 n = p.vertex_count;
  for (int32 i = from; i != to;) {
    const int32 j = step > 0 ? next_vertex(i, n) : previous_vertex(i, n);
    const screen_point& a = p.vertices[i];
    const screen_point& b = p.vertices[j];
    if (!(rows ? fill_edge(a.y, a.x, b.y, b.x, rounding, table) : fill_edge(a.x, a.y, b.x, b.y, rounding, table)))
      return false;
    i = j;
  }
  return true;
}

// Every vertex on the surface (its far edges included).
bool vertices_on_surface(const textured_polygon& p, const mapper_surface& s)
{
  if (p.vertex_count < 3 || p.vertex_count > MAXIMUM_VERTICES_PER_SCREEN_POLYGON)
    return false;
  for (int32 i = 0; i < p.vertex_count; ++i) {
    const screen_point& v = p.vertices[i];
    if (v.x < 0 || v.x > s.width || v.y < 0 || v.y > s.height)
      return false;
  }
  return true;
}

// The bytes of n texture lines from slot 0 on, each of length bytes, all
// inside the pixels.
bool lines_inside(const bitmap_record& b, int32 n, int32 length)
{
  if (n < 1 || length < 0 || int32(b.row_offsets.size()) < n)
    return false;
  for (int32 k = 0; k < n; ++k)
    if (uint64(b.row_offsets[size_t(k)]) + uint64(length) > b.pixels.size())
      return false;
  return true;
}

// Walls: a 128x128 column-ordered unpacked bitmap, every column inside its
// pixels; floors and ceilings read the 128 columns as one block from the
// first.
bool wall_texture_usable(const bitmap_record* b)
{
  return b && (b->uses & _bitmap_draws_as_texture) && b->width == 128 && b->height == 128 &&
         lines_inside(*b, 128, 128);
}

bool floor_texture_usable(const bitmap_record* b)
{
  return wall_texture_usable(b) && uint64(b->row_offsets[0]) + 128 * 128 <= b->pixels.size();
}

// Landscapes: any column-ordered unpacked bitmap.
bool landscape_texture_usable(const bitmap_record* b)
{
  return b && (b->flags & _COLUMN_ORDER_BIT) && b->bytes_per_row != -1 && b->width > 0 && b->height > 0 &&
         lines_inside(*b, b->width, b->height);
}

bool sprite_texture_usable(const bitmap_record* b)
{
  return b && (b->uses & _bitmap_draws_as_sprite) && (b->flags & _COLUMN_ORDER_BIT) && b->width > 0 &&
         b->height > 0 && int32(b->row_offsets.size()) >= b->width;
}

bool table_aligned(const void* table, int16 bit_depth)
{
  // Depths are 8, 16 or 32 bits: a mask tells the alignment.
  return table && (reinterpret_cast<uintptr_t>(table) & uintptr_t(bit_depth / 8 - 1)) == 0;
}

} // namespace

void allocate_texture_scratch()
{
  if (scratch)
    return;
  scratch = new texture_scratch;
  scratch->first_edge.assign(MAXIMUM_SCRATCH_LINES, 0);
  scratch->second_edge.assign(MAXIMUM_SCRATCH_LINES, 0);
  scratch->rows.assign(MAXIMUM_SCRATCH_LINES, mapper_row{});
  scratch->columns.assign(MAXIMUM_SCRATCH_LINES, mapper_column{});
}

void* select_shading_table(const world_view_state* view, void* tables, int32 depth, _fixed ambient)
{
  const int32 down = 16 - shading_shift;
  // Unsigned 32 bits hold every sum: ambient is below 2^31 and e at most 2^16.
  uint32 light;
  if (ambient < 0) {
    light = 0u - uint32(ambient);
  } else {
    const uint32 e = uint32(clamp32(int64(view->carried_light_intensity) - 8 * int64(depth), 0, FIXED_ONE));
    const uint32 a = uint32(ambient);
    light = e < a ? a + (e >> 1) : e + (a >> 1);
  }
  const int64 index = std::min<int64>(light >> down, shading_table_count - 1);
  return static_cast<uint8*>(tables) + size_t(index) * size_t(shading_table_bytes);
}

void Rasterizer_SW_Class::start_frame()
{
  checked = checked_surface{};
  mapper_surface s;
  if (!check_surface(s))
    return;
  const bitmap_record* d = destination;
  checked = checked_surface{d, d->row_offsets.data(), d->row_offsets.size(), d->pixel_base(), d->pixel_length(), s};
}

void Rasterizer_SW_Class::finish_frame()
{
  checked = checked_surface{};
}

// The surface checked at the start of the frame while the destination is
// still that record with the same rows and depth; checked again otherwise.
bool Rasterizer_SW_Class::surface_ready(mapper_surface& s) const
{
  const bitmap_record* d = destination;
  if (d && d == checked.record && view && d->row_offsets.data() == checked.offsets &&
      d->row_offsets.size() == checked.offset_count && d->pixel_base() == checked.base &&
      d->pixel_length() == checked.length && d->width == checked.surface.width &&
      d->height == checked.surface.height && d->bit_depth == checked.surface.bit_depth &&
      d->bit_depth == current_world_pixel_format().bit_depth && d->bit_depth / 8 * 256 == shading_table_bytes) {
    s = checked.surface;
    return true;
  }
  return check_surface(s);
}

// The destination must be a surface of rows at the world's depth, no larger
// than the scratch tables, each row inside its pixels and aligned.
bool Rasterizer_SW_Class::check_surface(mapper_surface& s) const
{
  const bitmap_record* d = destination;
  if (!d || !view)
    return false;
  if (d->bit_depth != current_world_pixel_format().bit_depth || d->bit_depth / 8 * 256 != shading_table_bytes)
    return false;
  if (d->width < 1 || d->height < 1 || d->width > MAXIMUM_SCRATCH_LINES || d->height > MAXIMUM_SCRATCH_LINES)
    return false;
  if (int32(d->row_offsets.size()) < d->height)
    return false;
  const uint32 bytes = uint32(d->bit_depth / 8);
  // The world surface's record points at the surface's own memory.  The
  // depth was checked: a mask tells the alignment.
  if (!d->pixel_base() || (reinterpret_cast<uintptr_t>(d->pixel_base()) & (bytes - 1)))
    return false;
  const uint32* offsets = d->row_offsets.data();
  const uint64 last = d->pixel_length() - uint64(d->width) * bytes; // the last offset a row may start at
  if (uint64(d->width) * bytes > d->pixel_length())
    return false;
  const uint32 pitch = d->height > 1 ? offsets[1] - offsets[0] : 0;
  bool uniform = pitch > 0 && pitch <= 0x7FFFFFFF;
  uint64 expected = offsets[0];
  for (int32 y = 0; y < d->height; ++y, expected += pitch) {
    const uint32 offset = offsets[y];
    if ((offset & (bytes - 1)) || offset > last)
      return false;
    uniform = uniform && offset == expected;
  }
  s.pixels = const_cast<uint8*>(d->pixel_base());
  s.row_offsets = offsets;
  s.width = d->width;
  s.height = d->height;
  s.bit_depth = d->bit_depth;
  s.pitch = uniform ? int32(pitch) : 0;
  return true;
}

// ---- Floors, ceilings and landscapes ----

void Rasterizer_SW_Class::draw_horizontal_polygon(textured_polygon& p)
{
  if (p.transfer_mode == _static_transfer) {
    draw_vertical_polygon(p);
    return;
  }
  if (p.transfer_mode != _textured_transfer && p.transfer_mode != _big_landscaped_transfer)
    return;
  mapper_surface s;
  if (!surface_ready(s) || !vertices_on_surface(p, s))
    return;

  int32 top = 0, bottom = 0;
  for (int32 i = 1; i < p.vertex_count; ++i) {
    if (p.vertices[i].y < p.vertices[top].y)
      top = i;
    if (p.vertices[i].y > p.vertices[bottom].y)
      bottom = i;
  }
  const int16 first_row = p.vertices[top].y;
  const int16 row_count = int16(p.vertices[bottom].y - first_row);
  if (row_count <= 0)
    return;
  texture_scratch& t = scratch_tables();
  if (!walk_edges(p, top, bottom, -1, true, _round_up, t.first_edge.data()) ||
      !walk_edges(p, top, bottom, +1, true, _round_up, t.second_edge.data()))
    return;

  if (p.transfer_mode == _big_landscaped_transfer)
    landscape_rows(p, s, first_row, row_count);
  else
    texture_rows(p, s, first_row, row_count);
}

void Rasterizer_SW_Class::texture_rows(const textured_polygon& p, const mapper_surface& s, int16 first_row,
                                       int16 row_count)
{
  if (!floor_texture_usable(p.texture) || !table_aligned(p.shading_tables, s.bit_depth))
    return;
  texture_scratch& t = scratch_tables();
  const bool tinted = (p.flags & _SHADELESS_BIT) != 0;
  const int64 sine = sine_table[NORMALIZE_ANGLE(view->yaw)];
  const int64 cosine = cosine_table[NORMALIZE_ANGLE(view->yaw)];
  const int64 K = view->world_to_screen_y;
  const int64 h = p.origin_z;
  const int64 ox = int64(p.origin_x) * 1024, oy = int64(p.origin_y) * 1024;
  const depth_shading shading(view, p.shading_tables, p.ambient_shade);
  for (int32 k = 0; k < row_count; ++k) {
    const int32 y = first_row + k;
    int64 M = int64(view->half_screen_height) + view->pitch_shift - y;
    if (M == 0)
      M = 1;
    const int64 d = int64(t.first_edge[size_t(y)]) - view->half_screen_width;
    const repeated_divisor by_m(M);
    const int64 du = by_m(-(h * sine)), dv = by_m(h * cosine);
    RENDER_COUNT(divisions, tinted ? 4 : 5);
    int64 u, v;
    if (h >= -1023 && h <= 1023) {
      u = by_m(h * cosine * K - d * h * sine) + ox;
      v = by_m(h * sine * K + d * h * cosine) + oy;
    } else {
      u = ox + h * by_m(cosine * K - d * sine);
      v = oy + h * by_m(sine * K + d * cosine);
    }
    mapper_row& row = t.rows[size_t(k)];
    row.u = uint32(u) << 12;
    row.v = uint32(v) << 12;
    row.du = uint32(du) << 12;
    row.dv = uint32(dv) << 12;
    row.texels = nullptr;
    if (tinted) {
      row.shading_table = static_cast<const uint8*>(p.shading_tables);
    } else {
      const int64 depth = std::min<int64>(std::abs(by_m(h * K)), 32767);
      row.shading_table = shading.at(int32(depth));
    }
  }
  const mapper_rows rows{first_row, row_count, t.first_edge.data(), t.second_edge.data(), t.rows.data()};
  map_texture_rows(s, rows, p.texture->pixels.data() + p.texture->row_offsets[0]);
}

void Rasterizer_SW_Class::landscape_rows(const textured_polygon& p, const mapper_surface& s, int16 first_row,
                                         int16 row_count)
{
  const bitmap_record* b = p.texture;
  if (!landscape_texture_usable(b) || !table_aligned(p.shading_tables, s.bit_depth))
    return;
  if (view->reference_width == 0)
    return;
  const landscape_options& o = *get_landscape_options(p.shape_descriptor);
  int32 k = 0;
  for (int32 n = b->height; n > 1; n >>= 1)
    ++k;
  const int32 L = o.horizontal_exponent, V = o.vertical_exponent;
  const uint32 start = shift_left(int32(o.azimuth) + view->landscape_yaw, L + k + 7);
  const uint32 step = uint32(quotient(int32(shift_left(view->cone_angle, L + k + 8)), view->reference_width));
  const int64 q = quotient(int32(shift_left(view->cone_angle, k + V + 8)), view->reference_width);
  RENDER_COUNT(divisions, 2);
  const uint8* shade = (p.flags & _SHADELESS_BIT)
                           ? static_cast<const uint8*>(p.shading_tables)
                           : static_cast<const uint8*>(select_shading_table(view, p.shading_tables, 0, FIXED_ONE));
  const int32 m = shift_right(b->height, o.aspect_exponent);
  texture_scratch& t = scratch_tables();
  for (int32 i = 0; i < row_count; ++i) {
    const int32 y = first_row + i;
    mapper_row& row = t.rows[size_t(i)];
    row.u = shift_left(int32(start + step * uint32(int32(t.first_edge[size_t(y)]))), 16 - k);
    row.du = shift_left(int32(step), 16 - k);
    row.v = row.dv = 0;
    int32 w = int32((q * (int64(y) - view->half_screen_height - view->pitch_shift)) >> 16);
    if (o.vertical_repeat)
      w = int16(((w + m / 2) & (m - 1)) - m / 2);
    w = std::max(b->width / 2 + w, 0);
    const int32 column = b->width - std::min(w, b->width - 1) - 1;
    row.texels = b->pixels.data() + b->row_offsets[size_t(column)];
    row.shading_table = shade;
  }
  const mapper_rows rows{first_row, row_count, t.first_edge.data(), t.second_edge.data(), t.rows.data()};
  map_landscape_rows(s, rows, int16(32 - k));
}

// ---- Walls ----

void Rasterizer_SW_Class::draw_vertical_polygon(textured_polygon& p)
{
  if (p.transfer_mode == _big_landscaped_transfer) {
    draw_horizontal_polygon(p);
    return;
  }
  // Static walls have column records but nothing to draw with them.
  if (p.transfer_mode != _textured_transfer)
    return;
  mapper_surface s;
  if (!surface_ready(s) || !vertices_on_surface(p, s))
    return;
  if (!wall_texture_usable(p.texture) || !table_aligned(p.shading_tables, s.bit_depth))
    return;

  int32 left = 0, right = 0;
  for (int32 i = 1; i < p.vertex_count; ++i) {
    if (p.vertices[i].x < p.vertices[left].x)
      left = i;
    if (p.vertices[i].x > p.vertices[right].x)
      right = i;
  }
  const int16 first_column = p.vertices[left].x;
  const int16 column_count = int16(p.vertices[right].x - first_column);
  if (column_count <= 0)
    return;
  texture_scratch& t = scratch_tables();
  int16* tops = t.first_edge.data();
  int16* bottoms = t.second_edge.data();
  if (!walk_edges(p, left, right, +1, false, _round_up, tops) ||
      !walk_edges(p, left, right, -1, false, _round_through, bottoms))
    return;
  // Never past the polygon's lowest vertex (nor the surface's last row).
  int16 lowest = p.vertices[0].y;
  for (int32 i = 1; i < p.vertex_count; ++i)
    lowest = std::max(lowest, p.vertices[i].y);
  for (int32 x = first_column; x < first_column + column_count; ++x)
    bottoms[x] = std::min(bottoms[x], lowest);

  const int64 W = view->world_to_screen_x, K = view->world_to_screen_y;
  const int64 ox = p.origin_x, oy = p.origin_y, oz = p.origin_z;
  const int64 vx = p.vector_x, vy = p.vector_y, vz = p.vector_z;
  const int64 G0 = K * vz, G1 = G0 >> 8;
  if (G0 == 0 || G1 == 0)
    return;
  const bool tinted = (p.flags & _SHADELESS_BIT) != 0;
  const uint8* pixels = p.texture->pixels.data();
  const int64 horizon = int64(view->half_screen_height) + view->pitch_shift;
  const depth_shading shading(view, p.shading_tables, p.ambient_shade);
  const int64 Koz = K * oz;

  repeated_divisor by_g[2] = {repeated_divisor(G0), repeated_divisor(G0)};
  repeated_divisor by_g2[2] = {repeated_divisor(G1), repeated_divisor(G1)};
  mapper_column* records = t.columns.data();
  // One column from its runs, in 64 bits; false when it is too steep to map.
  const auto wide_column = [&](int32 i, int64 t_run, int64 w_run) {
    int64 tt = t_run, ww = w_run;
    while (tt + (int64(1) << 24) < 0 || tt + (int64(1) << 24) > (int64(1) << 25) - 1) {
      tt >>= 1;
      ww >>= 1;
    }
    if (ww == 0)
      ww = 1;
    const int32 texture_column = int32(quotient(tt << 7, ww) & 127);
    RENDER_COUNT(divisions, 2);
    while (tt + 0x8000 < 0 || tt + 0x8000 > 0xFFFF) {
      tt >>= 1;
      ww >>= 1;
    }
    if (ww == 0)
      ww = 1;
    const int64 f = quotient(tt << 16, ww);
    const int64 depth = std::abs(ox + ((vx * f) >> 16));

    int64 H = depth * (horizon - tops[i]) - Koz, G = G0;
    while (H + 0x8000 < 0 || H + 0x8000 > 0xFFFF) {
      H >>= 1;
      G >>= 1;
    }
    int64 J = depth, G2 = G1;
    while (J > 0x7FFF) {
      J >>= 1;
      G2 >>= 1;
    }
    if (G == 0 || G2 == 0)
      return false;
    RENDER_COUNT(divisions, 2);
    // The divisors change only where a column's values had to be halved,
    // mostly between two neighbours.
    mapper_column& c = records[i];
    c.v = uint32(int32(pick_divisor(by_g, G)(H << 16))) << 16;
    c.dv = uint32(int32(pick_divisor(by_g2, G2)(-J << 16))) << 8;
    c.texels = pixels + p.texture->row_offsets[size_t(texture_column)];
    c.shading_table = tinted ? static_cast<const uint8*>(p.shading_tables)
                             : shading.at(int32(std::min<int64>(depth, 32767)));
    return true;
  };

  const int64 d = int64(first_column) - view->half_screen_width;
  const int64 t_first = W * oy - ox * d, w_first = vx * d - vy * W;
  const int64 t_last = t_first - ox * (column_count - 1), w_last = w_first + vx * (column_count - 1);
  // The runs step linearly, so their ends bound every column's.  Where they
  // need no halving to 25 bits and fit 32, and the origin's depth leaves room
  // for the wall's offset along it, every value of a column fits 32 bits.
  const auto within = [](int64 v, int64 low, int64 high) { return v >= low && v <= high; };
  const bool narrow = within(t_first, -(int64(1) << 24), (int64(1) << 24) - 1) &&
                      within(t_last, -(int64(1) << 24), (int64(1) << 24) - 1) && w_first == int32(w_first) &&
                      w_last == int32(w_last) && within(ox, -(int64(1) << 30) + 1, (int64(1) << 30) - 1) &&
                      G0 == int32(G0);
  if (!narrow) {
    for (int32 i = 0; i < column_count; ++i) {
      // The tables are indexed from the first column from here on.
      tops[i] = tops[first_column + i];
      bottoms[i] = bottoms[first_column + i];
      if (!wide_column(i, t_first - ox * i, w_first + vx * i))
        bottoms[i] = tops[i]; // too steep to map: the column stays empty
    }
  } else {
    const int32 ox32 = int32(ox), vx32 = int32(vx), G0_32 = int32(G0), G1_32 = int32(G1);
    const int32 horizon32 = int32(horizon);
    const uint8* const tables = static_cast<const uint8*>(p.shading_tables);
    const uint32* const texture_columns = p.texture->row_offsets.data();
    recent_divisors by_g32(G0_32), by_g2_32(G1_32);
    int32 t32 = int32(t_first), w32 = int32(w_first);
    for (int32 i = 0; i < column_count;
         ++i, t32 = int32(uint32(t32) - uint32(ox32)), w32 = int32(uint32(w32) + uint32(vx32))) {
      const int32 top = tops[first_column + i];
      tops[i] = int16(top);
      bottoms[i] = bottoms[first_column + i];
      int32 tt = t32, ww = w32;
      if (ww == 0)
        ww = 1;
      if (ww == -1) {
        if (!wide_column(i, t32, w32))
          bottoms[i] = tops[i];
        continue;
      }
      // tt below 2^24 in size: tt * 128 fits, and the quotient's low bits
      // are the same whatever its sign.
      const uint32 texture_column = uint32(divide_signed(int32(uint32(tt) << 7), ww)) & 127;
      while (uint32(tt) + 0x8000u > 0xFFFFu) {
        tt >>= 1;
        ww >>= 1;
      }
      if (ww == 0)
        ww = 1;
      if (ww == -1) {
        // The one quotient that may not fit 32 bits.
        if (!wide_column(i, t32, w32))
          bottoms[i] = tops[i];
        continue;
      }
      // |f| <= 2^30, so |vx * f| >> 16 < 2^29 and the depth fits.
      const int32 f = divide_signed(int32(uint32(tt) << 16), ww);
      const int32 at = ox32 + int32((int64(vx32) * f) >> 16);
      const int32 depth = at < 0 ? -at : at;
      const int64 H64 = int64(depth) * (horizon32 - top) - Koz;
      if (H64 != int32(H64)) {
        if (!wide_column(i, t32, w32))
          bottoms[i] = tops[i];
        continue;
      }
      int32 H = int32(H64), G = G0_32;
      while (uint32(H) + 0x8000u > 0xFFFFu) {
        H >>= 1;
        G >>= 1;
      }
      int32 J = depth, G2 = G1_32;
      while (J > 0x7FFF) {
        J >>= 1;
        G2 >>= 1;
      }
      if (G == 0 || G2 == 0 || G == -1 || G2 == -1) {
        if (!wide_column(i, t32, w32))
          bottoms[i] = tops[i];
        continue;
      }
      RENDER_COUNT(divisions, 4);
      mapper_column& c = records[i];
      c.v = by_g32.pick(G).low_bits(int32(uint32(H) << 16)) << 16;
      c.dv = by_g2_32.pick(G2).low_bits(int32(0u - (uint32(J) << 16))) << 8;
      c.texels = pixels + texture_columns[texture_column];
      c.shading_table = tinted ? tables : shading.at(std::min(depth, 32767));
    }
  }
  const mapper_columns columns{25, first_column, column_count, tops, bottoms, t.columns.data()};
  map_texture_columns(s, columns, (p.texture->flags & _TRANSPARENT_BIT) != 0);
}

// ---- Sprites ----

namespace {
// The channels of the world surface's pixels.
pixel_channels surface_channels()
{
  const world_pixel_format& f = current_world_pixel_format();
  return pixel_channels{{f.red_mask, f.green_mask, f.blue_mask},
                        {f.red_shift, f.green_shift, f.blue_shift},
                        {f.red_loss, f.green_loss, f.blue_loss}};
}
} // namespace

void Rasterizer_SW_Class::draw_rectangle(textured_rectangle& r)
{
  if (r.x0 >= r.x1 || r.y0 >= r.y1)
    return;
  mapper_surface s;
  if (!surface_ready(s))
    return;
  const bitmap_record* b = r.texture;
  if (!sprite_texture_usable(b))
    return;
  if (r.transfer_mode != _static_transfer && !table_aligned(r.shading_tables, s.bit_depth))
    return;
  if (r.transfer_mode == _tinted_transfer) {
    // The tint blocks: t x 256 entries of 32 tables at 8 bits, two groups of
    // 96 entries a block at 16 and eight groups of 768 at 32.
    const int32 blocks = s.bit_depth == 8 ? shading_table_count : s.bit_depth == 16 ? shading_table_count / 2 : shading_table_count / 8;
    if (r.transfer_data < 0 || r.transfer_data >= blocks)
      return;
  } else if (r.transfer_mode != _textured_transfer && r.transfer_mode != _static_transfer) {
    return;
  }

  const int32 clip_left = (r.clip_left & 0x8000) ? 0 : r.clip_left;
  const int32 clip_top = (r.clip_top & 0x8000) ? 0 : r.clip_top;
  const int32 clip_right = std::min<int32>(r.clip_right, s.width);
  const int32 clip_bottom = std::min<int32>(r.clip_bottom, s.height);
  const int32 left = std::max<int32>(r.x0, clip_left), right = std::min<int32>(r.x1, clip_right);
  const int32 top = std::max<int32>(r.y0, clip_top), bottom = std::min<int32>(r.y1, clip_bottom);
  if (left >= right || top >= bottom || left >= s.width || top >= s.height)
    return;

  int64 du = quotient(int64(b->width) << 16, int32(r.x1) - r.x0);
  const int64 dv = quotient(int64(b->height) << 16, int32(r.y1) - r.y0);
  RENDER_COUNT(divisions, 2);
  if (du == 0 || dv == 0)
    return;
  int64 u = du / 2;
  if (r.flip_horizontal) {
    du = -du;
    u = (int64(b->width) << 16) + du / 2;
  }
  u += (left - r.x0) * du;
  const int64 vt = (top - r.y0) * dv;

  const uint8* shade = static_cast<const uint8*>(r.shading_tables);
  if (r.transfer_mode == _textured_transfer && !(r.flags & _SHADELESS_BIT))
    shade = static_cast<const uint8*>(select_shading_table(
        view, r.shading_tables, std::min<int32>(r.depth, 32767), r.ambient_shade));

  texture_scratch& t = scratch_tables();
  int16* tops = t.first_edge.data();
  int16* bottoms = t.second_edge.data();
  const bool packed = b->bytes_per_row == -1;
  const repeated_divisor by_dv(dv);
  for (int32 x = left, i = 0; x < right; ++x, ++i, u += du) {
    mapper_column& c = t.columns[size_t(i)];
    tops[i] = bottoms[i] = int16(top);
    const int64 column = u >> 16;
    if (column < 0 || column >= b->width)
      continue;
    // The column's run of texels: a packed column starts with its first and
    // last-plus-one rows, big-endian; an unpacked one is all of its rows.
    const uint64 at = b->row_offsets[size_t(column)];
    int32 first = 0, last = b->height;
    uint64 texels = at;
    if (packed) {
      if (at + 4 > b->pixels.size())
        continue;
      const uint8* h = b->pixels.data() + at;
      first = int16(uint16((h[0] << 8) | h[1]));
      last = int16(uint16((h[2] << 8) | h[3]));
      texels = at + 4;
    }
    if (first < 0 || last <= first || texels + uint64(last - first) > b->pixels.size())
      continue;
    // The screen rows whose v falls inside the run.
    const int64 F = int64(first) << 16, L = int64(last) << 16;
    int64 skip = 0;
    RENDER_COUNT(divisions, (F > vt ? 1 : 0) + (L > vt ? 1 : 0));
    if (F > vt)
      skip = by_dv(F - vt + dv - 1);
    const int64 keep = L > vt ? by_dv(L - vt + dv - 1) : 0;
    const int32 row0 = int32(std::min<int64>(top + skip, bottom));
    const int32 row1 = int32(std::max<int64>(std::min<int64>(top + keep, bottom), row0));
    tops[i] = int16(row0);
    bottoms[i] = int16(row1);
    c.texels = b->pixels.data() + texels;
    c.v = uint32(vt + skip * dv - F);
    c.dv = uint32(dv);
    c.shading_table = shade;
  }
  const mapper_columns columns{16, int16(left), int16(right - left), tops, bottoms, t.columns.data()};
  switch (r.transfer_mode) {
    case _textured_transfer:
      map_texture_columns(s, columns, true);
      break;
    case _static_transfer:
      static_noise_state = map_static_columns(s, columns, uint16(r.transfer_data), static_noise_state);
      break;
    case _tinted_transfer:
      map_tinted_columns(s, columns, shade, r.transfer_data, surface_channels());
      break;
  }
}
