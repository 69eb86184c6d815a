// The node rasterizer: liquids, surfaces and walls of each sorted polygon,
// clipped to its windows in view space, projected, and handed on.
#include "RenderRasterize.h"

#include <algorithm>
#include <cstdio>

#include "Rasterizer_SW.h"
#include "animated_textures.h"
#include "csalerts.h"
#include "lightsource.h"
#include "map.h"
#include "media.h"
#include "render_counters.h"
#include "shapes.h"
#include "vertex_index.h"
#include "view_quotient.h"

namespace {

const char* const SOURCE_NAME = "RenderRasterize";


// Multiplies as unsigned so that an overflow wraps modulo 2^32 instead of being undefined.
inline int32 mul32(int32 a, int32 b)
{
  return int32(uint32(a) * uint32(b));
}

// Lets the same clipping code serve the left and right edges, by lateral offset, and the top and
// bottom edges, by height.
inline int32 coordinate_of(const clip_vertex& v, clip_coordinate c)
{
  return c == _clip_by_lateral ? v.lateral : v.height;
}

// The side of the edge a vertex is on: positive inside the window.  Exact in
// 64 bits: each product is of two 32-bit values.
inline int64 side_of(const clip_vertex& v, const clip_vector& e, clip_coordinate c)
{
  // Zero lies on the edge and counts as inside, since callers test for less than zero. For an edge
  // with i 100 and j 50, a vertex at depth 100 gives 1000 at coordinate 60 and -1000 at 40.
  return int64(e.i) * coordinate_of(v, c) - int64(e.j) * v.depth;
}

// Where the edge crosses the piece's edge from a to b (taken from the end
// with the smaller coordinate, then the smaller depth): a 16.16 fraction from
// a normalised division, in 32 bits.  False when the divisor vanishes.
bool crossing(const clip_vertex& a_in, const clip_vertex& b_in, const clip_vector& e, clip_coordinate c, uint16 flag,
              clip_vertex& out)
{
  // The result does not depend on the direction in which the edge is walked. Two pieces sharing an
  // edge run along it in opposite directions and still get the same point, so no crack opens
  // between them.
  const bool swap = coordinate_of(b_in, c) < coordinate_of(a_in, c) ||
                    (coordinate_of(b_in, c) == coordinate_of(a_in, c) && b_in.depth < a_in.depth);
  const clip_vertex& a = swap ? b_in : a_in;
  const clip_vertex& b = swap ? a_in : b_in;
  // Kept to 16 bits so that the product with a fraction of up to 65536 fits in 32 bits: 32767 *
  // 65536 is 2147418112. The ends must therefore differ by less than 32768 in each direction.
  const int16 d_depth = int16(b.depth - a.depth);
  const int16 d_lateral = int16(b.lateral - a.lateral);
  const int16 d_height = int16(b.height - a.height);
  const int16 d_coordinate = c == _clip_by_lateral ? d_lateral : d_height;
  // n is the side value of a with its sign turned, and d is the side value of b less that of a, so
  // n / d is the fraction of the way from a to b. Side values -1000 and 3000 give 1000 / 4000, a
  // quarter.
  int32 n = mul32(a.depth, e.j) - mul32(coordinate_of(a, c), e.i);
  int32 d = mul32(d_coordinate, e.i) - mul32(d_depth, e.j);
  auto large = [](int32 v) { return int32(uint32(v) + (1u << 30)) < 0; };
  if (large(n)) {
    d >>= 16;
  } else {
    // The shifts of n to the left and d to the right add up to 16, which makes the quotient a
    // 16.16 fraction. An n of 1000 can move the full 16, so d keeps its bits and 65536000 / 4000
    // is 16384. An n of 100000 stops after 14, and d loses two bits.
    int32 k = 0;
    while (k < 16 && !large(n)) {
      n = int32(uint32(n) << 1);
      ++k;
    }
    d >>= (16 - k);
  }
  if (d == 0)
    return false;
  const int32 t = int32(quotient(n, d));
  RENDER_COUNT(divisions, 1);
  out.depth = a.depth + (mul32(d_depth, t) >> 16);
  out.lateral = a.lateral + (mul32(d_lateral, t) >> 16);
  out.height = a.height + (mul32(d_height, t) >> 16);
  // A flag survives only if both ends carry it, that is, if the whole edge already lies on that
  // side of the window. A left edge cut by the top thus yields a point flagged for both, which
  // projects exactly onto the window's corner.
  out.flags = uint16((a.flags & b.flags) | flag);
  return true;
}

} // namespace

