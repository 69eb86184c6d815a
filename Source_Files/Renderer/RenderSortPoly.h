// Polygon sorting: the frame's visibility tree turned into a list of
// polygons in drawing order, farthest first, each with the clipping windows
// through which it shows.
#ifndef CORVANE_RENDERSORTPOLY_H
#define CORVANE_RENDERSORTPOLY_H

#include <vector>

#include "RenderVisTree.h"
#include "cstypes.h"
#include "render.h"

// One polygon of the drawing order.  Links are indexes: objects into the
// object placer's render objects, clipping_windows into the tree builder's
// clipping windows; NONE for none.
struct sorted_node {
  int16 polygon_index;
  int32 objects;          // the first render object drawn after the polygon, farthest first
  int32 clipping_windows; // the first window, chained through clipping_window::next
};

class RenderSortPoly {
public:
  RenderSortPoly();

  // Sizes the polygon-to-node table for a level.
  void resize(size_t polygon_count);

  // Fills SortedNodes from the tree just built; consumes the tree's child
  // links, so a tree is sorted once.
  void sort_render_tree();

  // The windows of the polygon whose tree nodes are chained from first_node
  // through their shared links; returns the first window or NONE.
  int32 build_clipping_windows(int32 first_node);
  // The window's top and bottom from the accumulated line clips over the
  // columns [x0, x1).
  void calculate_vertical_clip_data(clipping_window& window, int16 x0, int16 x1);

  // The index in SortedNodes of the polygon's node this frame; NONE when
  // the polygon was not listed.
  int32 sorted_node_of_polygon(int16 polygon_index) const;

  world_view_state* view = nullptr;
  RenderVisTree* RVPtr = nullptr;

  std::vector<sorted_node> SortedNodes;
  std::vector<int32> polygon_nodes; // per polygon: its index in SortedNodes, valid when listed

  // Working lists of one polygon: indexes of the tree builder's endpoint
  // clips ordered by column, and of its line clips without duplicates.
  std::vector<int32> AccumulatedEndpointClips;
  std::vector<int32> AccumulatedLineClips;

private:
  void accumulate_endpoint_clip(int32 clip_index);
  void accumulate_line_clip(int32 clip_index);
};

#endif
