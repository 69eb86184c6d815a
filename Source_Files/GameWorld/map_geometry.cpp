// Map geometry queries: points and polygons, lines and sides, segments
// through the map, distances and keeping bodies out of walls.
#include "map_geometry.h"

#include <cstdlib>
#include <vector>

#include "csalerts.h"
#include "dynamic_limits.h"
#include "monsters.h"
#include "player.h"

namespace {

// Object indexes gathered by the nearest-monster query.
std::vector<int16> nearby_monster_indexes;

// The reference points into the endpoint record itself, so it shows later changes to the vertex;
// copy the point if it has to outlive them.
inline const world_point2d& endpoint_vertex(int16 endpoint_index)
{
  return endpoint_data_at(endpoint_index)->vertex;
}

// Coordinates are 16 bits wide, so a difference can reach 65535 and its square 4294836225, which
// no longer fits in int32.
inline int64 square(int64 v) { return v * v; }

// Saturates instead of wrapping: the largest sum of two squares, 8589672450, becomes 0xFFFFFFFF,
// so a very far point cannot come out as a near one.
inline uint32 clamp_to_uint32(int64 v)
{
  if (v < 0)
    return 0;
  return v > int64(0xFFFFFFFFu) ? 0xFFFFFFFFu : uint32(v);
}

// A _fixed has 16 fractional bits here, so 65536 means 1. Ratios of 32768 and above, or below
// -32768, are held at the ends of the range.
inline _fixed clamp_to_fixed(int64 v)
{
  if (v > INT32_MAX)
    return INT32_MAX;
  if (v < INT32_MIN)
    return INT32_MIN;
  return _fixed(v);
}

// The edge test of a polygon's edge i (vertex i to vertex i + 1).
inline void polygon_edge(const polygon_data* polygon, int i, int count, world_point2d& a, world_point2d& b)
{
  a = endpoint_vertex(polygon->endpoint_indexes[i]);
  // The modulo closes the outline: with 4 vertices, edge 3 runs from vertex 3 back to vertex 0.
  // The count must not be 0, which holds because the caller's loop does not run for an empty
  // polygon.
  b = endpoint_vertex(polygon->endpoint_indexes[(i + 1) % count]);
}

// Shared by exit_line_of_polygon and find_exit_line: the first edge that p1
// lies outside of (strictly, or also on it) and that p0 -> p1 passes between
// the ends of.
int16 find_leaving_edge(int16 polygon_index, const world_point2d& p0, const world_point2d& p1, bool include_on_edge,
                        bool* on_line)
{
  polygon_data* polygon = polygon_data_at(polygon_index);
  const int count = polygon_vertex_count(polygon);
  const int64 sx = int64(p1.x) - p0.x, sy = int64(p1.y) - p0.y;
  for (int i = 0; i < count; ++i) {
    world_point2d a, b;
    polygon_edge(polygon, i, count, a, b);
    // Positive means that p1 lies outside this edge, negative inside, and 0 exactly on it. The
    // strict mode skips 0 as not yet left, while the other mode keeps it.
    int64 e = edge_side_of_point(a, b, p1);
    if (include_on_edge ? e < 0 : e <= 0)
      continue;
    // These two values tell on which side of the path p0 to p1 the edge's ends lie. With p0 (5,5),
    // p1 (5,-3) and the edge (0,0) to (10,0), side_b is -40 and side_a is 40, so the path passes
    // between them.
    int64 side_b = sy * (int64(b.x) - p0.x) - sx * (int64(b.y) - p0.y);
    int64 side_a = sy * (int64(a.x) - p0.x) - sx * (int64(a.y) - p0.y);
    // The comparisons include 0, so a path exactly through a corner still finds an edge. If two
    // edges qualify there, the one earlier in the polygon's order is returned.
    if (side_b <= 0 && side_a >= 0) {
      if (on_line)
        *on_line = e == 0;
      return polygon->line_indexes[i];
    }
  }
  return NONE;
}

// Whether the polygon's side of line carries a landscape texture at z.
bool texture_is_landscape(const side_data* side, int which)
{
  // The numbers match the enum in side_texture_is_landscape: 0 is primary, 1 is secondary and
  // anything else is read as transparent.
  int16 mode = which == 0 ? side->primary_transfer_mode
                          : which == 1 ? side->secondary_transfer_mode : side->transparent_transfer_mode;
  return mode == _xfer_landscape;
}

} // namespace

