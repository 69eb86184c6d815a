// Polygon sorting: a polygon is listed once nothing of the tree lies behind
// it along any ray, so the list runs farthest first and ends with the
// camera's polygon; each listed polygon gets its clipping windows.
#include "RenderSortPoly.h"

#include <algorithm>

#include "csalerts.h"
#include "csstrings.h"
#include "map.h"

namespace {

const char* const SOURCE_NAME = "RenderSortPoly";

inline void check(bool ok, long line, const char* message)
{
  if (!ok)
    assertion_failure(SOURCE_NAME, line, message);
}

} // namespace

RenderSortPoly::RenderSortPoly()
{
  // These are starting capacities, not limits; the lists grow past them when a frame needs more.
  SortedNodes.reserve(128);
  AccumulatedEndpointClips.reserve(64);
  AccumulatedLineClips.reserve(64);
}

void RenderSortPoly::resize(size_t polygon_count) { polygon_nodes.resize(polygon_count); }

// The table is not cleared between frames, so an entry can be left over from an earlier one. It
// counts only when the node it points at exists and names the same polygon: if polygon 7 was node
// 12 last frame and node 12 is now polygon 9, the answer for 7 is NONE.
int32 RenderSortPoly::sorted_node_of_polygon(int16 polygon_index) const
{
  if (polygon_index < 0 || size_t(polygon_index) >= polygon_nodes.size())
    return NONE;
  const int32 k = polygon_nodes[size_t(polygon_index)];
  if (k < 0 || size_t(k) >= SortedNodes.size() || SortedNodes[size_t(k)].polygon_index != polygon_index)
    return NONE;
  return k;
}

// Starts at a leaf and checks whether some node of its polygon, anywhere in the tree, still has
// children. If one does, the walk moves to its first child; if none does, the polygon is listed
// and its nodes are unlinked. With A at the root, B and C its children and D under both, it goes
// down to D, lists it and unlinks both D nodes, then lists B, C and A.
void RenderSortPoly::sort_render_tree()
{
  check(view != nullptr, 93, "Assertion failed: view");
  check(RVPtr != nullptr, 94, "Assertion failed: RVPtr");
  SortedNodes.clear();

  std::vector<visibility_node>& nodes = RVPtr->nodes;
  if (nodes.empty())
    return;

  // Without a cycle in what lies behind what, a polygon is listed after at
  // most one step per node; a damaged map (overlapping polygons) can make
  // two polygons each lie behind the other, and then the current one is
  // listed as it stands.
  const size_t step_limit = nodes.size();

  bool descend = true;
  int32 current = 0;
  size_t steps = 0;
  for (;;) {
    if (descend) {
      current = 0;
      while (nodes[size_t(current)].children != NONE)
        current = nodes[size_t(current)].children;
      descend = false;
    }

    // The chain of every node of the current polygon.
    const int16 sought = nodes[size_t(current)].polygon_index;
    // The greater and less links reach only the first node made for a polygon; later ones hang off
    // it through shared. The search therefore ends on the head of the chain, from which the loops
    // below see the other nodes too.
    int32 chain = 0;
    while (chain != NONE && nodes[size_t(chain)].polygon_index != sought)
      chain = nodes[size_t(chain)].polygon_index < sought ? nodes[size_t(chain)].greater : nodes[size_t(chain)].less;
    vassert(chain != NONE);

    int32 behind = NONE, last = NONE;
    bool has_root = false;
    for (int32 n = chain; n != NONE; n = nodes[size_t(n)].shared) {
      check(nodes[size_t(n)].polygon_index == sought, 160, "Assertion failed: node->polygon_index == PolygonToFind");
      if (behind == NONE && nodes[size_t(n)].children != NONE)
        behind = n;
      has_root = has_root || n == 0;
      last = n;
    }
    if (behind != NONE && steps < step_limit) {
      if (current == 0)
        return;
      // One step down only: the child's polygon may have further nodes with children elsewhere, so
      // the whole test is repeated for it.
      current = nodes[size_t(behind)].children;
      ++steps;
      continue;
    }
    steps = 0;

    // Nothing lies behind this polygon any more: list it.
    const int32 listed = int32(SortedNodes.size());
    sorted_node node = {sought, NONE, NONE};
    SortedNodes.push_back(node);
    // The windows are gathered along parent links, which detaching leaves alone, so a node's
    // ancestors stay reachable.
    SortedNodes[size_t(listed)].clipping_windows = build_clipping_windows(chain);
    if (sought >= 0 && size_t(sought) < polygon_nodes.size())
      polygon_nodes[size_t(sought)] = listed;

    // Detach the chain's nodes from their parents' child lists.
    for (int32 n = chain; n != NONE; n = nodes[size_t(n)].shared) {
      const visibility_node& detached = nodes[size_t(n)];
      if (detached.reference_node == NONE)
        continue;
      // The reference is either the parent or the previous sibling, and reference_is_sibling tells
      // which link to patch. The next sibling inherits both values so that it can be unlinked the
      // same way later. The detached node keeps its own siblings link, which is read after this
      // loop.
      visibility_node& holder = nodes[size_t(detached.reference_node)];
      (detached.reference_is_sibling ? holder.siblings : holder.children) = detached.siblings;
      if (detached.siblings != NONE) {
        visibility_node& next = nodes[size_t(detached.siblings)];
        next.reference_node = detached.reference_node;
        next.reference_is_sibling = detached.reference_is_sibling;
      }
    }

    if (has_root)
      return;
    // Going on with the sibling saves a new descent; without one, the walk restarts from the root
    // and finds another leaf.
    if (nodes[size_t(last)].siblings != NONE)
      current = nodes[size_t(last)].siblings;
    else
      descend = true;
  }
}

