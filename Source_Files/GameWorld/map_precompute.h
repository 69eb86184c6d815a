// Derived map data for levels stored without it: line owners' heights and
// flags, polygon vertices, neighbours, areas and centres, endpoint heights,
// side exclusion zones, and the lists in map_indexes (exclusion zones, nearby
// polygons, sound sources).  Also the side lights of the oldest levels and
// the two endpoint lists that platforms keep.
//
// Every routine works on the map arrays through their accessors; the level
// loader has checked the indexes stored in the level before any of it runs.
#ifndef CORVANE_MAP_PRECOMPUTE_H
#define CORVANE_MAP_PRECOMPUTE_H

#include <vector>

#include "map.h"

// Radii of the two floods that build a polygon's lists.
const world_distance EXCLUSION_ZONE_RADIUS = 256;
const world_distance NEIGHBOR_RADIUS = 768;
// How near a sound source must be to a polygon to be listed with it.
const int32 MAXIMUM_SOUND_SOURCE_DISTANCE = 10239;

void precompute_polygon(int16 polygon_index);
void precompute_line(int16 line_index);
// side_index must be one of the line's two sides.
void precompute_side(int16 side_index, int16 line_index);
void precompute_endpoint(int16 endpoint_index);
// The exclusion zones and neighbours of every polygon that is not detached,
// then every polygon's sound-source list.  False when the lists would pass
// the 32767 entries that a 16-bit index reaches (the lists are then cut).
bool precompute_map_indexes();
// Every polygon, line and endpoint, then the map indexes; the result is
// precompute_map_indexes'.
bool precompute_map_geometry();

// Light sources of one side of a level in the oldest data version, from the
// polygon it faces; a side of a type without a rule keeps its lights.
void fix_old_side_lights(int16 side_index);

// Appends value to map_indexes, counting it in the map index count and in
// counter; false (nothing appended) once the map indexes are full.
bool add_map_index(int16 value, int16& counter);

// The lines ending at each endpoint and the polygons having it as a vertex,
// each list in index order, gathered in one pass over the lines and one over
// the polygons: for the lists of many endpoints while the map's lines and
// polygons keep their endpoints (heights and flags may change).
struct endpoint_adjacency {
  int16 endpoint_count = 0, line_count = 0, polygon_count = 0;
  // Endpoint e's lines are lines[line_starts[e]] up to lines[line_starts[e + 1]];
  // its polygons alike.
  std::vector<int32> line_starts, polygon_starts;
  std::vector<int16> lines, polygons;
};
void gather_endpoint_adjacency(endpoint_adjacency& adjacency);

// Set first_index to the current map index count and count to 0, then append
// every line ending at the endpoint, or every polygon having it as a vertex,
// in index order.  False when the map indexes ran out of room (the list is
// then cut short).  With an adjacency gathered from the map's present
// counts, the list is copied from it; otherwise the lines or polygons are
// searched.
bool find_lines_at_endpoint(int16 endpoint_index, int16& first_index, int16& count,
                            const endpoint_adjacency* adjacency = nullptr);
bool find_polygons_at_endpoint(int16 endpoint_index, int16& first_index, int16& count,
                               const endpoint_adjacency* adjacency = nullptr);

#endif