int16 clip_vertex_list(clip_vertex* v, int16 count, const clip_vector& edge, uint16 flag, clip_coordinate coordinate,
                       long warning_line)
{
  // Clips a convex piece in place by replacing its run of outside vertices with two crossing
  // points, so the count can grow by one and v needs the full capacity. An empty list returns 0,
  // which lets callers chain the clips without testing in between.
  if (count <= 0 || count > MAXIMUM_VERTICES_PER_CLIPPED_PIECE)
    return 0;
  bool outside[MAXIMUM_VERTICES_PER_CLIPPED_PIECE] = {};
  int32 outside_count = 0;
  for (int32 i = 0; i < count; ++i) {
    outside[i] = side_of(v[i], edge, coordinate) < 0;
    outside_count += outside[i];
  }
  if (outside_count == 0)
    return count;
  if (outside_count == count)
    return 0;
  // The run of outside vertices that follows an inside one.
  int32 first = 0;
  // Ends because the list holds both inside and outside vertices here. Starting at an outside
  // vertex with an inside predecessor finds the run's beginning even when the run wraps past the
  // end of the array.
  while (!(outside[first] && !outside[previous_vertex(first, count)]))
    ++first;
  int32 run = 1;
  while (run < count && outside[wrap_vertex(first + run, count)])
    ++run;
  const int32 kept = count - run;
  // Two crossing points are added to the kept vertices, so the sum must fit the array. Otherwise
  // the piece is reported and dropped.
  if (kept < 1 || kept > MAXIMUM_VERTICES_PER_CLIPPED_PIECE - 2) {
    char message[64];
    std::snprintf(message, sizeof message, "vertex overflow or underflow (#%d);g;", int(kept + 2));
    warning_report(SOURCE_NAME, warning_line, message);
    return 0;
  }
  const int32 last = wrap_vertex(first + run - 1, count);
  clip_vertex enter, leave;
  // The first point lies where the outline leaves the window, the second where it comes back. If
  // either cannot be computed, the piece is dropped.
  if (!crossing(v[previous_vertex(first, count)], v[first], edge, coordinate, flag, enter) ||
      !crossing(v[last], v[next_vertex(last, count)], edge, coordinate, flag, leave))
    return 0;
  // Built apart from v, since a longer list would overwrite vertices still to be read. With vertex
  // 1 of four outside, the result is v0, enter, leave, v2, v3. With a run of 3 and 0, it is v1,
  // v2, enter, leave, which keeps the order round the outline.
  clip_vertex result[MAXIMUM_VERTICES_PER_CLIPPED_PIECE];
  int32 n = 0;
  for (int32 i = 0; i < count; ++i) {
    const bool in_run = wrap_vertex(i - first + count, count) < run;
    if (i == first) {
      result[n++] = enter;
      result[n++] = leave;
    }
    if (!in_run)
      result[n++] = v[i];
  }
  std::copy(result, result + n, v);
  return int16(n);
}

bool clip_wall_edge(clip_vertex& end0, clip_vertex& end1, const clip_vector& edge, uint16 flag)
{
  // Works on the wall as a line seen from above. False means nothing is left to draw. Otherwise
  // just the outside end is replaced, and the other keeps its position and its flag from an
  // earlier clip.
  const bool out0 = side_of(end0, edge, _clip_by_lateral) < 0;
  const bool out1 = side_of(end1, edge, _clip_by_lateral) < 0;
  if (out0 && out1)
    return false;
  if (!out0 && !out1)
    return true;
  clip_vertex point;
  if (!crossing(end0, end1, edge, _clip_by_lateral, flag, point))
    return false;
  (out0 ? end0 : end1) = point;
  return true;
}

// ---- The walk ----

const clipping_window& RenderRasterize::window_at(int32 index) const
{
  // The placer adds its sprite windows to this same array, so the lists of nodes and those of
  // sprites are both read from here.
  const std::vector<clipping_window>& windows = RSPtr->RVPtr->clipping_windows;
  if (index < 0 || size_t(index) >= windows.size())
    assertion_failure(SOURCE_NAME, __LINE__, "Assertion failed: window index in range");
  return windows[size_t(index)];
}

