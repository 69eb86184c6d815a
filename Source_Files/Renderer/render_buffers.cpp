// The render flags and the stage objects, and their sizing for each level.
#include "render_buffers.h"

#include <algorithm>

#include "map.h"
#include "render.h"

// Built in this order: the flags, then the stages in the order they run.
std::vector<uint16> render_flags;
RenderVisTree render_visibility_tree;
RenderSortPoly render_polygon_sorter;
RenderPlaceObjs render_object_placer;

void size_render_buffers()
{
  const size_t endpoints = size_t(std::max<int16>(dynamic_world->endpoint_count, 0));
  const size_t lines = size_t(std::max<int16>(dynamic_world->line_count, 0));
  const size_t sides = size_t(std::max<int16>(dynamic_world->side_count, 0));
  const size_t polygons = size_t(std::max<int16>(dynamic_world->polygon_count, 0));
  render_flags.resize(std::max(std::max(endpoints, lines), std::max(sides, polygons)));

  render_visibility_tree.resize(endpoints, lines);
  render_polygon_sorter.resize(polygons);

  render_polygon_sorter.RVPtr = &render_visibility_tree;
  render_object_placer.RVPtr = &render_visibility_tree;
  render_object_placer.RSPtr = &render_polygon_sorter;
}
