// Flooding outward from a polygon through its neighbours, one expansion per
// call, with a caller-supplied cost per crossing; walking back from the last
// expanded polygon to the start; choosing an expanded polygon at random.
// There is one flood at a time, shared by every caller.
#ifndef CORVANE_FLOOD_MAP_H
#define CORVANE_FLOOD_MAP_H

#include "map.h"

// The cost of crossing line_index from source into destination; 0 or less
// forbids the crossing.  caller_data is the flood's data pointer, or in mode
// 2 a pointer to a copy of the expanded node's 32-bit datum.
typedef int32 (*cost_proc_ptr)(int16 source_polygon_index, int16 line_index, int16 destination_polygon_index,
                               void* caller_data);

enum {
  _breadth_first = 1,
  _flagged_breadth_first = 2, // each node carries a 32-bit datum
  _best_first = 3             // lowest cost first
};

const int32 NO_FLOOD_COST_LIMIT = 0x7FFFFFFF;
const int MAXIMUM_FLOOD_NODES = 255;

// For each level's polygons: the node array and one visited entry per polygon.
void allocate_flood_buffers();

// With first_polygon_index not NONE starts a new flood there, else goes on
// with the current one.  Expands one node and returns its polygon; NONE when
// nothing is left below maximum_cost.  In mode 2 caller_data points to an
// int32 that gives the first node's datum and receives the expanded node's.
int16 flood_step(int16 first_polygon_index, int32 maximum_cost, cost_proc_ptr cost, int16 mode, void* caller_data);
// The last expanded polygon, moving to its parent; NONE once past the start.
int16 flood_step_back();
int16 expanded_node_depth();
// Makes a random expanded node the last expanded one, preferring (up to ten
// tries) one whose polygon lies in the bias direction from the start.
void pick_random_expanded_node(const world_point2d* bias);

#endif