void RenderSortPoly::accumulate_endpoint_clip(int32 clip_index)
{
  // Chained nodes often share ancestors, so the same record is offered repeatedly; a second copy
  // is dropped by its index.
  if (std::find(AccumulatedEndpointClips.begin(), AccumulatedEndpointClips.end(), clip_index) !=
      AccumulatedEndpointClips.end())
    return;
  const endpoint_clip& clip = RVPtr->endpoint_clips[size_t(clip_index)];
  // At equal columns lefts go before the entries already there, rights
  // after them.
  auto at = AccumulatedEndpointClips.begin();
  for (; at != AccumulatedEndpointClips.end(); ++at) {
    const int16 x = RVPtr->endpoint_clips[size_t(*at)].x;
    if (x > clip.x || (x == clip.x && (clip.flags & _clip_left)))
      break;
  }
  AccumulatedEndpointClips.insert(at, clip_index);
  check(AccumulatedEndpointClips.size() <= 32767, 317, "Assertion failed: AccumulatedEndpointClips.size() <= 32767");
}

void RenderSortPoly::accumulate_line_clip(int32 clip_index)
{
  if (std::find(AccumulatedLineClips.begin(), AccumulatedLineClips.end(), clip_index) != AccumulatedLineClips.end())
    return;
  AccumulatedLineClips.push_back(clip_index);
  check(AccumulatedLineClips.size() <= 32767, 334, "Assertion failed: AccumulatedLineClips.size() <= 32767");
}