// Cross product of the edge with the vector from a to p. For a (0,0), b (10,0), the point (5,-3)
// gives 30 and (5,3) gives -30; for polygon edges taken in vertex order, positive is outside. The
// size equals the edge length times the distance from the line, which
// point_to_line_distance_squared relies on.
int64 edge_side_of_point(const world_point2d& a, const world_point2d& b, const world_point2d& p)
{
  return (int64(b.y) - a.y) * (int64(p.x) - a.x) - (int64(b.x) - a.x) * (int64(p.y) - a.y);
}

// ---- Polygons and points ----

void polygon_centroid(int16 polygon_index, world_point2d& centroid)
{
  polygon_data* polygon = polygon_data_at(polygon_index);
  const int count = polygon_vertex_count(polygon);
  if (count == 0) {
    // Nothing to average: a polygon without vertices has no place of its own.
    centroid.x = centroid.y = 0;
    return;
  }
  // This is the mean of the corners, not the centre of the area, so corners crowded on one side
  // pull it over. The sums are 32 bits wide because a few 16-bit coordinates already exceed their
  // own range.
  int32 x = 0, y = 0;
  for (int i = 0; i < count; ++i) {
    const world_point2d& v = endpoint_vertex(polygon->endpoint_indexes[i]);
    x += v.x;
    y += v.y;
  }
  centroid.x = world_distance(x / count);
  centroid.y = world_distance(y / count);
}

// Tests p against each edge of a convex polygon and stops at the first edge it lies outside of. A
// point on an edge counts as inside, so both neighbours of a shared line accept a point on it.
bool point_in_polygon(int16 polygon_index, const world_point2d& p)
{
  polygon_data* polygon = polygon_data_at(polygon_index);
  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i) {
    line_data* line = line_data_at(polygon->line_indexes[i]);
    const world_point2d& e0 = endpoint_vertex(line->endpoint_indexes[0]);
    const world_point2d& e1 = endpoint_vertex(line->endpoint_indexes[1]);
    int64 e = edge_side_of_point(e0, e1, p);
    // A line is shared by two polygons but stored in one direction. If its first endpoint is not
    // this polygon's vertex i, it runs against the polygon's order and the sign for outside is
    // reversed.
    bool forward = line->endpoint_indexes[0] == polygon->endpoint_indexes[i];
    if (forward ? e > 0 : e < 0)
      return false;
  }
  return true;
}

// Searches in index order, so a point on a shared edge goes to the lowest-numbered polygon that
// accepts it. Detached polygons are passed over, and NONE means that no other polygon holds the
// point.
int16 locate_point_polygon(const world_point2d& p)
{
  for (int16 i = 0; i < dynamic_world->polygon_count; ++i) {
    if (polygon_data_at(i)->flags & POLYGON_IS_DETACHED)
      continue;
    if (point_in_polygon(i, p))
      return i;
  }
  return NONE;
}

bool point_in_map(const world_point2d& p)
{
  return locate_point_polygon(p) != NONE;
}

bool point_in_map_space(const world_coord3d& p)
{
  world_point2d flat = {p.x, p.y};
  int16 polygon_index = locate_point_polygon(flat);
  if (polygon_index == NONE)
    return false;
  polygon_data* polygon = polygon_data_at(polygon_index);
  // Both comparisons are strict: a point exactly at floor or ceiling height is not in the space
  // between them.
  return p.z > polygon->floor_height && p.z < polygon->ceiling_height;
}

// ---- Lines and sides ----

void find_line_center(int16 line_index, world_coord3d& center)
{
  line_data* line = line_data_at(line_index);
  const world_point2d& e0 = endpoint_vertex(line->endpoint_indexes[0]);
  const world_point2d& e1 = endpoint_vertex(line->endpoint_indexes[1]);
  // The sum is made in 32 bits before halving: 30000 and 20000 add up to 50000, beyond a 16-bit
  // coordinate, and give 25000.
  center.x = world_distance((int32(e0.x) + e1.x) >> 1);
  center.y = world_distance((int32(e0.y) + e1.y) >> 1);
  // The height is the middle of the opening, halfway between the higher floor and the lower
  // ceiling beside the line.
  center.z = world_distance((int32(line->highest_adjacent_floor) + line->lowest_adjacent_ceiling) >> 1);
}