// Needs the sorted nodes and the placed objects of the same frame. It paints from the first node,
// the farthest, to the camera's polygon at the end, so nearer surfaces cover farther ones. Within
// a node the surfaces come first, window by window, and the sprites after them.
void RenderRasterize::rasterize_sorted_nodes()
{
  if (!view)
    assertion_failure(SOURCE_NAME, 64, "Assertion failed: view");
  if (!RSPtr)
    assertion_failure(SOURCE_NAME, 65, "Assertion failed: RSPtr");
  if (!RasPtr)
    assertion_failure(SOURCE_NAME, 66, "Assertion failed: RasPtr");
  if (!RSPtr->RVPtr)
    assertion_failure(SOURCE_NAME, __LINE__, "Assertion failed: RSPtr->RVPtr");

  for (const sorted_node& node : RSPtr->SortedNodes) {
    const polygon_data* polygon = polygon_data_at(node.polygon_index);
    // These are local copies, so a liquid can take the place of either surface without changing
    // the map.
    horizontal_surface ceiling{polygon->ceiling_height, polygon->ceiling_texture, polygon->ceiling_lightsource_index,
                               polygon->ceiling_transfer_mode, polygon->ceiling_origin};
    horizontal_surface floor{polygon->floor_height, polygon->floor_texture, polygon->floor_lightsource_index,
                             polygon->floor_transfer_mode, polygon->floor_origin};
    const media_data* media =
        polygon->media_index == NONE ? nullptr : media_data_at(size_t(uint16(polygon->media_index)));
    if (!media) {
      // Seen from under a liquid, a polygon without one is skipped entirely, its objects included.
      if (view->under_liquid)
        continue;
    } else {
      const horizontal_surface liquid{media->height, media->texture, polygon->media_lightsource_index,
                                      media->transfer_mode, world_point2d{media->origin_x, media->origin_y}};
      // The liquid's surface bounds the half of the polygon the eye is in. With floor 0, liquid
      // 300 and ceiling 1000, an eye above sees 300 to 1000 and an eye below sees 0 to 300. A
      // polygon with no room in that half is skipped along with its objects.
      if (view->under_liquid) {
        if (floor.height >= media->height)
          continue;
        if (media->height < ceiling.height)
          ceiling = liquid;
      } else {
        if (media->height >= ceiling.height)
          continue;
        if (floor.height < media->height)
          floor = liquid;
      }
    }

    for (int32 w = node.clipping_windows; w != NONE; w = window_at(w).next) {
      const clipping_window& window = window_at(w);
      // A polygon closed to no height shows no surfaces, but its objects are still drawn further
      // down.
      if (floor.height >= ceiling.height)
        continue;
      // A ceiling is seen only from below it and a floor only from above it. At exactly the same
      // height the surface is edge-on and is left out.
      if (view->origin.z < ceiling.height)
        render_node_floor_or_ceiling(window, polygon, ceiling);
      render_node_walls(window, polygon, floor, ceiling);
      if (floor.height < view->origin.z)
        render_node_floor_or_ceiling(window, polygon, floor);
    }

    // The placer may be absent as long as no node has objects.
    if (node.objects != NONE && !RPOPtr)
      assertion_failure(SOURCE_NAME, __LINE__, "Assertion failed: RPOPtr");
    for (int32 o = node.objects; o != NONE;) {
      if (o < 0 || size_t(o) >= RPOPtr->RenderObjects.size())
        assertion_failure(SOURCE_NAME, __LINE__, "Assertion failed: render object index in range");
      const render_object& object = RPOPtr->RenderObjects[size_t(o)];
      render_node_object(object, false);
      o = object.next_object;
    }
  }
}