int32 RenderSortPoly::build_clipping_windows(int32 first_node)
{
  AccumulatedEndpointClips.clear();
  AccumulatedLineClips.clear();
  const std::vector<visibility_node>& nodes = RVPtr->nodes;

  // The columns the polygon covers; all of them when a vertex is behind
  // the camera.
  const polygon_data* polygon = polygon_data_at(nodes[size_t(first_node)].polygon_index);
  const int n = polygon_vertex_count(polygon);
  int16 span_start = 32767, span_end = -32768;
  for (int i = 0; i < n; ++i) {
    const int16 e = polygon->endpoint_indexes[i];
    // A column is stored only for an endpoint flagged as transformed; without the flag the table
    // entry cannot be used.
    if (!TEST_RENDER_FLAG(e, _endpoint_has_been_transformed)) {
      span_start = -32768;
      span_end = 32767;
      break;
    }
    const int16 x = RVPtr->endpoint_columns[size_t(e)];
    span_start = std::min(span_start, x);
    span_end = std::max(span_end, x);
  }

  // Record 0 is the left screen border and line clip 0 the full-screen one. The right border,
  // record 1, is appended after the loop so that it stays last, whatever was inserted before it.
  AccumulatedEndpointClips.push_back(0);
  AccumulatedLineClips.push_back(0);
  for (int32 chained = first_node; chained != NONE; chained = nodes[size_t(chained)].shared) {
    // A polygon is narrowed by the clips on its own node and by those on the nodes the ray passed
    // through before it.
    for (int32 k = chained; k != NONE; k = nodes[size_t(k)].parent) {
      const visibility_node& node = nodes[size_t(k)];
      for (int i = 0; i < node.clipping_endpoint_count; ++i)
        accumulate_endpoint_clip(node.clipping_endpoints[i]);
      for (int i = 0; i < node.clipping_line_count; ++i)
        accumulate_line_clip(node.clipping_lines[i]);
    }
  }
  AccumulatedEndpointClips.push_back(1);

  int32 first = NONE, last = NONE;
  int32 left = NONE;
  // A right edge closes the latest left edge and uses it up. On a screen 640 wide, left 0, left
  // 120, right 300, right 640 gives one window, 120 to 300, as the last right finds no open left;
  // left 0, right 200, left 400, right 640 gives two.
  for (const int32 k : AccumulatedEndpointClips) {
    const endpoint_clip& clip = RVPtr->endpoint_clips[size_t(k)];
    if (clip.flags == _clip_left) {
      left = k;
    } else if (clip.flags == _clip_right) {
      if (left == NONE)
        continue;
      const endpoint_clip& left_clip = RVPtr->endpoint_clips[size_t(left)];
      if (left_clip.x < view->screen_width && clip.x > 0 && left_clip.x < clip.x) {
        clipping_window window = clipping_window();
        window.left = left_clip.vector;
        window.x0 = left_clip.x;
        window.right = clip.vector;
        window.x1 = clip.x;
        window.next = NONE;
        calculate_vertical_clip_data(window, std::max(left_clip.x, span_start), std::min(span_end, clip.x));
        const int32 index = int32(RVPtr->clipping_windows.size());
        RVPtr->clipping_windows.push_back(window);
        // Windows are linked by index because push_back may move the vector.
        if (last == NONE)
          first = index;
        else
          RVPtr->clipping_windows[size_t(last)].next = index;
        last = index;
      }
      left = NONE;
    } else {
      vhalt(format_into_buffer(shared_text_buffer, "RenderSortPoly: build_clipping_windows(): bad state: %d",
                               int(clip.flags)));
    }
  }
  return first;
}

void RenderSortPoly::calculate_vertical_clip_data(clipping_window& window, int16 x0, int16 x1)
{
  // With no column shared by the polygon and the window, top and bottom stay as the caller
  // initialized them.
  if (x0 >= x1)
    return;
  const std::vector<line_clip>& clips = RVPtr->line_clips;

  // Top: at each column the most restrictive clip, and over the columns the
  // least restrictive of those.
  const line_clip* chosen = nullptr;
  // Jumping to the end of the best clip loses nothing: a tighter clip starting midway only raises
  // top_y there, and the minimum is sought. With top 40 over [0, 300) and top 90 over [200, 640),
  // the walk picks 40 at column 0 and 90 at column 300, and the window's top is 40.
  for (int32 k = x0; k < x1;) {
    const line_clip* best = nullptr;
    for (const int32 c : AccumulatedLineClips) {
      const line_clip& clip = clips[size_t(c)];
      if ((clip.flags & _clip_up) && clip.x0 <= k && k < clip.x1 && (!best || clip.top_y > best->top_y))
        best = &clip;
    }
    if (!best)
      assertion_failure(SOURCE_NAME, 477,
                        format_into_buffer(shared_text_buffer, "didn\325t find diddly at #%d [#%d,#%d]", int(k),
                                           int(x0), int(x1)));
    if (!chosen || best->top_y < chosen->top_y)
      chosen = best;
    k = best->x1;
  }
  window.top = chosen->top_vector;
  window.top_y = chosen->top_y;

  chosen = nullptr;
  // The same walk mirrored: the smaller bottom_y is tighter at a column, and the largest of those
  // picks is kept.
  for (int32 k = x0; k < x1;) {
    const line_clip* best = nullptr;
    for (const int32 c : AccumulatedLineClips) {
      const line_clip& clip = clips[size_t(c)];
      if ((clip.flags & _clip_down) && clip.x0 <= k && k < clip.x1 && (!best || clip.bottom_y < best->bottom_y))
        best = &clip;
    }
    if (!best)
      assertion_failure(SOURCE_NAME, 511,
                        format_into_buffer(shared_text_buffer, "didn\325t find diddly at #%d [#%d,#%d]", int(k),
                                           int(x0), int(x1)));
    if (!chosen || best->bottom_y > chosen->bottom_y)
      chosen = best;
    k = best->x1;
  }
  window.bottom = chosen->bottom_vector;
  window.bottom_y = chosen->bottom_y;
}
