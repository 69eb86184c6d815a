// Questions asked of the map's geometry: which polygon holds a point, where a
// segment leaves a polygon or meets a line or a height, whether a straight
// path is blocked, how a moving body is kept out of walls, and small
// operations on lines, sides and distances.
//
// Orientation: for a directed edge A -> B and a point P the edge test is
// E = (B.y - A.y)(P.x - A.x) - (B.x - A.x)(P.y - A.y); a polygon lists its
// vertices so that E <= 0 for every edge at a point inside it.
#ifndef CORVANE_MAP_GEOMETRY_H
#define CORVANE_MAP_GEOMETRY_H

#include "map.h"

// Side types.
enum {
  _full_side = 0,
  _high_side = 1,
  _low_side = 2,
  _composite_side = 3,
  _split_side = 4
};

// The renderer's transfer mode for a texture drawn as the distant sky.
const int16 _xfer_landscape = 9;

// The edge test E(a, b, p), computed wide so that no coordinate pair can
// overflow it.
int64 edge_side_of_point(const world_point2d& a, const world_point2d& b, const world_point2d& p);

// ---- Polygons and points ----

// The average of the polygon's vertices (truncating toward zero); (0, 0) for
// a polygon without vertices.
void polygon_centroid(int16 polygon_index, world_point2d& centroid);
// Points on an edge are inside.
bool point_in_polygon(int16 polygon_index, const world_point2d& p);
// The first polygon, in index order, that is not detached and holds p; NONE.
int16 locate_point_polygon(const world_point2d& p);
bool point_in_map(const world_point2d& p);
// A polygon holds p and p.z lies strictly between its floor and ceiling.
bool point_in_map_space(const world_coord3d& p);

// ---- Lines and sides ----

void find_line_center(int16 line_index, world_coord3d& center);
// The line's side that faces the polygon; fatal when the polygon owns neither.
int16 adjacent_side_of_line(int16 polygon_index, int16 line_index);
// The polygon on the other side of the line, NONE when there is none.
int16 polygon_across_line(int16 polygon_index, int16 line_index);
// Endpoint `which` (0 or 1) of the line as the polygon walks it.
int16 line_endpoint_for_polygon(int16 polygon_index, int16 line_index, int16 which);
bool line_borders_platform(int16 line_index);
// The first of the polygon's lines that other owns too; NONE.
int16 find_shared_line(int16 polygon_index, int16 other_polygon_index);
// Whether the polygon's side of the line shows a landscape at height z.
bool side_texture_is_landscape(int16 polygon_index, int16 line_index, world_distance z);

// ---- Segments through the map ----

// The line through which p0 -> p1 leaves the polygon; NONE when p1 is inside
// (on an edge counts as inside).
int16 exit_line_of_polygon(int16 polygon_index, const world_point2d& p0, const world_point2d& p1);
// The same, but a p1 on an edge's line leaves through that edge and sets
// on_line.
int16 find_exit_line(int16 polygon_index, const world_point2d& p0, const world_point2d& p1, bool& on_line);
// A walk along p0 -> p1 from the polygon holding p0, one polygon at a time.
// Every walk through the map goes through one of these: a walk crosses at
// most as many lines as the map has polygons (plus one), since on a sound map
// each crossing enters a new polygon; past that it can only be going round a
// loop of bad neighbour links, and it ends as at a wall.
//
//   polygon_walk walk(polygon_index, p0, p1);
//   for (int16 line; (line = walk.exit_line()) != NONE;)
//     if (<line stops the walk> || !walk.cross(line))
//       ...
class polygon_walk {
public:
  polygon_walk(int16 polygon_index, const world_point2d& p0, const world_point2d& p1, bool edges_leave = false)
      : polygon(polygon_index), from(p0), to(p1), leave_by_edges(edges_leave)
  {
  }
  // The line through which the segment leaves the current polygon; NONE when
  // p1 lies in it, or when the walk has spent its crossings (bounded()).
  // With edges_leave, a p1 on an edge's line leaves through that edge and
  // on_line() says so.
  int16 exit_line();
  // Into the polygon across the line; false, staying, when nothing is across
  // (the map's edge) or the walk has spent its crossings.
  bool cross(int16 line_index);
  int16 polygon_index() const { return polygon; }
  bool on_line() const { return ended_on_line; }
  // True once the walk was cut short by its bound: callers take it as a wall.
  bool bounded() const { return crossings >= crossing_limit(); }

private:
  static int32 crossing_limit();
  int16 polygon;
  world_point2d from, to;
  bool leave_by_edges;
  bool ended_on_line = false;
  int32 crossings = 0;
};