// The polygon must own one side of the line, otherwise the check stops fatally. The result may be
// NONE, where that side of the line has no side record.
int16 adjacent_side_of_line(int16 polygon_index, int16 line_index)
{
  line_data* line = line_data_at(line_index);
  if (line->clockwise_polygon_owner == polygon_index)
    return line->clockwise_polygon_side_index;
  vassert(line->counterclockwise_polygon_owner==polygon_index);
  return line->counterclockwise_polygon_side_index;
}

// Returns NONE when nothing lies beyond the line. The polygon passed in has to be one of the
// line's owners, since any other index simply yields the clockwise owner.
int16 polygon_across_line(int16 polygon_index, int16 line_index)
{
  line_data* line = line_data_at(line_index);
  int16 new_polygon_index =
      line->clockwise_polygon_owner == polygon_index ? line->counterclockwise_polygon_owner : line->clockwise_polygon_owner;
  vassert(new_polygon_index!=polygon_index);
  return new_polygon_index;
}

int16 line_endpoint_for_polygon(int16 polygon_index, int16 line_index, int16 which)
{
  if (which != 0 && which != 1)
    vassert(false);
  line_data* line = line_data_at(line_index);
  bool clockwise = line->clockwise_polygon_owner == polygon_index;
  // A line's stored direction fits its clockwise owner; the other owner sees it reversed. So which
  // 0 gives endpoint 0 to the clockwise owner and endpoint 1 to the other, and each polygon gets
  // the ends in its own order.
  return (which == 0) == clockwise ? line->endpoint_indexes[0] : line->endpoint_indexes[1];
}

bool line_borders_platform(int16 line_index)
{
  line_data* line = line_data_at(line_index);
  if (line->clockwise_polygon_owner == NONE)
    return false;
  if (line->counterclockwise_polygon_owner != NONE &&
      polygon_data_at(line->counterclockwise_polygon_owner)->type == _polygon_is_platform)
    return true;
  return polygon_data_at(line->clockwise_polygon_owner)->type == _polygon_is_platform;
}

// Returns the first such line in the polygon's own order, even if the two polygons share several.
// Passing NONE as the other polygon finds the first line with an unowned side.
int16 find_shared_line(int16 polygon_index, int16 other_polygon_index)
{
  polygon_data* polygon = polygon_data_at(polygon_index);
  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i) {
    line_data* line = line_data_at(polygon->line_indexes[i]);
    if (line->clockwise_polygon_owner == other_polygon_index ||
        line->counterclockwise_polygon_owner == other_polygon_index)
      return polygon->line_indexes[i];
  }
  return NONE;
}

bool side_texture_is_landscape(int16 polygon_index, int16 line_index, world_distance z)
{
  int16 side_index = adjacent_side_of_line(polygon_index, line_index);
  if (side_index == NONE)
    return false;
  line_data* line = line_data_at(line_index);
  side_data* side = side_data_at(side_index);
  enum { primary, secondary, transparent };
  // The side's type and z pick the texture. On a split side with the adjacent floor at 0 and
  // ceiling at 1024, z -100 shows the secondary, 500 the transparent and 2000 the primary texture;
  // a z exactly on either height counts as the opening.
  switch (side->type) {
  case _full_side:
    return texture_is_landscape(side, primary);
  case _high_side:
    return texture_is_landscape(side, z > line->lowest_adjacent_ceiling ? primary : transparent);
  case _low_side:
    return texture_is_landscape(side, z < line->highest_adjacent_floor ? primary : transparent);
  case _split_side:
    if (z < line->highest_adjacent_floor)
      return texture_is_landscape(side, secondary);
    return texture_is_landscape(side, z > line->lowest_adjacent_ceiling ? primary : transparent);
  default:
    // The side's type comes from the map file: one we cannot draw shows no
    // landscape either.
    return false;
  }
}

// ---- Segments through the map ----

int16 exit_line_of_polygon(int16 polygon_index, const world_point2d& p0, const world_point2d& p1)
{
  return find_leaving_edge(polygon_index, p0, p1, false, nullptr);
}

int16 find_exit_line(int16 polygon_index, const world_point2d& p0, const world_point2d& p1, bool& on_line)
{
  on_line = false;
  return find_leaving_edge(polygon_index, p0, p1, true, &on_line);
}

// A walk that enters each polygon at most once makes fewer crossings than this, so the limit only
// cuts off walks that go round in circles. It is at least 1, even for a world without polygons.
int32 polygon_walk::crossing_limit()
{
  return int32(dynamic_world->polygon_count > 0 ? dynamic_world->polygon_count : 0) + 1;
}

