// Object placement: render objects for the objects of the sorted polygons,
// the polygons each sprite reaches into, its windows, and its place in a
// polygon's object list so that lists run farthest first and overlapping
// sprites never draw in the wrong order.
#include "RenderPlaceObjs.h"

#include <algorithm>
#include <cstdlib>

#include "csalerts.h"
#include "dynamic_limits.h"
#include "lightsource.h"
#include "map.h"
#include "media.h"
#include "objects.h"
#include "render_counters.h"
#include "shapes.h"
#include "vertex_index.h"
#include "view_quotient.h"

namespace {

const char* const SOURCE_NAME = "RenderPlaceObjs";

// The line is a parameter, so a failure reports the number written at the call, not the position
// of the check itself.
inline void check(bool ok, long line, const char* message)
{
  if (!ok)
    assertion_failure(SOURCE_NAME, line, message);
}

// Saturates instead of wrapping: an edge projected to 40000 becomes 32767, where a plain cast
// would give -25536 and put the edge on the wrong side of the screen.
inline int16 clamp16(int64_t value)
{
  return int16(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

inline world_point2d origin2d(const world_view_state* view)
{
  world_point2d o = {view->origin.x, view->origin.y};
  return o;
}

// Positive on the side of the segment's left (as the visibility walk sees
// it), negative on its right.
inline int64_t segment_side(const world_point2d& origin, const wide_point2d& direction, const world_point2d& p)
{
  // Zero means that p lies on the line through the segment. From (0,0) in direction (10,0), the
  // point (5,3) gives 5*0 - 3*10 = -30. The subtraction and products are widened first so that
  // 16-bit coordinates cannot wrap.
  return (int64_t(p.x) - origin.x) * direction.y - (int64_t(p.y) - origin.y) * direction.x;
}

inline bool rectangles_overlap(const textured_rectangle& a, const textured_rectangle& b)
{
  // The comparisons are strict, so rectangles that merely touch do not overlap: one ending at
  // column 100 and one starting there are independent in the draw order.
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Inserts value into the first count entries of a sorted list.
void insert_sorted(int16* list, int& count, int16 value)
{
  // Larger entries shift up one place until the slot is found: 5 put into {3, 7} moves 7 to index
  // 2 and lands at index 1. Duplicates are kept. The array needs room for one more entry than
  // count.
  int at = count;
  while (at > 0 && list[at - 1] > value) {
    list[at] = list[at - 1];
    --at;
  }
  list[at] = value;
  ++count;
}

// The largest row an int16 holds. Taken as a lower clip limit through a minimum, it leaves the
// limit as it was.
const int32 OBJECT_IN_NO_LIQUID = 32767;
// The highest floor a sprite seen from above may reach into, above its feet.
const int32 MAXIMUM_FLOOR_RISE = 512;

} // namespace

// This is capacity, not a limit: the vector still grows past 72. Growth moves the elements, so
// links between render objects must stay indexes and a reference must not be held across a
// push_back.
RenderPlaceObjs::RenderPlaceObjs() { RenderObjects.reserve(72); }

// Runs after the sort. For one map object at a time it builds the chain, gives it windows, then
// links it in, because the insertion compares a new chain with those placed before it. Clearing
// RenderObjects makes earlier indexes meaningless, and the list heads in SortedNodes are not reset
// here, so they must be NONE on entry. Windows built for sprites are appended to the tree
// builder's own array.
void RenderPlaceObjs::place_visible_objects()
{
  check(view != nullptr, 106, "Assertion failed: view");
  check(RVPtr != nullptr, 107, "Assertion failed: RVPtr");
  check(RSPtr != nullptr, 108, "Assertion failed: RSPtr");
  RenderObjects.clear();

  // Nearest first: the camera's polygon is last.
  for (size_t k = RSPtr->SortedNodes.size(); k-- > 0;) {
    const polygon_data* polygon = polygon_data_at(RSPtr->SortedNodes[k].polygon_index);
    const _fixed floor_intensity = current_light_intensity(size_t(int32(polygon->floor_lightsource_index)));
    const _fixed ceiling_intensity = current_light_intensity(size_t(int32(polygon->ceiling_lightsource_index)));
    for (int16 o = polygon->first_object; o != NONE; o = get_object_data(o)->next_object) {
      int32 base_nodes[MAXIMUM_OBJECT_BASE_NODES];
      int count = 0;
      // Without a given origin or with one, base nodes are gathered whenever a buffer is passed,
      // and this happens before the projection. An index other than NONE therefore comes with a
      // count of at least 1.
      const int32 made = make_render_object(nullptr, floor_intensity, ceiling_intensity, base_nodes, &count, o);
      if (made != NONE) {
        make_object_clipping_windows(made, base_nodes, count);
        insert_render_object(made, base_nodes, count);
      }
    }
  }
}

// Appends one object and, by calling itself, its parasite, and returns the index of the first in
// draw order, or NONE. A null origin takes the position from the map. A parasite gets its host's
// anchor point instead and passes no node buffer, since it is placed with its host.
int32 RenderPlaceObjs::make_render_object(const view_point3d* origin, _fixed floor_intensity,
                                          _fixed ceiling_intensity, int32* base_nodes, int* base_node_count,
                                          int16 object_index)
{
  (void)ceiling_intensity;
  const object_data* object = get_object_data(object_index);
  if (OBJECT_IS_INVISIBLE(object))
    return NONE;
  // Tested anew for a parasite, so at the limit a host can be kept while its parasite is dropped.
  if (RenderObjects.size() >= dynamic_limit_value(_dynamic_limit_rendered))
    return NONE;

  view_point3d at;
  if (origin) {
    at = *origin;
  } else {
    world_point2d p = {object->location.x, object->location.y};
    uint16 flags = 0;
    // p and flags belong together: both go to widen_point2d, which yields the 32-bit position with
    // depth in x and lateral offset in y.
    point_to_local_frame_wide(p, origin2d(view), view->yaw, flags);
    wide_point2d wide;
    widen_point2d(p, flags, wide);
    at.depth = wide.x;
    at.lateral = wide.y;
    // Relative to the eye: an object at z 300 seen from z 800 has height -500.
    at.height = int32(object->location.z) - view->origin.z;
  }

  shape_and_transfer_mode data;
  object_view_shape(origin2d(view), object_index, data);
  if (data.collection_code == NONE)
    return NONE;
  low_level_shape_record scaled;
  // A missing shape passes through as null and is caught by the test below. The result may point
  // at scaled, so scaled has to live as long as shape is used.
  const low_level_shape_record* shape = rescale_shape_extents(
      low_level_shape_or_none(data.collection_code, data.low_level_shape_index), scaled, object->flags);
  // Past this test the depth is at least 51, so the quotients below have a positive divisor.
  if (!shape || at.depth <= MINIMUM_OBJECT_DISTANCE)
    return NONE;

  if (base_nodes)
    *base_node_count = collect_base_nodes(object->polygon, object_index, shape->world_left, shape->world_right,
                                          base_nodes);

  // Columns grow to the right from the screen's middle, while rows grow downwards, hence the
  // subtraction from the horizon. With half_width and scale both 320, lateral 100, world_left -50
  // and depth 200, x0 is 320*50/200 + 320 = 400.
  const int64_t half_width = view->half_screen_width;
  const int64_t horizon = int64_t(view->half_screen_height) + view->pitch_shift;
  const int64_t x0 =
      view_quotient(int64_t(view->world_to_screen_x) * (int64_t(at.lateral) + shape->world_left), at.depth) + half_width;
  const int64_t x1 =
      view_quotient(int64_t(view->world_to_screen_x) * (int64_t(at.lateral) + shape->world_right), at.depth) + half_width;
  const int64_t y0 =
      horizon - view_quotient(int64_t(view->world_to_screen_y) * (int64_t(at.height) + shape->world_top), at.depth);
  const int64_t y1 =
      horizon - view_quotient(int64_t(view->world_to_screen_y) * (int64_t(at.height) + shape->world_bottom), at.depth);
  RENDER_COUNT(divisions, 4);
  // A far sprite whose two edges fall on the same row or column has no area and is dropped. The
  // test uses the values before they are clamped to 16 bits.
  if (x0 >= x1 || y0 >= y1)
    return NONE;

  // A frame whose bitmap is missing (a damaged shapes file) is not drawn.
  bitmap_record* texture = nullptr;
  void* shading_tables = nullptr;
  shape_bitmap_and_shading(data.collection_code, data.low_level_shape_index, &texture, &shading_tables,
                           view->shading_mode);
  if (!texture)
    return NONE;

  // Zero is a valid index, so the links have to be set to NONE explicitly. A node of NONE also
  // marks an object as not yet placed, which insert_render_object relies on.
  render_object made = render_object();
  made.node = NONE;
  made.clipping_windows = NONE;
  made.next_object = NONE;
  textured_rectangle& r = made.rectangle;
  r.x0 = clamp16(x0);
  r.y0 = clamp16(y0);
  r.x1 = clamp16(x1);
  r.y1 = clamp16(y1);
  r.flags = 0;

  // The liquid of the object's polygon; a parasite that has not moved yet
  // has no polygon of its own.
  const media_data* liquid = nullptr;
  if (object->polygon >= 0 && object->polygon < dynamic_world->polygon_count) {
    const int16 media_index = polygon_data_at(object->polygon)->media_index;
    if (media_index != NONE)
      liquid = media_data_at(size_t(int32(media_index)));
  }
  if (!liquid || (object->flags & _object_is_not_cut_by_liquids))
    made.liquid_surface_row = OBJECT_IN_NO_LIQUID;
  else {
    // The surface is projected at the object's own depth, which makes it a single row for the
    // whole sprite. With horizon 240 and scale 320, a surface 200 below the eye at depth 400 lies
    // on row 240 + 160 = 400.
    made.liquid_surface_row = clamp16(
        horizon - view_quotient(int64_t(view->world_to_screen_y) * (int32(liquid->height) - view->origin.z), at.depth));
    RENDER_COUNT(divisions, 1);
  }

  r.texture = texture;
  r.shading_tables = shading_tables;
  r.flip_vertical = (shape->flags & _Y_MIRRORED_BIT) != 0;
  r.flip_horizontal = (shape->flags & _X_MIRRORED_BIT) != 0;
  // xc is the column of the object's own position rather than of either edge. For other transfer
  // modes it keeps its initial value.
  if (data.transfer_mode == 13 || data.transfer_mode == 14) {
    r.xc = clamp16(view_quotient(int64_t(view->world_to_screen_x) * at.lateral, at.depth) + half_width);
    RENDER_COUNT(divisions, 1);
  }
  r.depth = at.depth;
  instantiate_rectangle_transfer_mode(view, &r, data.transfer_mode, data.transfer_phase);
  // The brighter of the floor's light and the shape's minimum. It is assigned after the transfer
  // mode call, so this value stands, while the shadeless bit is added with an OR to keep flags
  // already set.
  r.ambient_shade = std::max(floor_intensity, shape->minimum_light_intensity);
  if (view->shading_mode == 1)
    r.flags |= _SHADELESS_BIT;

  // The host is stored before its parasite is made, so the recursive call may move the vector.
  // From here on the host is reached through its index, and the chain occupies the highest
  // indexes.
  const int32 index = int32(RenderObjects.size());
  RenderObjects.push_back(made);

  if (object->parasitic_object != NONE) {
    // The parasite hangs at the host's anchor offset and at exactly the host's depth, so the two
    // share a place in depth order.
    const view_point3d key_point = {at.depth, at.lateral + shape->world_x0, at.height + shape->world_y0};
    const bool host_first = (shape->flags & _SHAPE_PARASITE_AFTER_HOST_BIT) != 0;
    const int32 parasite =
        make_render_object(&key_point, floor_intensity, ceiling_intensity, nullptr, nullptr, object->parasitic_object);
    if (parasite != NONE) {
      if (host_first) {
        RenderObjects[size_t(index)].next_object = parasite;
        return index;
      }
      // The parasite may carry a parasite of its own. The host goes behind the tail of that chain,
      // and the parasite's head is returned because it is drawn first.
      int32 last = parasite;
      while (RenderObjects[size_t(last)].next_object != NONE)
        last = RenderObjects[size_t(last)].next_object;
      RenderObjects[size_t(last)].next_object = index;
      return parasite;
    }
  }
  return index;
}

const low_level_shape_record* RenderPlaceObjs::rescale_shape_extents(const low_level_shape_record* shape,
                                                                     low_level_shape_record& copy,
                                                                     uint16 object_flags)
{
  // An object of normal size gets the shape itself back and copy stays untouched. Otherwise just
  // the flags, the minimum light and the six extents are filled in.
  if (!shape || !(object_flags & (_object_is_enlarged | _object_is_tiny)))
    return shape;
  copy = low_level_shape_record();
  copy.flags = shape->flags;
  copy.minimum_light_intensity = shape->minimum_light_intensity;
  int16* const scaled[] = {&copy.world_left, &copy.world_right, &copy.world_top,
                           &copy.world_bottom, &copy.world_x0, &copy.world_y0};
  const int16 original[] = {shape->world_left, shape->world_right, shape->world_top,
                            shape->world_bottom, shape->world_x0, shape->world_y0};
  // Enlarged is five quarters, tiny is one half, and enlarged wins if both are set: 100 becomes
  // 125 or 50. The shift rounds down, so -10 enlarged becomes -13.
  for (int i = 0; i < 6; ++i) {
    const int16 v = original[i];
    *scaled[i] = (object_flags & _object_is_enlarged) ? int16(v + (v >> 2)) : int16(v >> 1);
  }
  return &copy;
}

int RenderPlaceObjs::collect_base_nodes(int16 polygon_index, int16 object_index, int16 left, int16 right,
                                        int32* base_nodes)
{
  // The object's own polygon must have been sorted. Its node takes entry 0, so the list is not
  // empty.
  const int32 own = RSPtr->sorted_node_of_polygon(polygon_index);
  vassert(own != NONE);
  base_nodes[0] = own;
  int count = 1;

  const object_data* object = get_object_data(object_index);
  const world_distance floor = polygon_data_at(polygon_index)->floor_height;
  const world_point2d start = {object->location.x, object->location.y};
  // Bounds the number of edges crossed, so the walk ends even if the adjacency leads round in a
  // circle.
  const int32 step_limit = dynamic_world->polygon_count;

  for (const int16 extent : {right, left}) {
    world_point2d end = start;
    // Both extents are moved along the same sideways angle, so a negative left extent goes the
    // opposite way from a positive right one.
    move_point2d(end, extent, angle(NORMALIZE_ANGLE(view->yaw - QUARTER_CIRCLE)));
    const wide_point2d direction = {int32(end.x) - start.x, int32(end.y) - start.y};

    int16 here = polygon_index;
    for (int32 steps = 0; steps < step_limit; ++steps) {
      // The edge through which the segment leaves the polygon, a vertex on
      // it counting as on its left.
      const polygon_data* polygon = polygon_data_at(here);
      const int n = polygon_vertex_count(polygon);
      int edge = -1;
      if (n > 0) {
        // Looks for the edge going from a non-negative vertex to a negative one, scanning forward
        // or backward by the side of vertex 0. Sides + + - - stop at vertex 2 and give edge 1;
        // sides - - + + stop at vertex 3 and give edge 3. A zero extent makes the sides all zero,
        // finds no edge and adds no polygon.
        const bool backward = segment_side(start, direction, endpoint_data_at(polygon->endpoint_indexes[0])->vertex) < 0;
        for (int k = 1; k <= n && edge < 0; ++k) {
          const int i = backward ? wrap_vertex(n - k, n) : wrap_vertex(k, n);
          const bool positive = segment_side(start, direction, endpoint_data_at(polygon->endpoint_indexes[i])->vertex) >= 0;
          if (!backward && !positive)
            edge = previous_vertex(i, n);
          else if (backward && positive)
            edge = i;
        }
      }
      if (edge < 0)
        break;
      const int16 candidate = polygon->adjacent_polygon_indexes[edge];
      if (candidate == NONE)
        break;

      const polygon_data* beyond = polygon_data_at(candidate);
      // Both limits compare with the floor of the object's own polygon, however far the walk has
      // come. Seen from above, an object at z 0 on floor 0 may reach onto a floor at 512 but not
      // one at 513. With the eye level with the object neither limit applies.
      if (view->origin.z < object->location.z && beyond->floor_height < floor)
        break;
      if (view->origin.z > object->location.z &&
          int32(beyond->floor_height) > int32(object->location.z) + MAXIMUM_FLOOR_RISE && beyond->floor_height > floor)
        break;

      // The displaced point must lie strictly beyond the crossed line.
      const world_point2d& a = endpoint_data_at(polygon->endpoint_indexes[edge])->vertex;
      const world_point2d& b = endpoint_data_at(polygon->endpoint_indexes[next_vertex(edge, n)])->vertex;
      const int64_t beyond_side =
          (int64_t(b.x) - a.x) * (int64_t(end.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(end.x) - a.x);
      if (!TEST_RENDER_FLAG(candidate, _polygon_is_visible) || beyond_side >= 0)
        break;
      const int32 node = RSPtr->sorted_node_of_polygon(candidate);
      if (node == NONE)
        break;
      // A full list takes no more nodes, and this bound also sizes the edge arrays in
      // make_object_clipping_windows.
      if (count < MAXIMUM_OBJECT_BASE_NODES)
        base_nodes[count++] = node;
      here = candidate;
    }
  }
  return count;
}

void RenderPlaceObjs::make_object_clipping_windows(int32 chain, const int32* base_nodes, int count)
{
  // With one base node the sprite shares that polygon's window list. With several, new windows are
  // made from the nodes' first windows and share one vertical span, from the highest top to the
  // lowest bottom.
  int32 first = NONE;
  if (count == 1) {
    first = RSPtr->SortedNodes[size_t(base_nodes[0])].clipping_windows;
  } else if (count >= 2) {
    // Widened to 32 bits: a deep object would wrap the 16-bit sum.
    const int64_t reach = int64_t(view->half_screen_width) + RenderObjects[size_t(chain)].rectangle.depth;
    int16 top = 32767, bottom = -32768;
    int16 lefts[MAXIMUM_OBJECT_BASE_NODES], rights[MAXIMUM_OBJECT_BASE_NODES];
    int left_count = 0, right_count = 0;
    for (int b = 0; b < count; ++b) {
      const int32 w = RSPtr->SortedNodes[size_t(base_nodes[b])].clipping_windows;
      if (w == NONE)
        continue;
      const clipping_window& window = RVPtr->clipping_windows[size_t(w)];
      top = std::min(top, window.top_y);
      bottom = std::max(bottom, window.bottom_y);
      // An edge whose vector reaches this far or further is left out, although its window still
      // counts towards top and bottom. The two lists can therefore differ in length.
      if (std::llabs(int64_t(window.left.i)) < reach)
        insert_sorted(lefts, left_count, window.x0);
      if (std::llabs(int64_t(window.right.i)) < reach)
        insert_sorted(rights, right_count, window.x1);
    }

    // Pairs the sorted edges across gaps. Windows 10..40 and 60..90 give lefts 10, 60 and rights
    // 40, 90: since 40 < 60, 10..40 is stored, the right index moves on to 90, and 60..90 follows.
    // New windows go to the front, so the list runs right to left.
    int i = 0, j = 0;
    while (i < left_count && j < right_count) {
      if (i == left_count - 1 || rights[j] < lefts[i + 1]) {
        if (lefts[i] < rights[j]) {
          clipping_window window = clipping_window();
          window.x0 = lefts[i];
          window.x1 = rights[j];
          window.top_y = top;
          window.bottom_y = bottom;
          window.next = first;
          first = int32(RVPtr->clipping_windows.size());
          RVPtr->clipping_windows.push_back(window);
        }
        ++i;
        while (i < left_count && j < right_count && rights[j] < lefts[i])
          ++j;
      } else {
        ++i;
      }
    }
  }
  for (int32 r = chain; r != NONE; r = RenderObjects[size_t(r)].next_object)
    RenderObjects[size_t(r)].clipping_windows = first;
}

void RenderPlaceObjs::insert_render_object(int32 chain, const int32* base_nodes, int count)
{
  if (count < 1)
    return;
  // Nothing is appended to RenderObjects in this method, so this reference and the link pointer
  // further down stay valid.
  const textured_rectangle& placed = RenderObjects[size_t(chain)].rectangle;
  const int32 depth = placed.depth;

  // The chain's own objects were made last.
  int32 first_of_chain = chain, last_of_chain = chain;
  for (int32 r = chain; r != NONE; r = RenderObjects[size_t(r)].next_object) {
    first_of_chain = std::min(first_of_chain, r);
    last_of_chain = r;
  }

  // Finds the closest overlapping neighbours in depth, one farther and one nearer. Stopping at the
  // chain's lowest index keeps its own members out, and objects of equal depth count as neither.
  int32 deeper = NONE, shallow = NONE;
  for (int32 k = 0; k < first_of_chain; ++k) {
    const render_object& other = RenderObjects[size_t(k)];
    if (other.node == NONE || !rectangles_overlap(placed, other.rectangle))
      continue;
    const int32 d = other.rectangle.depth;
    if (d > depth && (deeper == NONE || d < RenderObjects[size_t(deeper)].rectangle.depth))
      deeper = k;
    if (d < depth && (shallow == NONE || d > RenderObjects[size_t(shallow)].rectangle.depth))
      shallow = k;
  }

  // The highest index is the node drawn last, so the polygons the sprite reaches into do not paint
  // over it.
  int32 desired = base_nodes[0];
  for (int b = 1; b < count; ++b)
    desired = std::max(desired, base_nodes[b]);
  check(desired >= 0 && size_t(desired) < RSPtr->SortedNodes.size(), 466,
        "Assertion failed: (desired_node >= &SortedNodes.front()) && (desired_node <= &SortedNodes.back())");

  // In front of a nearer overlapping object when its polygon is not drawn
  // after the one the sprite wants, else behind a farther one when its
  // polygon is not drawn before it, else in the wanted polygon.
  int32 node;
  bool after_deeper = false;
  // With 5 wanted, a nearer sprite in node 3 pulls this one back to 3. One in node 7 is drawn
  // later anyway, so a farther sprite in node 6 then moves this one to 6. In the last branch
  // shallow is cleared because the walk below must not expect to meet it.
  if (shallow != NONE && RenderObjects[size_t(shallow)].node <= desired) {
    node = RenderObjects[size_t(shallow)].node;
  } else if (deeper != NONE && RenderObjects[size_t(deeper)].node >= desired) {
    node = RenderObjects[size_t(deeper)].node;
    after_deeper = true;
  } else {
    node = desired;
    shallow = NONE;
  }

  if (after_deeper) {
    // Goes on past further objects that are still deeper: behind a 900 followed by 700 and 300, a
    // sprite at 500 goes between 700 and 300.
    int32 after = deeper;
    while (RenderObjects[size_t(after)].next_object != NONE &&
           RenderObjects[size_t(RenderObjects[size_t(after)].next_object)].rectangle.depth > depth)
      after = RenderObjects[size_t(after)].next_object;
    RenderObjects[size_t(last_of_chain)].next_object = RenderObjects[size_t(after)].next_object;
    RenderObjects[size_t(after)].next_object = chain;
  } else {
    // Points at the link to be changed, either the node's head or some next_object, so inserting
    // at the front needs no separate case. The walk stops at the nearer sprite at the latest,
    // which keeps this one drawn before it.
    int32* reference = &RSPtr->SortedNodes[size_t(node)].objects;
    while (*reference != NONE && *reference != shallow && RenderObjects[size_t(*reference)].rectangle.depth > depth)
      reference = &RenderObjects[size_t(*reference)].next_object;
    check(shallow == NONE || *reference != NONE, 523, "Assertion failed: !shallow_render_object || *reference");
    RenderObjects[size_t(last_of_chain)].next_object = *reference;
    *reference = chain;
  }

  // The last link now leads into the rest of the node's list, so the loop stops at the chain's own
  // end. Setting node makes the chain visible to later insertions.
  for (int32 r = chain; r != NONE; r = RenderObjects[size_t(r)].next_object) {
    RenderObjects[size_t(r)].node = node;
    if (r == last_of_chain)
      break;
  }
}
