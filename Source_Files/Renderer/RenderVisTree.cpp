// The visibility tree: rays from the camera through the map's see-through
// lines, the nodes they reach and the clip records that narrow them.
#include "RenderVisTree.h"

#include <algorithm>

#include "csalerts.h"
#include "map.h"
#include "render_counters.h"
#include "vertex_index.h"
#include "view_quotient.h"

namespace {

const char* const SOURCE_NAME = "RenderVisTree";

// Fatal checks of our own invariants, with the file and line the log names.
inline void check(bool ok, long line, const char* message)
{
  if (!ok)
    assertion_failure(SOURCE_NAME, line, message);
}

inline int16 clamp16(int64_t value)
{
  return int16(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

inline int64_t clamp_to(int64_t value, int64_t low, int64_t high)
{
  return value < low ? low : value > high ? high : value;
}

// The side of a point relative to the ray from origin along direction:
// positive, negative or zero (on the ray).  Exact in 64 bits: each product
// is of a 17-bit and a 32-bit value.
inline int ray_side(const world_point2d& origin, const wide_point2d& direction, const world_point2d& p)
{
  // From (0, 0) along (1, 0), the point (5, 3) gives 5 * 0 - 3 * 1 = -3, the negative side. In
  // view space that is the side where screen columns grow.
  const int64_t s = int64_t(int32(p.x) - origin.x) * direction.y - int64_t(int32(p.y) - origin.y) * direction.x;
  return s > 0 ? 1 : s < 0 ? -1 : 0;
}

inline void mark_automap(world_array<uint8>& bits, int16 index)
{
  // Index 10 is bit 2 of byte 1. The sign is tested below because a negative index would turn into
  // a huge byte number.
  const size_t byte = size_t(index) >> 3;
  if (index >= 0 && byte < bits.size())
    bits[byte] = uint8(bits[byte] | (1u << (index & 7)));
}

inline world_point2d origin2d(const world_view_state* view)
{
  world_point2d o = {view->origin.x, view->origin.y};
  return o;
}

inline const world_point2d& vertex_of(const polygon_data* polygon, int vertex)
{
  return endpoint_data_at(polygon->endpoint_indexes[vertex])->vertex;
}

// The screen column of a point in view space in front of the camera.
inline int64_t screen_column(const world_view_state* view, int32 depth, int32 lateral)
{
  RENDER_COUNT(divisions, 1);
  // With half_screen_width and world_to_screen_x both 320, a point at depth 1024 and lateral 512
  // falls on column 160 + 320 = 480. The depth must be at least 1, which callers test first.
  return view_quotient(int64_t(lateral) * view->world_to_screen_x, depth) + view->half_screen_width;
}

// States of the walk round a polygon's vertices: no vertex off the ray found yet, the last one on
// the positive or the negative side, or the ray passing through a vertex.
enum walk_state { _walk_start, _walk_positive, _walk_negative, _walk_through_vertex };

} // namespace

RenderVisTree::RenderVisTree()
{
  // The queue is written by subscript, so it needs a real size; the other lists are pushed to and
  // only reserve room.
  polygon_queue.resize(256);
  nodes.reserve(64);
  endpoint_clips.reserve(128);
  line_clips.reserve(256);
  clipping_windows.reserve(192);
}

void RenderVisTree::resize(size_t endpoint_count, size_t line_count)
{
  endpoint_columns.resize(endpoint_count);
  line_clip_indexes.resize(line_count);
}

// Recomputes the point without storing anything, so it also works for an endpoint that
// transform_endpoint has not reached yet.
wide_point2d RenderVisTree::view_point_of(int16 endpoint_index) const
{
  world_point2d p = endpoint_data_at(endpoint_index)->vertex;
  uint16 flags = 0;
  point_to_local_frame_wide(p, origin2d(view), view->yaw, flags);
  wide_point2d wide;
  widen_point2d(p, flags, wide);
  return wide;
}

// The local point and the endpoint's flags belong together: widen_point2d needs both to give the
// full coordinates back. The column is stored and the flag set only at depth 1 or more, so code
// that reads a column must test the flag first. Near the camera the column can lie far outside 16
// bits, hence the clamp.
void RenderVisTree::transform_endpoint(int16 endpoint_index)
{
  endpoint_data* endpoint = endpoint_data_at(endpoint_index);
  world_point2d p = endpoint->vertex;
  point_to_local_frame_wide(p, origin2d(view), view->yaw, endpoint->flags);
  endpoint->transformed = p;
  wide_point2d wide;
  widen_point2d(p, endpoint->flags, wide);
  if (wide.x >= 1) {
    endpoint_columns[size_t(endpoint_index)] = clamp16(screen_column(view, wide.x, wide.y));
    SET_RENDER_FLAG(endpoint_index, _endpoint_has_been_transformed);
  }
}

// Casts the two screen edge rays, then one ray to each endpoint in view of the polygons reached so
// far. Those rays reach further polygons, which join the queue, until it is empty. The render
// flags for visited and transformed endpoints, visible polygons and lines with clip data must be
// clear on entry, as nothing here clears them; a leftover flag would skip its item.
void RenderVisTree::build_visibility_tree()
{
  check(view != nullptr, 122, "Assertion failed: view");

  polygon_queue_size = 0;
  nodes.clear();
  visibility_node root = visibility_node();
  root.polygon_index = view->origin_polygon_index;
  root.parent = root.reference_node = root.siblings = root.children = NONE;
  root.greater = root.less = root.shared = NONE;
  nodes.push_back(root);

  endpoint_clips.clear();
  endpoint_clip left = {_clip_left, 0, {view->left_edge.x, view->left_edge.y}};
  endpoint_clip right = {_clip_right, view->screen_width, {view->right_edge.x, view->right_edge.y}};
  // The order of these pushes matters: the polygon sorter refers to the left border as record 0,
  // the right as 1 and the full-screen line clip as 0.
  endpoint_clips.push_back(left);
  endpoint_clips.push_back(right);
  line_clips.clear();
  line_clip border = line_clip();
  border.flags = _clip_up | _clip_down;
  border.x0 = 0;
  border.x1 = view->screen_width;
  border.top_vector = {view->top_edge.x, view->top_edge.y};
  border.bottom_vector = {view->bottom_edge.x, view->bottom_edge.y};
  border.top_y = 0;
  border.bottom_y = view->screen_height;
  line_clips.push_back(border);
  clipping_windows.clear();

  const wide_point2d left_direction = {view->left_edge_direction.x, view->left_edge_direction.y};
  const wide_point2d right_direction = {view->right_edge_direction.x, view->right_edge_direction.y};
  // The edge rays already carry a bias, so a vertex lying exactly on one does not split it, and
  // with no clip endpoint they add no endpoint clips.
  cast_view_ray(left_direction, NONE, 0, 2);
  cast_view_ray(right_direction, NONE, 0, 1);

  const world_point2d origin = origin2d(view);
  while (polygon_queue_size > 0) {
    // Taken from the end, so the polygon reached last is handled first.
    const int16 polygon_index = polygon_queue[--polygon_queue_size];
    const polygon_data* polygon = polygon_data_at(polygon_index);
    // Only the camera's own polygon can get here detached, from a damaged
    // map or saved game: nothing is seen from it but itself.
    if (polygon->flags & POLYGON_IS_DETACHED)
      continue;
    const int n = polygon_vertex_count(polygon);
    for (int i = 0; i < n; ++i) {
      const int16 e = polygon->endpoint_indexes[i];
      if (TEST_RENDER_FLAG(e, _endpoint_has_been_visited))
        continue;
      // Must come before the ray is cast: make_endpoint_clip refuses an endpoint that is not
      // flagged as transformed.
      transform_endpoint(e);

      const endpoint_data* endpoint = endpoint_data_at(e);
      const int32 dx = int32(endpoint->vertex.x) - origin.x, dy = int32(endpoint->vertex.y) - origin.y;
      // Keeps endpoints on or between the two edge directions. Both expressions have the opposite
      // sign to ray_side, so a point in view is on the positive side of the right edge and the
      // negative side of the left.
      if (dy * view->right_edge_direction.x - dx * view->right_edge_direction.y <= 0 &&
          dy * view->left_edge_direction.x - dx * view->left_edge_direction.y >= 0) {
        const wide_point2d direction = {dx, dy};
        cast_view_ray(direction, (endpoint->flags & _endpoint_is_transparent) ? NONE : e, 0, 0);
      }
      SET_RENDER_FLAG(e, _endpoint_has_been_visited);
    }
  }
}

// Children of one node have distinct polygons, so rays that take the same path share nodes. The
// same polygon under another parent gets its own node, tied to the first by shared.
int32 RenderVisTree::find_or_add_child(int32 node_index, int16 polygon_index)
{
  int32 last = NONE;
  for (int32 c = nodes[size_t(node_index)].children; c != NONE; c = nodes[size_t(c)].siblings) {
    if (nodes[size_t(c)].polygon_index == polygon_index)
      return c;
    last = c;
  }

  visibility_node node = visibility_node();
  node.polygon_index = polygon_index;
  node.parent = node_index;
  node.siblings = node.children = NONE;
  node.greater = node.less = node.shared = NONE;
  // Records which link points at the new node, the parent's children or the last child's siblings,
  // so that the sorter can unlink it without a search.
  node.reference_node = last == NONE ? node_index : last;
  node.reference_is_sibling = last != NONE;
  const int32 index = int32(nodes.size());
  nodes.push_back(node);
  if (last == NONE)
    nodes[size_t(node_index)].children = index;
  else
    nodes[size_t(last)].siblings = index;

  // Into the polygon-sort tree, from its root.
  int32 at = 0;
  for (;;) {
    visibility_node& visited = nodes[size_t(at)];
    if (visited.polygon_index < polygon_index) {
      if (visited.greater == NONE) {
        visited.greater = index;
        break;
      }
      at = visited.greater;
    } else if (visited.polygon_index == polygon_index) {
      // The new node goes right after the head of the chain, which keeps its place in the greater
      // and less tree.
      nodes[size_t(index)].shared = visited.shared;
      visited.shared = index;
      break;
    } else {
      if (visited.less == NONE) {
        visited.less = index;
        break;
      }
      at = visited.less;
    }
  }
  return index;
}

// Follows one ray from a node's polygon outwards, adding a child for each polygon entered and
// hanging on it the clips found on the way in. It works with node indexes because
// find_or_add_child may move the vector.
void RenderVisTree::cast_view_ray(const wide_point2d& direction, int16 clip_endpoint, int32 node_index, int16 bias)
{
  int16 polygon = nodes[size_t(node_index)].polygon_index;
  for (;;) {
    // A fresh copy for each polygon: the call resets it to NONE unless the ray meets that endpoint
    // there.
    int16 e = clip_endpoint;
    int16 clip_line = NONE;
    const uint16 flags = follow_ray_through_polygon(polygon, direction, e, clip_line, bias);

    if (polygon == NONE) {
      if (flags & _split_ray) {
        // The ray hit a vertex without a bias. It is followed again from the same node, once past
        // either side of the vertex; a biased ray does not split, so the recursion goes no deeper.
        cast_view_ray(direction, clip_endpoint, node_index, 1);
        cast_view_ray(direction, clip_endpoint, node_index, 2);
      }
      return;
    }
    // A straight ray crosses a convex polygon once: coming back to one on
    // its path means a damaged map (overlapping polygons or false
    // neighbours), and the ray ends there.
    for (int32 n = node_index; n != NONE; n = nodes[size_t(n)].parent)
      if (nodes[size_t(n)].polygon_index == polygon)
        return;

    const int32 child = find_or_add_child(node_index, polygon);
    if (clip_line != NONE) {
      // A line has one record per frame, shared by the nodes entered through it; the flag says
      // that its index is in line_clip_indexes.
      if (!TEST_RENDER_FLAG(clip_line, _line_has_clip_data))
        make_line_clip(clip_line, flags);
      // No record when the clip array was full: the node is then not
      // narrowed by the line.
      if (TEST_RENDER_FLAG(clip_line, _line_has_clip_data)) {
        const int16 k = int16(line_clip_indexes[size_t(clip_line)]);
        visibility_node& node = nodes[size_t(child)];
        // Several rays can enter the same child through the same line, which must then use up only
        // one slot.
        bool listed = false;
        for (int i = 0; i < node.clipping_line_count; ++i)
          listed = listed || node.clipping_lines[i] == k;
        // Past the last slot a line is dropped: the node shows a little
        // more than it might, never less.
        if (!listed && node.clipping_line_count < MAXIMUM_CLIPPING_LINES_PER_NODE)
          node.clipping_lines[node.clipping_line_count++] = k;
      }
    }
    if (e != NONE && (flags & (_clip_left | _clip_right))) {
      const int16 k = make_endpoint_clip(e, flags);
      visibility_node& node = nodes[size_t(child)];
      if (k != NONE && node.clipping_endpoint_count < MAXIMUM_CLIPPING_ENDPOINTS_PER_NODE)
        node.clipping_endpoints[node.clipping_endpoint_count++] = k;
    }
    node_index = child;
  }
}

// Finds the line by which the ray leaves the polygon. On return polygon_index is the polygon
// beyond, or NONE when the ray ends or splits here; clip_endpoint survives only if the ray met it,
// and clip_line is set only when the opening narrows the view from above or below.
uint16 RenderVisTree::follow_ray_through_polygon(int16& polygon_index, const wide_point2d& direction,
                                                 int16& clip_endpoint, int16& clip_line, int16 bias)
{
  const int16 here = polygon_index;
  mark_automap(automap_polygons, here);
  // Queued even if the ray ends here, so that its endpoints get their own rays.
  queue_visible_polygon(here);

  const polygon_data* polygon = polygon_data_at(here);
  const world_point2d origin = origin2d(view);
  const int n = polygon_vertex_count(polygon);
  int16 next = NONE, line = NONE, side = NONE;
  uint16 flags = 0;
  bool clip_endpoint_met = false;

  if (n > 0) {
    walk_state state = _walk_start;
    bool backward = false;
    int i = 0, start = 0;
    for (;;) {
      const int s = ray_side(origin, direction, vertex_of(polygon, i));
      const bool at_clip_endpoint = polygon->endpoint_indexes[i] == clip_endpoint;
      bool changed = false, stop = false;
      switch (state) {
      // Vertices on the ray are passed over until one lies to a side, since the ray may have come
      // in through them.
      case _walk_start:
        if (s != 0) {
          start = i;
          state = s > 0 ? _walk_positive : _walk_negative;
          backward = s < 0;
          changed = true;
        }
        break;
      case _walk_positive:
      case _walk_negative:
        if (s == 0) {
          clip_endpoint_met = clip_endpoint_met || at_clip_endpoint;
          flags = ray_through_vertex(here, i, direction, flags, bias, next, line, side);
          start = i;
          state = _walk_through_vertex;
          changed = true;
        } else if (state == _walk_positive && s < 0) {
          // Line j joins vertex j to the next one, so a forward walk that changes side at vertex i
          // crossed the line before it, while the backward walk below crossed line i itself.
          const int j = previous_vertex(i, n);
          next = polygon->adjacent_polygon_indexes[j];
          line = polygon->line_indexes[j];
          side = polygon->side_indexes[j];
          stop = true;
        } else if (state == _walk_negative && s > 0) {
          next = polygon->adjacent_polygon_indexes[i];
          line = polygon->line_indexes[i];
          side = polygon->side_indexes[i];
          stop = true;
        }
        break;
      // The exit is already chosen; the walk goes on only over further vertices on the ray, in
      // case one of them is the clip endpoint.
      case _walk_through_vertex:
        if (s != 0)
          stop = true;
        else
          clip_endpoint_met = clip_endpoint_met || at_clip_endpoint;
        break;
      }
      if (stop)
        break;
      i = backward ? previous_vertex(i, n) : next_vertex(i, n);
      // Back at the start without a result, as when the vertices all lie on the ray: the ray ends
      // here. A step that has just moved the start does not count as a full round.
      if (!changed && i == start) {
        next = line = side = NONE;
        break;
      }
    }
  }

  if (!clip_endpoint_met)
    clip_endpoint = NONE;
  clip_line = NONE;
  if (line != NONE) {
    // Solid lines are marked as well, since the ray does reach them; a ray that splits has no line
    // yet and marks nothing.
    mark_automap(automap_lines, line);
    if (side != NONE)
      SET_RENDER_FLAG(side, _side_is_visible);
    const line_data* crossed = line_data_at(line);
    if ((crossed->flags & TRANSPARENT_LINE_BIT) && next != NONE) {
      const polygon_data* beyond = polygon_data_at(next);
      // An opening narrows the view from below when its floor edge is above either polygon's
      // floor. With floors 0 and 256 the edge is 256 and clips; with both at the edge's height
      // there is nothing to clip. Ceilings work the same way, turned over.
      if (beyond->floor_height < crossed->highest_adjacent_floor ||
          polygon->floor_height < crossed->highest_adjacent_floor)
        flags |= _clip_down;
      if (beyond->ceiling_height > crossed->lowest_adjacent_ceiling ||
          polygon->ceiling_height > crossed->lowest_adjacent_ceiling)
        flags |= _clip_up;
      if (flags & (_clip_up | _clip_down))
        clip_line = line;
    } else {
      next = NONE;
    }
  } else {
    next = NONE;
  }

  polygon_index = next;
  return flags;
}

// Chooses the exit for a ray through a vertex: bias 1 takes the line starting at the vertex, bias
// 2 the line ending there, and 0 asks the caller to split the ray. A left or right clip flag is
// added only when the polygon beyond also reaches onto or across the ray at that vertex.
uint16 RenderVisTree::ray_through_vertex(int16 polygon_index, int vertex, const wide_point2d& direction,
                                         uint16 clip_flags, int16 bias, int16& next_polygon, int16& line,
                                         int16& side)
{
  const polygon_data* polygon = polygon_data_at(polygon_index);
  const int n = polygon_vertex_count(polygon);
  int k = 0;
  switch (bias) {
  case 0:
    next_polygon = line = side = NONE;
    return uint16(clip_flags | _split_ray);
  case 1:
    k = vertex;
    break;
  case 2:
    k = previous_vertex(vertex, n);
    break;
  default:
    check(false, 584, "Assertion failed: false");
  }

  line = polygon->line_indexes[k];
  side = polygon->side_indexes[k];
  next_polygon = polygon->adjacent_polygon_indexes[k];
  if (next_polygon == NONE || !(line_data_at(line)->flags & TRANSPARENT_LINE_BIT))
    return clip_flags;

  // The vertex must be one of the neighbour's too; a damaged map where it is
  // not ends the ray at this line.
  const int16 e = polygon->endpoint_indexes[vertex];
  const polygon_data* beyond = polygon_data_at(next_polygon);
  const int m = polygon_vertex_count(beyond);
  int found = -1;
  for (int i = 0; i < m && found < 0; ++i)
    if (beyond->endpoint_indexes[i] == e)
      found = i;
  if (found < 0) {
    next_polygon = NONE;
    return clip_flags;
  }

  // Steps away from the shared line, to the other line of the neighbour that meets at this vertex;
  // which side of the ray its far end is on decides the clip.
  const int neighbour_vertex = bias == 1 ? next_vertex(found, m) : previous_vertex(found, m);
  const int s = ray_side(origin2d(view), direction, vertex_of(beyond, neighbour_vertex));
  if (bias == 1 && s >= 0)
    return uint16(clip_flags | _clip_left);
  if (bias == 2 && s <= 0)
    return uint16(clip_flags | _clip_right);
  return clip_flags;
}

void RenderVisTree::make_line_clip(int16 line_index, uint16 clip_flags)
{
  // A full array makes no record; the line then narrows nothing.
  if (line_clips.size() >= MAXIMUM_CLIP_RECORDS)
    return;
  line_clips.push_back(line_clip());
  check(line_clips.size() <= 32767, 693, "Assertion failed: Length <= 32767");
  check(line_clips.size() >= 1, 694, "Assertion failed: Length >= 1");
  check((clip_flags & (_clip_up | _clip_down)) != 0, 718, "Assertion failed: clip_flags&(_clip_up|_clip_down)");
  check(!TEST_RENDER_FLAG(line_index, _line_has_clip_data), 719,
        "Assertion failed: !TEST_RENDER_FLAG(line_index, _line_has_clip_data)");

  const size_t index = line_clips.size() - 1;
  line_clip_indexes[size_t(line_index)] = int32(index);
  // Set before the early returns below, so a line that cannot be projected keeps a record with no
  // clip flags and is not tried again.
  SET_RENDER_FLAG(line_index, _line_has_clip_data);

  const line_data* line = line_data_at(line_index);
  const wide_point2d p0 = view_point_of(line->endpoint_indexes[0]);
  const wide_point2d p1 = view_point_of(line->endpoint_indexes[1]);
  // An end at depth below 1 has no usable column, so the line narrows nothing.
  if (p0.x < 1 || p1.x < 1)
    return;

  const int64_t c0 = clamp_to(screen_column(view, p0.x, p0.y), 0, view->screen_width);
  const int64_t c1 = clamp_to(screen_column(view, p1.x, p1.y), 0, view->screen_width);
  line_clip& clip = line_clips[index];
  clip.x0 = int16(std::min(c0, c1));
  clip.x1 = int16(std::max(c0, c1));
  if (clip.x0 >= clip.x1)
    return;

  const int64_t base = int64_t(view->half_screen_height) + view->pitch_shift;
  uint16 kept = 0;
  RENDER_COUNT(divisions, ((clip_flags & _clip_up) ? 2 : 0) + ((clip_flags & _clip_down) ? 2 : 0));
  if (clip_flags & _clip_up) {
    // Rows grow downwards, so a height above the camera lowers the row. With base 240,
    // world_to_screen_y 320 and a ceiling 512 above the camera, ends at depths 1024 and 2048 give
    // rows 80 and 160. The smaller, 80, is kept so that the slanted edge hides nothing visible,
    // and the vector comes from the same end.
    const int32 h = int32(line->lowest_adjacent_ceiling) - view->origin.z;
    const int64_t y0 = base - view_quotient(int64_t(view->world_to_screen_y) * h, p0.x);
    const int64_t y1 = base - view_quotient(int64_t(view->world_to_screen_y) * h, p1.x);
    const int64_t y = clamp_to(std::min(y0, y1), 0, view->screen_height);
    // A row of 0 narrows no more than the screen border does, so no top clip is kept.
    if (y >= 1) {
      clip.top_y = int16(y);
      clip.top_vector.i = -(y0 <= y1 ? p0.x : p1.x);
      clip.top_vector.j = -h;
      kept |= _clip_up;
    }
  }
  if (clip_flags & _clip_down) {
    const int32 h = int32(line->highest_adjacent_floor) - view->origin.z;
    const int64_t y0 = base - view_quotient(int64_t(view->world_to_screen_y) * h, p0.x);
    const int64_t y1 = base - view_quotient(int64_t(view->world_to_screen_y) * h, p1.x);
    // The lower of the two rows is kept here. With a floor 512 below the camera and the same
    // numbers the rows are 400 and 320, and 400 is used if the screen is taller than that.
    const int64_t y = clamp_to(std::max(y0, y1), 0, view->screen_height);
    if (y < view->screen_height) {
      clip.bottom_y = int16(y);
      clip.bottom_vector.i = y0 >= y1 ? p0.x : p1.x;
      clip.bottom_vector.j = h;
      kept |= _clip_down;
    }
  }
  clip.flags = kept;
}

// Unlike a line, an endpoint gets a new record on each call. The result is its index, or NONE when
// the endpoint has no column or the array is full.
int16 RenderVisTree::make_endpoint_clip(int16 endpoint_index, uint16 clip_flags)
{
  if (!TEST_RENDER_FLAG(endpoint_index, _endpoint_has_been_transformed))
    return NONE;
  // A full array makes no record; the vertex then narrows nothing.
  if (endpoint_clips.size() >= MAXIMUM_CLIP_RECORDS)
    return NONE;
  endpoint_clips.push_back(endpoint_clip());
  check(endpoint_clips.size() <= 32767, 815, "Assertion failed: Length <= 32767");
  check(endpoint_clips.size() >= 1, 816, "Assertion failed: Length >= 1");
  const uint16 side = uint16(clip_flags & (_clip_left | _clip_right));
  check(side != 0, 823, "Assertion failed: (clip_flags&(_clip_left|_clip_right))");
  check(side != (_clip_left | _clip_right), 824,
        "Assertion failed: (clip_flags&(_clip_left|_clip_right))!=(_clip_left|_clip_right)");

  const endpoint_data* endpoint = endpoint_data_at(endpoint_index);
  wide_point2d wide;
  widen_point2d(endpoint->transformed, endpoint->flags, wide);
  endpoint_clip& clip = endpoint_clips.back();
  clip.flags = side;
  // Right edges store the vector negated and left ones as it is, so the two kinds are not
  // interchangeable.
  clip.vector.i = side == _clip_right ? -wide.x : wide.x;
  clip.vector.j = side == _clip_right ? -wide.y : wide.y;
  // Clamping to the screen lets the sorter compare the column directly with the borders at 0 and
  // screen_width.
  clip.x = int16(clamp_to(endpoint_columns[size_t(endpoint_index)], 0, view->screen_width));
  return int16(endpoint_clips.size() - 1);
}

// The flag stays set after the polygon leaves the queue, so a polygon is queued once however many
// rays cross it. The extra 1 lets even an empty queue grow.
void RenderVisTree::queue_visible_polygon(int16 polygon_index)
{
  if (TEST_RENDER_FLAG(polygon_index, _polygon_is_visible))
    return;
  if (polygon_queue_size >= polygon_queue.size())
    polygon_queue.resize(polygon_queue.size() * 2 + 1);
  polygon_queue[polygon_queue_size++] = polygon_index;
  SET_RENDER_FLAG(polygon_index, _polygon_is_visible);
}