int16 polygon_walk::exit_line()
{
  // Cleared first, so that a walk refused below does not still report the previous step's answer.
  ended_on_line = false;
  if (bounded())
    return NONE;
  // NONE here means that the target lies beyond no edge of the current polygon. A bounded walk
  // returns NONE as well, so callers ask bounded() after their loop to tell arriving from giving
  // up.
  return leave_by_edges ? find_exit_line(polygon, from, to, ended_on_line) : exit_line_of_polygon(polygon, from, to);
}

// Moves to the polygon beyond the line. On false nothing has changed: the walk still stands in the
// polygon it could not leave.
bool polygon_walk::cross(int16 line_index)
{
  if (bounded())
    return false;
  const int16 across = polygon_across_line(polygon, line_index);
  if (across == NONE)
    return false;
  ++crossings;
  polygon = across;
  return true;
}

// Follows the segment from polygon to polygon and returns the one where it ends. Solid lines do
// not stop it, as only connections count, so clip the movement first where walls matter.
int16 find_destination_polygon(const world_point2d& p0, const world_point2d& p1, int16 polygon_index)
{
  if (polygon_index == NONE)
    return NONE;
  polygon_walk walk(polygon_index, p0, p1);
  for (int16 line_index; (line_index = walk.exit_line()) != NONE;)
    if (!walk.cross(line_index))
      return NONE;
  return walk.bounded() ? NONE : walk.polygon_index();
}

bool line_is_obstructed(int16 polygon0, const world_point2d& p0, int16 polygon1, const world_point2d& p1)
{
  polygon_walk walk(polygon0, p0, p1, true);
  for (int16 line_index; (line_index = walk.exit_line()) != NONE;) {
    const bool on_line = walk.on_line();
    // The target lies on an edge of the polygon already reached, so it is visible even when that
    // edge is a solid wall. This test therefore has to come before the one for solid lines.
    if (on_line && walk.polygon_index() == polygon1)
      return false;
    if (line_data_at(line_index)->flags & SOLID_LINE_BIT)
      return true;
    // A line that leads out of the map without being marked solid still ends
    // the view.
    if (!walk.cross(line_index))
      return true;
    // The segment ends on the line just crossed, so only the polygon directly beyond it can still
    // be the target.
    if (on_line)
      return walk.polygon_index() != polygon1;
  }
  return walk.bounded() || walk.polygon_index() != polygon1;
}

_fixed intersect_segment_with_line(const world_point2d& e0, const world_point2d& e1, const world_coord3d& p0,
                                   const world_coord3d& p1, world_coord3d& intersection)
{
  const int64 dx = int64(e1.x) - e0.x, dy = int64(e1.y) - e0.y;
  const int64 sx = int64(p1.x) - p0.x, sy = int64(p1.y) - p0.y, sz = int64(p1.z) - p0.z;
  // Setting the point p0 + t * s into the line's equation gives t = numerator / denominator. For
  // the line (0,0) to (1024,0) and the segment (512,-512) to (512,512) they are 524288 and
  // 1048576, which is one half.
  int64 numerator = dy * (int64(p0.x) - e0.x) - dx * (int64(p0.y) - e0.y);
  int64 denominator = sy * dx - sx * dy;
  // Halving both keeps their ratio, apart from the lowest bits, until the numerator is below 2 to
  // the 24th.
  while (numerator >= (1 << 24) || numerator <= -(1 << 24)) {
    numerator >>= 1;
    denominator >>= 1;
  }
  vassert(numerator<(1<<24));
  // Eight bits are taken from the denominator here and eight given to the numerator below, which
  // makes t a fraction with 16 bits: the half above is 524288 * 256 / 4096 = 32768. Parallel lines
  // have a denominator of 0, hence the divisor of 1.
  int64 divisor = denominator >> 8;
  if (divisor == 0)
    divisor = 1;
  // n << 8 needs 33 bits: the whole step is done in 64.
  int64 t = (numerator << 8) / divisor;
  intersection.x = world_distance(p0.x + ((sx * t) >> 16));
  intersection.y = world_distance(p0.y + ((sy * t) >> 16));
  intersection.z = world_distance(p0.z + ((sz * t) >> 16));
  // The fraction is not limited to 0 to 65536, nor is the crossing checked against e0 and e1: both
  // are treated as endless lines, and a caller that needs a hit within the segment must test for
  // it.
  return clamp_to_fixed(t);
}

