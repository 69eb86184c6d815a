// The polygon flood: nodes in creation order, one expansion per step.
#include "flood_map.h"

#include <new>

#include "csalerts.h"
#include "map_geometry.h"

namespace {

const uint16 NODE_IS_EXPANDED = 0x8000;

// A node's parent is always an expanded one, and an expanded node is never rewritten, so parent
// links lead back to the start without loops. A parent may still have a higher index than its
// child, after a cheaper route was found.
struct node_data {
  uint16 flags;
  int16 parent_node_index;
  int16 polygon_index;
  int32 cost;
  int16 depth;
  int32 user_flags;
};

node_data* nodes = nullptr;
int16 node_count = 0;
// For each polygon the index of its node in the current flood, or NONE.
int16* visited_polygons = nullptr;
int32 visited_polygon_count = 0;
// Serves both as the breadth-first scan's position and as the walk-back's. After flood_step_back
// or pick_random_expanded_node has moved it, start a new flood rather than continue a
// breadth-first one, which would expand nodes again.
int16 last_node_index_expanded = NONE;

inline bool node_is_expanded(const node_data& node) { return (node.flags & NODE_IS_EXPANDED) != 0; }

void add_node(int16 parent_node_index, int16 polygon_index, int16 depth, int32 cost, int32 user_flags)
{
  // With 255 nodes the flood stops growing, and existing nodes are no longer given cheaper routes
  // either.
  if (node_count >= MAXIMUM_FLOOD_NODES)
    return;
  vassert(polygon_index>=0&&polygon_index<dynamic_world->polygon_count);
  vassert(polygon_index<visited_polygon_count);
  int16 node_index = visited_polygons[polygon_index];
  if (node_index == NONE) {
    node_index = node_count++;
  } else {
    vassert(node_index>=0&&node_index<node_count);
    const node_data& old = nodes[node_index];
    // A waiting node of cost 50 offered 40 is rewritten in its own slot; an equal offer leaves the
    // first parent.
    if (node_is_expanded(old) || cost >= old.cost)
      return;
  }
  node_data& node = nodes[node_index];
  node.flags = 0;
  node.parent_node_index = parent_node_index;
  node.polygon_index = polygon_index;
  node.cost = cost;
  node.depth = depth;
  node.user_flags = user_flags;
  visited_polygons[polygon_index] = node_index;
}

// The cost from the start stops short of the no-limit value rather than
// wrapping round to a negative one: far polygons stay reachable, and behind
// every nearer one.
int32 accumulated_cost(int32 node_cost, int32 step_cost)
{
  // Summed in 64 bits: 0x7FFFFFF0 plus 0x20 gives 0x7FFFFFFE, which still passes the strict
  // comparison with NO_FLOOD_COST_LIMIT.
  const int64 sum = int64(node_cost) + step_cost;
  return sum >= NO_FLOOD_COST_LIMIT ? NO_FLOOD_COST_LIMIT - 1 : int32(sum);
}

inline void check_last_expanded()
{
  vassert(last_node_index_expanded>=0&&last_node_index_expanded<node_count);
}

} // namespace

void allocate_flood_buffers()
{
  delete[] nodes;
  delete[] visited_polygons;
  const int32 polygons = dynamic_world && dynamic_world->polygon_count > 0 ? dynamic_world->polygon_count : 0;
  nodes = new (std::nothrow) node_data[MAXIMUM_FLOOD_NODES];
  // One entry at least, so that a map without polygons still has a buffer.
  visited_polygons = new (std::nothrow) int16[size_t(polygons > 0 ? polygons : 1)];
  vassert(nodes&&visited_polygons);
  for (int32 i = 0; i < (polygons > 0 ? polygons : 1); ++i)
    visited_polygons[i] = NONE;
  // The true count, which stays 0 for a map without polygons although the buffer has one entry.
  visited_polygon_count = polygons;
  node_count = 0;
  last_node_index_expanded = NONE;
}

