// The render flags and the stage objects, and their sizing for each level.
#include "render_buffers.h"

#include <algorithm>

#include "dynamic_limits.h"
#include "map.h"
#include "render.h"

// Built in this order: the flags, then the stages in the order they run.
std::vector<uint16> render_flags;
RenderVisTree render_visibility_tree;
RenderSortPoly render_polygon_sorter;
RenderPlaceObjs render_object_placer;
RenderRasterize render_node_rasterizer;
Rasterizer_SW_Class software_rasterizer;

namespace {

// Room for what a frame of the level holds, so that drawing it allocates
// nothing: a frame queues and lists each polygon once and makes at most one
// line clip per line; a polygon seen along several ray paths has a node and
// windows for each, and a vertex can clip several paths, for which twice the
// counts leaves room.  Past that an array grows, once.  Reserving never
// shrinks what an earlier level needed.
void reserve_frame_records(size_t polygons, size_t lines, size_t endpoints)
{
  RenderVisTree& tree = render_visibility_tree;
  if (tree.polygon_queue.size() < polygons)
    tree.polygon_queue.resize(polygons);
  tree.nodes.reserve(2 * polygons);
  tree.line_clips.reserve(lines + 1);
  tree.endpoint_clips.reserve(2 * endpoints + 2);
  const size_t objects = size_t(dynamic_limit_value(_dynamic_limit_rendered));
  // The objects that reach into several polygons have windows of their own.
  tree.clipping_windows.reserve(2 * polygons + 2 * objects);

  RenderSortPoly& sorter = render_polygon_sorter;
  sorter.SortedNodes.reserve(polygons);
  sorter.AccumulatedEndpointClips.reserve(2 * endpoints + 2);
  sorter.AccumulatedLineClips.reserve(lines + 1);

  render_object_placer.RenderObjects.reserve(objects);
}

} // namespace

void size_render_buffers()
{
  const size_t endpoints = size_t(std::max<int16>(dynamic_world->endpoint_count, 0));
  const size_t lines = size_t(std::max<int16>(dynamic_world->line_count, 0));
  const size_t sides = size_t(std::max<int16>(dynamic_world->side_count, 0));
  const size_t polygons = size_t(std::max<int16>(dynamic_world->polygon_count, 0));
  render_flags.resize(std::max(std::max(endpoints, lines), std::max(sides, polygons)));

  render_visibility_tree.resize(endpoints, lines);
  render_polygon_sorter.resize(polygons);
  reserve_frame_records(polygons, lines, endpoints);

  render_polygon_sorter.RVPtr = &render_visibility_tree;
  render_object_placer.RVPtr = &render_visibility_tree;
  render_object_placer.RSPtr = &render_polygon_sorter;
  render_node_rasterizer.RSPtr = &render_polygon_sorter;
  render_node_rasterizer.RPOPtr = &render_object_placer;
}
