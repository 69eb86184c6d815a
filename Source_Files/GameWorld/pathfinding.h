// Paths: up to 63 points, one on each line crossed, built from a flood for a
// monster to follow.  The number of path records is the "paths" limit.
#ifndef CORVANE_PATHFINDING_H
#define CORVANE_PATHFINDING_H

#include "flood_map.h"
#include "map.h"

const int MAXIMUM_POINTS_PER_PATH = 63;

struct path_definition {
  int16 current_step;
  int16 step_count; // NONE: a free record
  world_point2d points[MAXIMUM_POINTS_PER_PATH];
};

// Makes the records anew (all free) at the current "paths" limit.
void allocate_path_records();
void free_all_paths();
// A path from the source towards the destination polygon (NONE: in the
// direction of the destination point taken as a vector); NONE when no record
// is free or there is nowhere to go.  Points keep minimum_separation from
// the ends of lines at an elevation.
int16 build_path(const world_point2d& source_point, int16 source_polygon_index, const world_point2d& destination,
                 int16 destination_polygon_index, world_distance minimum_separation, cost_proc_ptr cost,
                 void* caller_data);
// The next point; true (and the path freed) once every point was given.
bool next_path_point(int16 path_index, world_point2d& point);
void free_path(int16 path_index);
// The points and their count, or null for a free (or unknown) path.
world_point2d* path_points(int16 path_index, int16& count);
int16 path_slot_limit();

#endif
