// Small maps for world tests, written straight into the map arrays.
//
//   world_map_builder map;
//   int16 a = map.add_rectangle(0, 0, 1024, 1024);           // floor 0, ceiling 1024
//   int16 b = map.add_rectangle(1024, 0, 2048, 1024, 128);   // joined to a
//   map.install();
//
// Polygons are convex and list their vertices so that a point inside lies on
// the non-positive side of every edge (counterclockwise with y pointing up:
// (0,0), (10,0), (10,10), (0,10)).  Vertices at the same coordinates are one
// endpoint, and two polygons that have an edge between the same two
// endpoints (walked in opposite directions) are joined by that line; joined
// rooms must therefore share whole edges.
//
// install() replaces the level in the world: it sets the map arrays and the
// counts in dynamic_world, and fills in what a map's precomputation would:
// - lines: owners (the first polygon to walk an edge is its clockwise owner),
//   one side per owner, length, adjacent heights, the elevation flag; a line
//   with a single owner is solid;
// - sides: full sides without textures, polygon and line indexes, the
//   exclusion zone 256 units into the owner;
// - endpoints: solid/elevation/transparent flags, adjacent heights and the
//   supporting polygon;
// - polygons: endpoint, line, side and adjacent indexes, area, centre, an
//   empty object list, no liquid and no sound images, lights as given;
// - map indexes, for every polygon: as line exclusion zones its own lines
//   that stop or lift a body (solid, a single owner, a platform beside it, a
//   higher floor or lower ceiling across; the index complemented when the
//   polygon is the counterclockwise owner), as point exclusion zones its own
//   vertices, and as neighbours itself followed by its adjacent polygons.
//   set_exclusion_zones() replaces a polygon's zones by hand.
// It also empties the objects array, resets the garbage count, and makes the
// flood buffers and path records for the new map.  The trigonometric tables
// are built on first use.  Records may be changed through the accessors
// (polygon_data_at, line_data_at, …) after install().
#ifndef CORVANE_TESTS_WORLD_FIXTURES_H
#define CORVANE_TESTS_WORLD_FIXTURES_H

#include <map>
#include <utility>
#include <vector>

#include "map.h"
#include "platforms.h"

struct polygon_options {
  world_distance floor_height = 0;
  world_distance ceiling_height = 1024;
  int16 type = _polygon_is_normal;
  uint16 flags = 0;
  int16 permutation = 0;
  int16 floor_lightsource_index = 0;
  int16 ceiling_lightsource_index = 0;
};

inline world_point2d point2d(world_distance x, world_distance y)
{
  world_point2d p = {x, y};
  return p;
}

inline world_coord3d point3d(world_distance x, world_distance y, world_distance z)
{
  world_coord3d p = {x, y, z};
  return p;
}

class world_map_builder {
public:
  // A convex polygon; throws std::invalid_argument for fewer than 3 or more
  // than 8 vertices, a wrong winding or an edge another polygon walks the
  // same way.  Returns its index.
  int16 add_polygon(const std::vector<world_point2d>& vertices, const polygon_options& options);
  int16 add_polygon(const std::vector<world_point2d>& vertices, world_distance floor_height = 0,
                    world_distance ceiling_height = 1024);
  // The rectangle x0 <= x <= x1, y0 <= y <= y1.
  int16 add_rectangle(world_distance x0, world_distance y0, world_distance x1, world_distance y1,
                      world_distance floor_height = 0, world_distance ceiling_height = 1024);
  int16 add_rectangle(world_distance x0, world_distance y0, world_distance x1, world_distance y1,
                      const polygon_options& options);
  // count rooms of length x width along +x from (x0, y0), each joined to the
  // next; returns their indexes.
  std::vector<int16> add_corridor(int count, world_distance x0, world_distance y0, world_distance length,
                                  world_distance width, world_distance floor_height = 0,
                                  world_distance ceiling_height = 1024);
  // An endpoint that no polygon uses (or the index of the one already there).
  int16 add_endpoint(world_distance x, world_distance y);

  // Marks the line between two vertices solid (or clears it) before install.
  void set_solid(world_point2d a, world_point2d b, bool solid = true);
  // Replaces a polygon's exclusion zones, as they are stored: line entries
  // (a complemented index for the far side) and endpoint entries.
  void set_exclusion_zones(int16 polygon_index, const std::vector<int16>& line_entries,
                           const std::vector<int16>& endpoint_entries);

  void install();

  // After install: the line between two vertices, NONE when there is none.
  int16 line_between(world_point2d a, world_point2d b) const;
  int16 endpoint_at(world_point2d a) const;
  int16 polygon_count() const { return int16(polygons_.size()); }

private:
  struct polygon_entry {
    std::vector<int16> endpoints;
    polygon_options options;
    bool zones_given = false;
    std::vector<int16> line_entries, endpoint_entries;
  };
  struct line_entry {
    int16 endpoints[2];
    int16 clockwise_owner = NONE, counterclockwise_owner = NONE;
    bool solid = false;
  };

  int16 line_for_edge(int16 from, int16 to, int16 polygon_index);

  std::vector<world_point2d> endpoints_;
  std::map<std::pair<int16, int16>, int16> endpoint_index_; // (x, y) -> endpoint
  std::vector<line_entry> lines_;
  std::map<std::pair<int16, int16>, int16> line_index_; // (low endpoint, high endpoint) -> line
  std::vector<polygon_entry> polygons_;
  std::vector<std::pair<std::pair<int16, int16>, bool>> solid_requests_;
};

// A platform description of the type with the flags, speed and delay; the
// heights NONE take the room's own.
static_platform_data platform_description(int16 type, uint32 flags, int16 speed, int16 delay,
                                          world_distance maximum = NONE, world_distance minimum = NONE,
                                          int16 tag = 0);

// Rooms 0, 1 and 2 of 1024 along +x (floors 0, 64, 0; ceilings 1024, 900,
// 1024) with a wall between rooms 1 and 2, installed with the trig tables
// and the world's records.
void install_three_rooms_with_a_wall(world_map_builder& builder);
// A liquid of type water whose surface is at height, in the polygons.
int16 add_still_liquid(world_distance height, const std::vector<int16>& polygons, uint16 flags = 0);

#endif