void RenderRasterize::render_node_walls(const clipping_window& window, const polygon_data* polygon,
                                        const horizontal_surface& floor, const horizontal_surface& ceiling)
{
  // Heights are taken relative to the eye. The endpoints' transformed positions and the side
  // visibility flags must already be those of the current view.
  const int32 z = view->origin.z;
  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i) {
    const int16 side_index = polygon->side_indexes[i];
    if (side_index < 0 || side_index >= dynamic_world->side_count || size_t(side_index) >= render_flags.size() ||
        !(render_flags[size_t(side_index)] & _side_is_visible))
      continue;
    const side_data* side = side_data_at(side_index);
    const line_data* line = line_data_at(polygon->line_indexes[i]);
    // One record is reused for the pieces of a side: its ends, length and ceiling stay, while each
    // piece sets its own texture, bottom and texture_top.
    vertical_surface s{};
    s.ambient_delta = side->ambient_delta;
    s.length = line->length;
    const endpoint_data* e0 = endpoint_data_at(polygon->endpoint_indexes[i]);
    const endpoint_data* e1 = endpoint_data_at(polygon->endpoint_indexes[next_vertex(i, count)]);
    widen_point2d(e0->transformed, e0->flags, s.p0);
    widen_point2d(e1->transformed, e1->flags, s.p1);
    s.ceiling = ceiling.height - z;

    auto textured = [&](const side_texture_definition& t, int16 light, int16 mode) {
      s.lightsource_index = light;
      s.texture = t.texture;
      s.texture_x0 = t.x0;
      s.texture_y0 = t.y0;
      s.transfer_mode = mode;
    };
    // The texture hangs from the polygon's real ceiling even when a liquid has replaced it, so the
    // pattern does not slide as the liquid moves. With ceiling 1000, adjacent ceiling 700 and a
    // liquid at 800, the part from 700 to 800 is drawn with a texture hung from 1000. An adjacent
    // ceiling that is no lower leaves no height.
    auto high_piece = [&]() {
      textured(side->primary_texture, side->primary_lightsource_index, side->primary_transfer_mode);
      s.bottom = std::min<int32>(ceiling.height, line->lowest_adjacent_ceiling) - z;
      s.texture_top = polygon->ceiling_height - z;
      render_node_side(window, s);
    };
    // Reaches from the floor up to the adjacent floor. If a liquid acting as floor covers the
    // step, top and bottom coincide and render_node_side draws nothing.
    auto low_piece = [&](const side_texture_definition& t, int16 light, int16 mode) {
      textured(t, light, mode);
      s.bottom = floor.height - z;
      s.texture_top = std::max<int32>(line->highest_adjacent_floor, floor.height) - z;
      render_node_side(window, s);
    };
    switch (side->type) {
      case 0: // full
        textured(side->primary_texture, side->primary_lightsource_index, side->primary_transfer_mode);
        s.bottom = floor.height - z;
        s.texture_top = polygon->ceiling_height - z;
        render_node_side(window, s);
        break;
      case 1: // high
        high_piece();
        break;
      case 2: // low
        low_piece(side->primary_texture, side->primary_lightsource_index, side->primary_transfer_mode);
        break;
      case 4: // split: the low piece in the secondary texture, then the high
        low_piece(side->secondary_texture, side->secondary_lightsource_index, side->secondary_transfer_mode);
        high_piece();
        break;
      default:
        // A side type the map should not hold: nothing of the side is drawn.
        continue;
    }
    // Fills the opening between the two polygons, from the higher floor to the lower ceiling. It
    // comes after the solid pieces, and 0xFFFF means there is none.
    if (side->transparent_texture.texture != 0xFFFF) {
      textured(side->transparent_texture, side->transparent_lightsource_index, side->transparent_transfer_mode);
      s.bottom = std::max<int32>(line->highest_adjacent_floor, floor.height) - z;
      s.texture_top = line->lowest_adjacent_ceiling - z;
      render_node_side(window, s);
    }
  }
}

// ---- Projection ----

int16 RenderRasterize::screen_x(const clipping_window& window, const clip_vertex& v) const
{
  // A vertex cut by a window edge takes that edge's column directly. This saves a division and
  // keeps rounding from leaving a gap beside the window.
  if (v.flags & _clip_left)
    return window.x0;
  if (v.flags & _clip_right)
    return window.x1;
  // Depth 0 would divide by zero, so it is taken as 1.
  const int32 depth = v.depth == 0 ? 1 : v.depth;
  const int64 x = view_quotient(int64(v.lateral) * view->world_to_screen_x, depth) + view->half_screen_width;
  RENDER_COUNT(divisions, 1);
  // The width itself is a valid result, as the right-hand bound. Lateral 100 at depth 200 with
  // scale 320 and half width 320 gives 160 + 320 = 480.
  return int16(std::min<int64>(std::max<int64>(x, 0), view->screen_width));
}