_fixed intersect_segment_with_height(world_distance z, const world_coord3d& p0, const world_coord3d& p1,
                                     world_coord3d& intersection)
{
  // For a level segment t stays 0, which avoids dividing by zero and yields p0's x and y at height
  // z. Otherwise z 256 between heights 0 and 1024 gives 16384, a quarter of the way.
  int64 t = 0;
  if (p0.z != p1.z)
    t = ((int64(z) - p0.z) << 16) / (int64(p1.z) - p0.z);
  intersection.x = world_distance(p0.x + ((t * (int64(p1.x) - p0.x)) >> 16));
  intersection.y = world_distance(p0.y + ((t * (int64(p1.y) - p0.y)) >> 16));
  intersection.z = z;
  return clamp_to_fixed(t);
}

_fixed closest_point_on_line(const world_point2d& e0, const world_point2d& e1, const world_point2d& p,
                             world_point2d& closest)
{
  const int64 dx = int64(e1.x) - e0.x, dy = int64(e1.y) - e0.y;
  // Projects p onto the line by dot products. With e0 (0,0), e1 (1024,0) and p (256,100) the
  // values are 262144 and 1048576, so t becomes 16384 and the foot is (256,0). The foot may lie
  // beyond either end.
  int64 numerator = (int64(p.y) - e0.y) * dy + (int64(p.x) - e0.x) * dx;
  int64 denominator = dx * dx + dy * dy;
  while (numerator >= (1 << 23) || numerator <= -(1 << 23)) {
    numerator >>= 1;
    denominator >>= 1;
  }
  int64 divisor = denominator >> 8;
  if (divisor == 0)
    divisor = 1;
  int64 t = (numerator << 8) / divisor;
  int64 x = e0.x + ((dx * t) >> 16);
  int64 y = e0.y + ((dy * t) >> 16);
  // The foot is rounded, so a point already on the line could creep by one unit at each call.
  // Within one unit on both axes p itself is returned.
  if (std::llabs(x - p.x) <= 1 && std::llabs(y - p.y) <= 1) {
    closest = p;
  } else {
    closest.x = world_distance(x);
    closest.y = world_distance(y);
  }
  return clamp_to_fixed(t);
}

void point_at_distance_from(const world_point2d& origin, world_distance distance, const world_point2d& p,
                            world_point2d& result)
{
  const int64 dx = int64(p.x) - origin.x, dy = int64(p.y) - origin.y;
  // The sum of squares can exceed 32 bits, so it is capped before the root; the length of a very
  // long span is then taken as shorter than it is.
  int64 length = integer_sqrt(clamp_to_uint32(dx * dx + dy * dy));
  // With p on the origin there is no direction to go in, so p is returned unchanged and not at the
  // wanted distance.
  if (length == 0) {
    result = p;
    return;
  }
  // Scales the direction to the distance, whether p was nearer or farther. From (0,0) towards
  // (30,40) at 256 the length is 50 and the result (153,204), with fractions dropped.
  result.x = world_distance(origin.x + (dx * distance) / length);
  result.y = world_distance(origin.y + (dy * distance) / length);
}

void offset_segment_sideways(world_point2d& e0, world_point2d& e1, world_distance distance, world_distance length)
{
  // A caller that knows the segment's length can pass it to save measuring; 0 asks for it to be
  // measured. A segment of no length is left alone.
  int32 measure = length ? length : point_distance_2d(e0, e1);
  if (measure == 0)
    return;
  const int32 dx = int32(e1.x) - e0.x, dy = int32(e1.y) - e0.y;
  // The offset is the segment turned by a right angle. For (0,0) to (1024,0) and distance 64 it is
  // (0,64), the inner side of a polygon edge; a negative distance goes outwards. The product of at
  // most 65535 and 32768 still fits in int32.
  const int32 offset_x = (-dy * distance) / measure;
  const int32 offset_y = (dx * distance) / measure;
  e0.x = world_distance(e0.x + offset_x);
  e0.y = world_distance(e0.y + offset_y);
  e1.x = world_distance(e1.x + offset_x);
  e1.y = world_distance(e1.y + offset_y);
}