int16 flood_step(int16 first_polygon_index, int32 maximum_cost, cost_proc_ptr cost, int16 mode, void* caller_data)
{
  if (mode != _breadth_first && mode != _flagged_breadth_first && mode != _best_first)
    vassert(false);

  if (first_polygon_index != NONE) {
    // The buffers belong to the level whose polygons are loaded.
    vassert(nodes&&visited_polygons&&visited_polygon_count>=dynamic_world->polygon_count);
    // Every polygon marked visited has a node: unmarking the last flood's
    // nodes clears the marks without a walk over the whole map.
    for (int16 i = 0; i < node_count; ++i)
      visited_polygons[nodes[i].polygon_index] = NONE;
    node_count = 0;
    last_node_index_expanded = NONE;
    int32 datum = (mode == _flagged_breadth_first && caller_data) ? *static_cast<int32*>(caller_data) : 0;
    // The start costs 0, so a maximum_cost of 0 or less expands nothing.
    add_node(NONE, first_polygon_index, 0, 0, datum);
  }

  int16 chosen = NONE;
  if (mode == _best_first) {
    for (int16 i = 0; i < node_count; ++i) {
      const node_data& node = nodes[i];
      if (node_is_expanded(node) || node.cost >= maximum_cost)
        continue;
      // The strict comparison gives ties to the node created first.
      if (chosen == NONE || node.cost < nodes[chosen].cost)
        chosen = i;
    }
  } else {
    // Starts at node 0 in a new flood, since NONE is -1. A node passed over for its cost is not
    // looked at again once a later one is expanded.
    for (int16 i = int16(last_node_index_expanded + 1); i < node_count; ++i) {
      if (nodes[i].cost < maximum_cost) {
        chosen = i;
        break;
      }
    }
  }
  if (chosen == NONE)
    return NONE;

  int16 lowest_cost_node_index = chosen;
  vassert(lowest_cost_node_index>=0&&lowest_cost_node_index<node_count);
  last_node_index_expanded = lowest_cost_node_index;
  node_data& node = nodes[lowest_cost_node_index];
  polygon_data* polygon = polygon_data_at(node.polygon_index);
  vassert_msg(!(polygon->flags & POLYGON_IS_DETACHED), "Assertion failed: !POLYGON_IS_DETACHED(polygon)");
  node.flags |= NODE_IS_EXPANDED;

  const int16 polygon_index = node.polygon_index;
  const int32 node_cost = node.cost;
  const int16 node_depth = node.depth;
  const int32 node_flags = node.user_flags;
  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i) {
    int16 neighbour = polygon->adjacent_polygon_indexes[i];
    if (neighbour == NONE)
      continue;
    // Without a cost limit, a polygon already reached keeps its first route and the cost procedure
    // is not asked again.
    if (maximum_cost == NO_FLOOD_COST_LIMIT && neighbour >= 0 && neighbour < visited_polygon_count &&
        visited_polygons[neighbour] != NONE)
      continue;
    // A fresh copy for each neighbour: what the cost procedure changes reaches that neighbour's
    // node only.
    int32 user_flags = node_flags;
    int32 step_cost;
    // Without a procedure, the crossing costs the area of the polygon being left, not the one
    // entered.
    if (cost)
      step_cost = cost(polygon_index, polygon->line_indexes[i], neighbour,
                       mode == _flagged_breadth_first ? static_cast<void*>(&user_flags) : caller_data);
    else
      step_cost = polygon->area;
    if (step_cost > 0)
      add_node(lowest_cost_node_index, neighbour, int16(node_depth + 1), accumulated_cost(node_cost, step_cost),
               user_flags);
  }

  // The caller receives the expanded node's own datum, not a copy changed for a neighbour.
  if (mode == _flagged_breadth_first && caller_data)
    *static_cast<int32*>(caller_data) = node_flags;
  return polygon_index;
}

// After a path A, B, C the calls return C, B, A and then NONE.
int16 flood_step_back()
{
  if (last_node_index_expanded == NONE)
    return NONE;
  check_last_expanded();
  const node_data& node = nodes[last_node_index_expanded];
  last_node_index_expanded = node.parent_node_index;
  return node.polygon_index;
}

// The number of crossings from the start, which itself has depth 0. Halts once flood_step_back has
// gone past the start.
int16 expanded_node_depth()
{
  check_last_expanded();
  return nodes[last_node_index_expanded].depth;
}

void pick_random_expanded_node(const world_point2d* bias)
{
  vassert(node_count>=1);
  if (node_count == 1)
    return;
  world_point2d origin;
  polygon_centroid(nodes[0].polygon_index, origin);

  // Node 0 is expanded and the generator passes through every non-zero value
  // within 65535 draws, so the redraws of unexpanded nodes end.
  int budget = 10;
  // Only expanded nodes use up the budget. Ten are tested against the bias; an eleventh is taken
  // untested.
  for (;;) {
    int16 i = int16(next_global_random() % uint16(node_count));
    last_node_index_expanded = i;
    if (!node_is_expanded(nodes[i]))
      continue;
    if (!bias)
      break;
    if (budget-- <= 0)
      break;
    world_point2d k;
    polygon_centroid(nodes[i].polygon_index, k);
    // Accepts anything within a right angle of the bias: for bias (1, 0), an offset of (-5, 9)
    // gives -5 and is redrawn, while (0, 9) gives 0 and is kept. The start has offset zero, so it
    // passes too.
    int64 dot = (int64(k.x) - origin.x) * bias->x + (int64(k.y) - origin.y) * bias->y;
    if (dot >= 0)
      break;
  }
}