int16 RenderRasterize::screen_y(const clipping_window& window, const clip_vertex& v) const
{
  if (v.flags & _clip_up)
    return window.top_y;
  if (v.flags & _clip_down)
    return window.bottom_y;
  const int32 depth = v.depth == 0 ? 1 : v.depth;
  // The height is subtracted because rows grow downwards, and the pitch shift moves the horizon
  // for a view tilted up or down.
  const int64 y = int64(view->half_screen_height) + view->pitch_shift -
                  view_quotient(int64(view->world_to_screen_y) * v.height, depth);
  RENDER_COUNT(divisions, 1);
  return int16(std::min<int64>(std::max<int64>(y, 0), view->screen_height));
}

// A descriptor of 0x1205 is split into 0x12 and 0x05. Both results are cleared first, so a lookup
// that leaves either unset returns false, and callers then draw nothing.
bool RenderRasterize::find_texture(uint16 texture, bitmap_record*& bitmap, void*& shading_tables) const
{
  // Collection and colour table in bits 8-15, the frame in bits 0-7.
  bitmap = nullptr;
  shading_tables = nullptr;
  shape_bitmap_and_shading(int16(texture >> 8), int16(texture & 0xFF), &bitmap, &shading_tables, view->shading_mode);
  return bitmap && shading_tables;
}

// ---- Floors, ceilings and liquid surfaces ----

void RenderRasterize::render_node_floor_or_ceiling(const clipping_window& window, const polygon_data* polygon,
                                                   const horizontal_surface& surface)
{
  // The texture is resolved before any geometry, so a surface without one costs no clipping or
  // division.
  const uint16 texture = animate_texture_descriptor(surface.texture);
  if (texture == 0xFFFF)
    return;
  // The sign also tells the surfaces apart: a positive height lies above the eye and is a ceiling.
  const int32 h = int32(surface.height) - view->origin.z;
  clip_vertex v[MAXIMUM_VERTICES_PER_CLIPPED_PIECE];
  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i) {
    const endpoint_data* e = endpoint_data_at(polygon->endpoint_indexes[i]);
    wide_point2d p;
    widen_point2d(e->transformed, e->flags, p);
    v[i] = clip_vertex{p.x, p.y, h, 0};
  }
  int16 n = int16(count);
  // Each clip passes its count to the next, and a piece that vanishes stays at 0. The last
  // argument is the line number used in an overflow warning.
  n = clip_vertex_list(v, n, window.left, _clip_left, _clip_by_lateral, 758);
  n = clip_vertex_list(v, n, window.right, _clip_right, _clip_by_lateral, 758);
  n = clip_vertex_list(v, n, window.top, _clip_up, _clip_by_height, 978);
  n = clip_vertex_list(v, n, window.bottom, _clip_down, _clip_by_height, 978);
  if (n == 0)
    return;

  textured_polygon p{};
  // A ceiling is seen from below, which reverses the order in which its vertices appear. Listing
  // them backwards gives the rasterizer the same winding as for a floor.
  const bool ceiling = h > 0;
  p.vertex_count = n;
  for (int16 i = 0; i < n; ++i) {
    const clip_vertex& c = v[ceiling ? n - 1 - i : i];
    p.vertices[i] = screen_point{screen_x(window, c), screen_y(window, c)};
  }
  if (!find_texture(texture, p.texture, p.shading_tables))
    return;
  p.flags = view->shading_mode == 1 ? _SHADELESS_BIT : 0;
  p.origin_x = int32(surface.origin.x) + view->origin.x;
  p.origin_y = int32(surface.origin.y) + view->origin.y;
  p.origin_z = h;
  p.ambient_shade = current_light_intensity(size_t(uint16(surface.lightsource_index)));
  p.shape_descriptor = texture;
  p.transfer_mode = _textured_transfer;
  instantiate_polygon_transfer_mode(view, &p, surface.transfer_mode, true);
  RENDER_COUNT(primitives, 1);
  RasPtr->draw_horizontal_polygon(p);
}

// ---- Walls ----