void move_point_clipped(const world_point2d& origin, world_point2d& result, angle theta, world_distance distance)
{
  const int32 cosine = cosine_table[NORMALIZE_ANGLE(theta)];
  const int32 sine = sine_table[NORMALIZE_ANGLE(theta)];
  // The sum is kept in 32 bits so that leaving the 16-bit map square can be seen below; stored at
  // once, it would wrap to the opposite side.
  int32 x = origin.x + ((cosine * distance) >> TRIG_SHIFT);
  int32 y = origin.y + ((sine * distance) >> TRIG_SHIFT);
  if (x < INT16_MIN || x > INT16_MAX) {
    // x only leaves the square when the cosine is not 0.
    int32 bound = x < INT16_MIN ? INT16_MIN : INT16_MAX;
    x = bound;
    // The point slides back along its own path to the border: at 45 degrees from x 32000 the
    // border is 767 away, so y also changes by 767. This y may itself be out of range, which is
    // why y is tested after x.
    y = origin.y + ((bound - origin.x) * sine) / cosine;
  }
  if (y < INT16_MIN || y > INT16_MAX) {
    int32 bound = y < INT16_MIN ? INT16_MIN : INT16_MAX;
    y = bound;
    // Works from the origin again, so the point stays on the original path. The sine cannot be 0
    // here, because y would then not have left the square.
    x = origin.x + ((bound - origin.y) * cosine) / sine;
  }
  result.x = world_distance(x);
  result.y = world_distance(y);
}

uint32 point_to_line_distance_squared(const world_point2d& p, const world_point2d& e0, const world_point2d& e1)
{
  // The cross product is length times distance, so its square over the squared length gives the
  // squared distance. For (0,0) to (100,0) and p (50,30): 3000 squared over 10000 is 900.
  int64 q = edge_side_of_point(e0, e1, p);
  if (q < 0)
    q = -q;
  int64 l = square(int64(e1.x) - e0.x) + square(int64(e1.y) - e0.y);
  // Halving q and quartering l leaves q * q / l the same apart from rounding, and brings q to 16
  // bits so that its square stays small.
  while (q > 0xFFFF) {
    q >>= 1;
    l >>= 2;
  }
  if (l == 0)
    l = 1;
  return clamp_to_uint32((q * q) / l);
}

uint32 point_to_segment_distance_squared(const world_point2d& p, const world_point2d& e0, const world_point2d& e1)
{
  const int64 dx = int64(e1.x) - e0.x, dy = int64(e1.y) - e0.y;
  // At or past e1 the nearest point is e1 itself. A segment without length gives 0 here and ends
  // in this branch, so it is treated as a point.
  if ((int64(p.x) - e1.x) * dx + (int64(p.y) - e1.y) * dy >= 0)
    return clamp_to_uint32(square(int64(p.x) - e1.x) + square(int64(p.y) - e1.y));
  // Before e0 the nearest point is e0. Only a point between both ends is measured against the
  // line.
  if (dx * (int64(p.x) - e0.x) + dy * (int64(p.y) - e0.y) <= 0)
    return clamp_to_uint32(square(int64(p.x) - e0.x) + square(int64(p.y) - e0.y));
  return point_to_line_distance_squared(p, e0, e1);
}

// ---- Neighbourhood ----

bool point_visible_to_players(int16 player_count, int16 polygon_index, const world_point2d& p, int32& distance)
{
  bool seen = false;
  // Stays at this largest value when no player sees the point, so the distance means something
  // only if the function returns true.
  distance = 0x7FFFFFFF;
  for (int16 i = 0; i < player_count; ++i) {
    player_data* player = player_data_at(size_t(i));
    vassert(player->monster_index>=0&&size_t(player->monster_index)<monsters.size());
    object_data* body = get_object_data(monsters[size_t(player->monster_index)].object_index);
    world_point2d at = {body->location.x, body->location.y};
    // The view runs from the body's own polygon and position. The loop goes on after the first
    // player who sees the point, because the smallest distance is wanted.
    if (!line_is_obstructed(body->polygon, at, polygon_index, p)) {
      seen = true;
      int32 d = approx_distance_2d(at, p);
      if (d < distance)
        distance = d;
    }
  }
  return seen;
}

bool nearest_monster_distance(int16 polygon_index, const world_point2d& p, int32& distance)
{
  distance = 0x7FFFFFFF;
  // The list is shared by all calls and keeps its capacity when cleared, so repeated queries need
  // not allocate. Its contents are valid only until the next call.
  nearby_monster_indexes.clear();
  bool found = gather_nearby_monsters(&nearby_monster_indexes, dynamic_limit_value(_dynamic_limit_local_collision),
                                      polygon_index, false);
  for (int16 object_index : nearby_monster_indexes) {
    object_data* object = get_object_data(object_index);
    world_point2d at = {object->location.x, object->location.y};
    int32 d = approx_distance_2d(at, p);
    if (d < distance)
      distance = d;
  }
  return found && !nearby_monster_indexes.empty();
}

