// Views, see-through lines and sprite collections for the renderer's stage
// tests.
#include "view_fixtures.h"

#include <algorithm>
#include <ostream>

#include "map.h"

namespace viewfx {

// The half width and world_to_screen_x are both 160, so the left and right edges run at 45
// degrees: a point at depth 200 and lateral offset -200 lands in column 0.
world_view_state test_view(world_coord3d origin, int16 polygon, angle yaw)
{
  // Value-initialised, so a field not set below starts at zero and no test depends on leftover
  // memory.
  world_view_state v = world_view_state();
  v.field_of_view = v.target_field_of_view = 90;
  v.screen_width = SCREEN_WIDTH;
  v.screen_height = SCREEN_HEIGHT;
  v.reference_width = 2 * SCREEN_HEIGHT;
  v.horizontal_scale = v.vertical_scale = 1;
  v.half_screen_width = SCREEN_WIDTH / 2;
  v.half_screen_height = SCREEN_HEIGHT / 2;
  v.world_to_screen_x = v.world_to_screen_y = SCALE;
  v.normal_world_to_screen_x = v.normal_world_to_screen_y = SCALE;
  v.cone_angle = CONE;
  v.vertical_cone_angle = CONE;
  v.pitch_shift = 0;
  v.left_edge = point2d(SCALE, world_distance(-v.half_screen_width));
  v.right_edge = point2d(world_distance(-SCALE), world_distance(-v.half_screen_width));
  v.top_edge = point2d(world_distance(-SCALE), world_distance(-(v.half_screen_height + v.pitch_shift)));
  v.bottom_edge = point2d(SCALE, world_distance(v.pitch_shift - v.half_screen_height));
  // The two sums can leave the table's range, so they are wrapped before they index the cosine and
  // sine tables. With 64 units to 45 degrees a circle has 512, and yaw 0 gives 447 on the left and
  // 65 on the right.
  const angle left = angle(NORMALIZE_ANGLE(yaw - CONE)), right = angle(NORMALIZE_ANGLE(yaw + CONE));
  v.left_edge_direction = point2d(cosine_table[left], sine_table[left]);
  v.right_edge_direction = point2d(cosine_table[right], sine_table[right]);
  v.origin = origin;
  v.origin_polygon_index = polygon;
  v.yaw = yaw;
  v.pitch = 0;
  v.landscape_yaw = angle(yaw - CONE);
  v.effect = v.effect_phase = -1;
  v.liquid_index = NONE;
  return v;
}

// Works in two passes, lines before endpoints, because the second pass reads the flag that the
// first one sets.
void open_joined_lines()
{
  for (line_data& line : map_lines) {
    // A line with a single owner is an outer wall and keeps its flags, as does one marked solid.
    if (line.clockwise_polygon_owner != NONE && line.counterclockwise_polygon_owner != NONE &&
        !(line.flags & SOLID_LINE_BIT))
      line.flags |= TRANSPARENT_LINE_BIT;
  }
  // One opaque line is enough to clear an endpoint's flag: the corners shared by two joined
  // rectangles also end outer walls, so they stay opaque. An endpoint that no line uses comes out
  // transparent.
  for (size_t e = 0; e < map_endpoints.size(); ++e) {
    bool all = true;
    for (const line_data& line : map_lines)
      if (line.endpoint_indexes[0] == int16(e) || line.endpoint_indexes[1] == int16(e))
        all = all && (line.flags & TRANSPARENT_LINE_BIT) != 0;
    endpoint_data& endpoint = map_endpoints[e];
    endpoint.flags = uint16(all ? (endpoint.flags | _endpoint_is_transparent) : (endpoint.flags & ~_endpoint_is_transparent));
  }
}

// The map must be installed first, since the counts come from dynamic_world. The stages keep the
// address of the view, so it has to outlive their use.
void start_test_frame(world_view_state& view)
{
  // Sizing comes before the fill, so that the fill covers the buffer as this map needs it.
  size_render_buffers();
  std::fill(render_flags.begin(), render_flags.end(), uint16(0));
  // One bit per line, rounded up to whole bytes: 9 lines take (9 + 7) / 8 = 2 bytes.
  automap_lines.assign_zeroed((size_t(dynamic_world->line_count) + 7) / 8);
  automap_polygons.assign_zeroed((size_t(dynamic_world->polygon_count) + 7) / 8);
  render_visibility_tree.view = &view;
  render_polygon_sorter.view = &view;
  render_object_placer.view = &view;
}

void build_and_sort()
{
  render_visibility_tree.build_visibility_tree();
  render_polygon_sorter.sort_render_tree();
}

void build_sort_and_place()
{
  build_and_sort();
  render_object_placer.place_visible_objects();
}

// Reads flags that stay set until the next start_test_frame, so call it after the tree is built
// and before another frame starts.
std::set<int16> visible_polygons()
{
  std::set<int16> seen;
  for (int16 p = 0; p < dynamic_world->polygon_count; ++p)
    if (render_flags[size_t(p)] & _polygon_is_visible)
      seen.insert(p);
  return seen;
}

std::vector<int16> sorted_polygons()
{
  std::vector<int16> list;
  for (const sorted_node& node : render_polygon_sorter.SortedNodes)
    list.push_back(node.polygon_index);
  return list;
}

std::vector<window_rows> windows_from(int32 first)
{
  std::vector<window_rows> rows;
  const std::vector<clipping_window>& windows = render_visibility_tree.clipping_windows;
  // The size test ends a chain that loops back on itself: such a chain returns one row more than
  // there are windows, where an unbounded walk would hang the test.
  for (int32 w = first; w != NONE && rows.size() <= windows.size(); w = windows[size_t(w)].next)
    rows.push_back({windows[size_t(w)].x0, windows[size_t(w)].x1, windows[size_t(w)].top_y, windows[size_t(w)].bottom_y});
  return rows;
}

std::vector<window_rows> windows_of_polygon(int16 polygon)
{
  const int32 k = render_polygon_sorter.sorted_node_of_polygon(polygon);
  if (k == NONE)
    return {};
  return windows_from(render_polygon_sorter.SortedNodes[size_t(k)].clipping_windows);
}

low_level_shape_record sprite_frame(int16 left, int16 right, int16 top, int16 bottom, uint16 flags, int16 key_x,
                                    int16 key_y)
{
  // The bitmap index stays 0 here, which sprite_collection takes as a request for the frame's own
  // bitmap.
  low_level_shape_record frame = low_level_shape_record();
  frame.flags = flags;
  frame.world_left = left;
  frame.world_right = right;
  frame.world_top = top;
  frame.world_bottom = bottom;
  frame.world_x0 = key_x;
  frame.world_y0 = key_y;
  return frame;
}

// Entry i of the sequences, low-level shapes and bitmaps is made in the same pass, so shape(i)
// leads through sequence i to frame i.
sprite_collection::sprite_collection(int16 slot, const std::vector<low_level_shape_record>& frames) : slot_(slot)
{
  shape_collection* c = new shape_collection();
  c->version = 3;
  c->type = 2;
  // One colour table, so the frames get shading tables.
  c->clut_count = 1;
  c->color_count = 8;
  for (int16 k = 0; k < c->color_count; ++k)
    c->colors.push_back({0, uint8(k), uint16(k * 8000), uint16(k * 4000), uint16(k * 2000)});
  for (size_t i = 0; i < frames.size(); ++i) {
    sequence_record sequence = sequence_record();
    shape_animation_data& a = sequence.animation;
    a.number_of_views = 1;
    a.frames_per_view = 1;
    a.ticks_per_frame = 1;
    a.key_frame = NONE;
    a.transfer_mode = NONE;
    a.first_frame_sound = a.key_frame_sound = a.last_frame_sound = NONE;
    a.low_level_shape_indexes = {int16(i)};
    c->sequences.push_back(sequence);

    low_level_shape_record frame = frames[i];
    // Zero counts as unset: frame 2 left at 0 gets bitmap 2, while a frame that names bitmap 1
    // shares it.
    if (frame.bitmap_index == 0)
      frame.bitmap_index = int16(i);
    c->low_level_shapes.push_back(frame);

    bitmap_record bitmap = bitmap_record();
    bitmap.width = bitmap.height = 4;
    bitmap.bytes_per_row = 4;
    bitmap.flags = _COLUMN_ORDER_BIT;
    bitmap.bit_depth = 8;
    bitmap.uses = _bitmap_draws_as_sprite;
    // Each bitmap is filled with one value, its index plus one, so the pixels tell which bitmap
    // was used.
    bitmap.pixels.assign(16, uint8(i + 1));
    // Four columns of 4 bytes need five offsets, the last marking the end at 16.
    bitmap.row_offsets = {0, 4, 8, 12, 16};
    c->bitmaps.push_back(bitmap);
  }
  // The slot takes over the new collection and hands back the one it held, which is deleted here.
  // The colour tables are built afterwards because that call takes no collection and needs this
  // one in place.
  delete install_collection(slot_, c);
  build_collection_color_tables();
}

// Leaves the slot empty; a collection that was there before the fixture does not come back.
sprite_collection::~sprite_collection() { delete install_collection(slot_, nullptr); }

} // namespace viewfx

std::ostream& operator<<(std::ostream& out, const viewfx::window_rows& w)
{
  return out << "[" << w.x0 << "," << w.x1 << ") rows " << w.top_y << ".." << w.bottom_y;
}