void RenderRasterize::render_node_side(const clipping_window& window, const vertical_surface& surface)
{
  const uint16 texture = animate_texture_descriptor(surface.texture);
  // The wall stops at the ceiling or the liquid standing in for it, though its texture may hang
  // from higher up. A piece without height ends here.
  const int32 top = std::min(surface.texture_top, surface.ceiling);
  if (surface.bottom >= top || texture == 0xFFFF)
    return;
  // The left and right clips work on the wall's line before it is given height, so two ends are
  // cut instead of four corners.
  clip_vertex e0{surface.p0.x, surface.p0.y, 0, 0}, e1{surface.p1.x, surface.p1.y, 0, 0};
  if (!clip_wall_edge(e0, e1, window.left, _clip_left) ||
      !clip_wall_edge(e0, e1, window.right, _clip_right))
    return;
  // The corners run round the outline, and each inherits the flags of its end, so a cut end stays
  // on the window's column. The top and bottom clips can add one vertex apiece, making six at the
  // most.
  clip_vertex v[MAXIMUM_VERTICES_PER_CLIPPED_PIECE] = {
      {e0.depth, e0.lateral, top, e0.flags},
      {e1.depth, e1.lateral, top, e1.flags},
      {e1.depth, e1.lateral, surface.bottom, e1.flags},
      {e0.depth, e0.lateral, surface.bottom, e0.flags},
  };
  int16 n = clip_vertex_list(v, 4, window.top, _clip_up, _clip_by_height, 1245);
  n = clip_vertex_list(v, n, window.bottom, _clip_down, _clip_by_height, 1245);
  if (n == 0)
    return;

  textured_polygon p{};
  p.vertex_count = n;
  for (int16 i = 0; i < n; ++i)
    p.vertices[i] = screen_point{screen_x(window, v[i]), screen_y(window, v[i])};
  // The texture's origin and its direction along the wall, 1024 to the
  // world unit, from the unclipped ends.
  const int64 length = surface.length == 0 ? 1 : surface.length;
  const int64 dx = int64(surface.p1.x) - surface.p0.x, dy = int64(surface.p1.y) - surface.p0.y;
  // The offsets wrap into 0 to 1023, one repeat of the texture: 1030 becomes 6 and -1 becomes
  // 1023.
  const int64 x0 = surface.texture_x0 & 1023, y0 = surface.texture_y0 & 1023;
  p.vector_x = int16(quotient(dx * 1024, length));
  p.vector_y = int16(quotient(dy * 1024, length));
  p.vector_z = -1024;
  // The origin is moved back along the wall by the horizontal offset. For a wall spanning (300,
  // 400) with length 500 and an offset of 50, it lies (30, 40) before p0.
  p.origin_x = int32(surface.p0.x - quotient(dx * x0, length));
  p.origin_y = int32(surface.p0.y - quotient(dy * x0, length));
  RENDER_COUNT(divisions, 4);
  // The texture runs downwards, so raising the origin by the offset brings row y0 to texture_top:
  // a top of 500 with an offset of 64 gives 564.
  p.origin_z = int32(y0 + surface.texture_top);
  if (!find_texture(texture, p.texture, p.shading_tables))
    return;
  // The side's own delta can push the light past either end, so the sum is made in 64 bits and
  // held between 0 and FIXED_ONE.
  const int64 light = int64(current_light_intensity(size_t(uint16(surface.lightsource_index)))) + surface.ambient_delta;
  p.ambient_shade = _fixed(std::min<int64>(std::max<int64>(light, 0), FIXED_ONE));
  p.flags = view->shading_mode == 1 ? _SHADELESS_BIT : 0;
  p.shape_descriptor = texture;
  p.transfer_mode = _textured_transfer;
  instantiate_polygon_transfer_mode(view, &p, surface.transfer_mode, false);
  RENDER_COUNT(primitives, 1);
  RasPtr->draw_vertical_polygon(p);
}

// ---- Sprites ----

void RenderRasterize::render_node_object(const render_object& object, bool below_liquid)
{
  // The sprite is drawn once for each of its windows with the same rectangle and a different clip.
  // A copy is clipped, so the placed object stays as it was. With no windows it is not drawn.
  for (int32 w = object.clipping_windows; w != NONE; w = window_at(w).next) {
    const clipping_window& window = window_at(w);
    textured_rectangle r = object.rectangle;
    r.clip_left = window.x0;
    r.clip_right = window.x1;
    r.clip_top = window.top_y;
    r.clip_bottom = window.bottom_y;
    // Keeps the part on one side of the liquid's surface. With the surface on row 300, a clip of
    // 100 to 400 and below_liquid false, an eye above the liquid gets rows 100 to 300 and an eye
    // under it gets 300 to 400.
    if (view->under_liquid == below_liquid)
      r.clip_bottom = std::min(r.clip_bottom, object.liquid_surface_row);
    else
      r.clip_top = std::max(r.clip_top, object.liquid_surface_row);
    RENDER_COUNT(primitives, 1);
    RasPtr->draw_rectangle(r);
  }
}