void reserve_nearby_monster_indexes()
{
  // Reserves as many entries as the query passes for its limit, so that the list need not grow
  // while the world runs.
  nearby_monster_indexes.reserve(dynamic_limit_value(_dynamic_limit_local_collision));
}

// ---- Movement ----

bool clip_movement_against_walls(int16 polygon_index, const world_coord3d& p0, world_coord3d& p1,
                                 world_distance maximum_step, world_distance height, world_distance& floor,
                                 world_distance& ceiling, int16& supporting_polygon)
{
  polygon_data* polygon = polygon_data_at(polygon_index);
  const int32 line_zone_count = polygon->line_exclusion_zone_count;
  const int32 point_zone_count = polygon->point_exclusion_zone_count;
  const int16* zones = nullptr;
  if (line_zone_count >= 0 && point_zone_count >= 0)
    zones = get_map_indexes(polygon->first_exclusion_zone_index, line_zone_count + point_zone_count);
  // Without a usable list both counts are set to 0, so later calls have no zones to go through.
  // The floor, ceiling and supporting polygon are not written on this path, so callers must set
  // them beforehand.
  if (!zones) {
    polygon->line_exclusion_zone_count = 0;
    polygon->point_exclusion_zone_count = 0;
    return false;
  }

  supporting_polygon = polygon_index;
  floor = polygon->floor_height;
  ceiling = polygon->ceiling_height;
  bool clipped = false;
  // Bit i records that line entry i pushed the body during the first pass, so that the second pass
  // can tell the same wall from a new one.
  uint32 first_pass_lines = 0;
  enum { first_pass, second_pass, same_wall_again, two_walls };
  int state = first_pass;

  // A push away from one wall can move the body into a zone already tested. The second pass looks
  // again at the moved point and decides whether it is caught in a corner.
  for (int pass = 0; pass < 2 && state != two_walls; ++pass) {
    for (int32 i = 0; i < line_zone_count && state != two_walls; ++i) {
      int16 entry = zones[i];
      // A complemented entry means the line's far side.
      const bool near_side = entry >= 0;
      const int16 line_index = near_side ? entry : int16(~entry);
      if (line_index >= dynamic_world->line_count)
        continue;
      line_data* line = line_data_at(line_index);
      int16 side_index = near_side ? line->clockwise_polygon_side_index : line->counterclockwise_polygon_side_index;
      int16 across = near_side ? line->counterclockwise_polygon_owner : line->clockwise_polygon_owner;
      if (side_index < 0 || side_index >= dynamic_world->side_count)
        continue;
      const side_exclusion_zone& zone = side_data_at(side_index)->exclusion_zone;
      world_point2d at = {p1.x, p1.y};
      // The point must lie strictly within three edges. The one between e2 and e3 is not tested,
      // so the zone stays open there, while a point exactly on e0 to e1 is already free.
      if (!(edge_side_of_point(zone.e0, zone.e1, at) > 0 && edge_side_of_point(zone.e2, zone.e0, at) > 0 &&
            edge_side_of_point(zone.e1, zone.e3, at) > 0))
        continue;

      polygon_data* other = (across >= 0 && across < dynamic_world->polygon_count) ? polygon_data_at(across) : nullptr;
      bool blocks = (line->flags & SOLID_LINE_BIT) || !other;
      if (!blocks) {
        int32 lowest_ceiling = other->ceiling_height < polygon->ceiling_height ? other->ceiling_height
                                                                              : polygon->ceiling_height;
        int32 highest_floor = other->floor_height > polygon->floor_height ? other->floor_height : polygon->floor_height;
        // An open line still blocks when the step up is too high, the room above p1.z too low or
        // the gap between both polygons too small. With a maximum step of 100, a floor 150 above
        // p1.z stops the body.
        blocks = int32(other->floor_height) - p1.z > maximum_step || int32(other->ceiling_height) - p1.z < height ||
                 height > lowest_ceiling - highest_floor;
      }

      if (!blocks) {
        // The body overlaps this neighbour without being stopped, so it stands on the highest
        // floor it touches, and that floor's polygon becomes the supporting one.
        if (other->floor_height > floor) {
          floor = other->floor_height;
          supporting_polygon = across;
        }
        if (other->ceiling_height > ceiling)
          ceiling = other->ceiling_height;
        continue;
      }

      world_point2d projected;
      switch (state) {
      case first_pass:
        // Puts the body on the zone's front edge, which lets it slide along the wall instead of
        // stopping dead. Later entries of this pass already test the moved point.
        closest_point_on_line(zone.e0, zone.e1, at, projected);
        p1.x = projected.x;
        p1.y = projected.y;
        // Only 32 lines are remembered; later ones share the last bit.
        if (i < 32)
          first_pass_lines |= uint32(1) << i;
        clipped = true;
        break;
      case second_pass:
        if (first_pass_lines & (uint32(1) << (i < 32 ? i : 31))) {
          closest_point_on_line(zone.e0, zone.e1, at, projected);
          p1.x = projected.x;
          p1.y = projected.y;
          // Rounding can leave the body just inside the zone of a wall it was pushed from, so one
          // repeat of a known wall is allowed. Any further blocking line then counts as a second
          // wall.
          state = same_wall_again;
        } else {
          state = two_walls;
        }
        break;
      default:
        state = two_walls;
        break;
      }
    }
    if (state == first_pass)
      state = second_pass;
  }

  if (state == two_walls) {
    // Caught between two walls: the body stays where it was.
    p1.x = p0.x;
    p1.y = p0.y;
    return clipped;
  }

  for (int32 j = 0; j < point_zone_count; ++j) {
    // Point entries follow the line entries in the same list, hence the offset. They are handled
    // after the walls, on the position the walls have left.
    int16 endpoint_index = zones[line_zone_count + j];
    if (endpoint_index < 0 || endpoint_index >= dynamic_world->endpoint_count)
      continue;
    endpoint_data* endpoint = endpoint_data_at(endpoint_index);
    int64 dx = int64(endpoint->vertex.x) - p1.x, dy = int64(endpoint->vertex.y) - p1.y;
    // Compares squares to spare a root; a body at a distance of 256 or more does not touch the
    // point.
    if (dx * dx + dy * dy >= 256 * 256)
      continue;
    bool blocks = int32(endpoint->highest_adjacent_floor_height) - p1.z > maximum_step ||
                  int32(endpoint->lowest_adjacent_ceiling_height) - p1.z < height ||
                  (endpoint->flags & _endpoint_is_solid);
    if (blocks) {
      world_point2d at = {p1.x, p1.y}, pushed;
      // Pushes the body straight away from the corner to a distance of 256, so it goes round the
      // corner and does not stick to it.
      point_at_distance_from(endpoint->vertex, 256, at, pushed);
      p1.x = pushed.x;
      p1.y = pushed.y;
      clipped = true;
    } else {
      if (endpoint->highest_adjacent_floor_height > floor) {
        floor = endpoint->highest_adjacent_floor_height;
        supporting_polygon = endpoint->supporting_polygon_index;
      }
      if (endpoint->lowest_adjacent_ceiling_height > ceiling)
        ceiling = endpoint->lowest_adjacent_ceiling_height;
    }
  }
  return clipped;
}