// The polygon that holds p1, walking from polygon_index; NONE when the walk
// leaves the map.
int16 find_destination_polygon(const world_point2d& p0, const world_point2d& p1, int16 polygon_index);
// Whether a solid line (or the map's edge) lies between p0 in polygon0 and p1
// in polygon1.
bool line_is_obstructed(int16 polygon0, const world_point2d& p0, int16 polygon1, const world_point2d& p1);

// Where p0 -> p1 meets the vertical plane through e0 -> e1; returns the
// fraction along the segment, 16.16.
_fixed intersect_segment_with_line(const world_point2d& e0, const world_point2d& e1, const world_coord3d& p0,
                                   const world_coord3d& p1, world_coord3d& intersection);
// Where p0 -> p1 reaches height z; the fraction, 0 for a level segment.
_fixed intersect_segment_with_height(world_distance z, const world_coord3d& p0, const world_coord3d& p1,
                                     world_coord3d& intersection);
// The projection of p on the line e0 -> e1 (p itself when within 1 of it on
// both axes); returns the fraction along the line.
_fixed closest_point_on_line(const world_point2d& e0, const world_point2d& e1, const world_point2d& p,
                             world_point2d& closest);
// The point at distance from origin towards p; p itself when it is origin.
void point_at_distance_from(const world_point2d& origin, world_distance distance, const world_point2d& p,
                            world_point2d& result);
// Moves e0 and e1 distance to the left of e0 -> e1; a length of 0 means
// "measure it".
void offset_segment_sideways(world_point2d& e0, world_point2d& e1, world_distance distance, world_distance length);
// The point distance along theta from origin, clipped along the ray to the
// 16-bit coordinate square instead of wrapping.
void move_point_clipped(const world_point2d& origin, world_point2d& result, angle theta, world_distance distance);
uint32 point_to_line_distance_squared(const world_point2d& p, const world_point2d& e0, const world_point2d& e1);
uint32 point_to_segment_distance_squared(const world_point2d& p, const world_point2d& e0, const world_point2d& e1);

// ---- Neighbourhood ----

// Whether any of the first player_count players' bodies sees the point;
// distance gets the nearest such body's distance (0x7FFFFFFF when none).
bool point_visible_to_players(int16 player_count, int16 polygon_index, const world_point2d& p, int32& distance);
// Whether any monster or player stands around the polygon; distance gets the
// nearest one's distance to p (0x7FFFFFFF when none).
bool nearest_monster_distance(int16 polygon_index, const world_point2d& p, int32& distance);
// Room for as many monsters as the query gathers, made when a level is
// entered, so that asking inside a tick allocates nothing.
void reserve_nearby_monster_indexes();

// ---- Movement ----

// Keeps a body moving from p0 towards p1 out of the walls and points near it:
// p1 may be pulled back; floor, ceiling and supporting_polygon get the heights
// of the place reached.  Returns whether p1 was clipped.
bool clip_movement_against_walls(int16 polygon_index, const world_coord3d& p0, world_coord3d& p1,
                                 world_distance maximum_step, world_distance height, world_distance& floor,
                                 world_distance& ceiling, int16& supporting_polygon);
// A point distance away from origin in a random direction, kept out of the
// walls; polygon gets NONE when that point's floor is not the start's.
void random_point_near(const world_coord3d& origin, int16 polygon_index, world_distance distance,
                       world_coord3d& result, int16& result_polygon);

#endif