void random_point_near(const world_coord3d& origin, int16 polygon_index, world_distance distance,
                       world_coord3d& result, int16& result_polygon)
{
  world_point2d moved = {origin.x, origin.y};
  // Draws one number from the global random sequence per call, so an added or dropped call shifts
  // the numbers that later users get.
  move_point2d(moved, distance, angle(next_global_random() % NUMBER_OF_ANGLES));
  result = origin;
  result.x = moved.x;
  result.y = moved.y;

  world_distance floor = 0, ceiling = 0;
  int16 supporting = NONE;
  // A maximum step of 0 makes any floor above the origin's height a wall, and the height passed is
  // 85. The heights and polygon it returns are not used; only the clipped position matters.
  clip_movement_against_walls(polygon_index, origin, result, 0, 85, floor, ceiling, supporting);

  world_point2d from = {origin.x, origin.y}, to = {result.x, result.y};
  // Must follow the clipping, since the walk ignores solid lines and needs the position already
  // held back by the walls.
  result_polygon = find_destination_polygon(from, to, polygon_index);
  // The result keeps the origin's z, so a polygon with another floor height is refused. The
  // position is filled in even then: callers must test result_polygon for NONE before using it.
  if (result_polygon != NONE &&
      polygon_data_at(result_polygon)->floor_height != polygon_data_at(polygon_index)->floor_height)
    result_polygon = NONE;
}
