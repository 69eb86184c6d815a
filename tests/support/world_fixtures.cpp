// Small maps for world tests.
#include "world_fixtures.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "flood_map.h"
#include "media.h"
#include "pathfinding.h"
#include "world.h"

namespace {

// Comes out negative when p is inside the edge from a to b, and zero when p is on the line through
// it. For a (0,0), b (10,0) and p (10,10) it is 0 * 10 - 10 * 10 = -100. The products are taken in
// int64 because two differences of 16-bit coordinates can multiply past the range of int32.
int64 edge_test(world_point2d a, world_point2d b, world_point2d p)
{
  return (int64(b.y) - a.y) * (int64(p.x) - a.x) - (int64(b.x) - a.x) * (int64(p.y) - a.y);
}

std::pair<int16, int16> key_of(world_point2d p) { return {p.x, p.y}; }

// Puts the lower endpoint first, so an edge walked from 3 to 7 and the same edge walked from 7 to
// 3 find one line.
std::pair<int16, int16> line_key(int16 a, int16 b) { return {std::min(a, b), std::max(a, b)}; }

// The cosine of angle zero is the full magnitude once the tables are built, so that one entry
// tells whether the work was done before.
void build_trig_tables_once()
{
  if (cosine_table[0] != TRIG_MAGNITUDE)
    build_trig_tables();
}

} // namespace

// Looks the coordinates up before adding, which is what joins neighbouring polygons: equal corners
// get equal endpoint indexes, and line_for_edge then finds the same line from both sides.
int16 world_map_builder::add_endpoint(world_distance x, world_distance y)
{
  world_point2d p = point2d(x, y);
  auto found = endpoint_index_.find(key_of(p));
  if (found != endpoint_index_.end())
    return found->second;
  int16 index = int16(endpoints_.size());
  endpoints_.push_back(p);
  endpoint_index_[key_of(p)] = index;
  return index;
}

// All checks come before the first change, so a polygon that throws leaves the builder as it was
// and a test can go on using it.
int16 world_map_builder::add_polygon(const std::vector<world_point2d>& vertices, const polygon_options& options)
{
  const size_t n = vertices.size();
  if (n < 3 || n > size_t(MAXIMUM_VERTICES_PER_POLYGON))
    throw std::invalid_argument("a fixture polygon has 3 to 8 vertices");
  for (size_t i = 0; i < n; ++i) {
    world_point2d a = vertices[i], b = vertices[(i + 1) % n];
    for (size_t k = 0; k < n; ++k) {
      // The edge's own two vertices are left out because they give zero. Any other vertex giving
      // zero or more is refused, so three vertices in a row on one line, or a repeated vertex,
      // throw as well as a wrong winding.
      if (k != i && k != (i + 1) % n && edge_test(a, b, vertices[k]) >= 0)
        throw std::invalid_argument("a fixture polygon must be convex, inside on the non-positive side of each edge");
    }
  }
  // Check every edge before anything changes.
  for (size_t i = 0; i < n; ++i) {
    auto a = endpoint_index_.find(key_of(vertices[i]));
    auto b = endpoint_index_.find(key_of(vertices[(i + 1) % n]));
    // A corner not yet known means no earlier polygon can have this edge, so there is nothing to
    // clash with.
    if (a == endpoint_index_.end() || b == endpoint_index_.end())
      continue;
    auto line = line_index_.find(line_key(a->second, b->second));
    if (line == line_index_.end())
      continue;
    const line_entry& entry = lines_[size_t(line->second)];
    // A line keeps its endpoints in the direction its first owner walked them. Starting from the
    // same endpoint therefore means the same direction, and a filled counterclockwise owner means
    // two polygons already share the line.
    if (entry.endpoints[0] == a->second || entry.counterclockwise_owner != NONE)
      throw std::invalid_argument("a fixture edge is walked the same way twice, or by three polygons");
  }

  // The index is taken before the polygon is stored, because line_for_edge writes it into the
  // lines as their owner; the push_back below must then put the polygon at that place.
  const int16 polygon_index = int16(polygons_.size());
  polygon_entry polygon;
  polygon.options = options;
  for (const world_point2d& v : vertices)
    polygon.endpoints.push_back(add_endpoint(v.x, v.y));
  for (size_t i = 0; i < n; ++i)
    line_for_edge(polygon.endpoints[i], polygon.endpoints[(i + 1) % n], polygon_index);
  polygons_.push_back(polygon);
  return polygon_index;
}

int16 world_map_builder::add_polygon(const std::vector<world_point2d>& vertices, world_distance floor_height,
                                     world_distance ceiling_height)
{
  polygon_options options;
  options.floor_height = floor_height;
  options.ceiling_height = ceiling_height;
  return add_polygon(vertices, options);
}

int16 world_map_builder::add_rectangle(world_distance x0, world_distance y0, world_distance x1, world_distance y1,
                                       const polygon_options& options)
{
  return add_polygon({point2d(x0, y0), point2d(x1, y0), point2d(x1, y1), point2d(x0, y1)}, options);
}

int16 world_map_builder::add_rectangle(world_distance x0, world_distance y0, world_distance x1, world_distance y1,
                                       world_distance floor_height, world_distance ceiling_height)
{
  polygon_options options;
  options.floor_height = floor_height;
  options.ceiling_height = ceiling_height;
  return add_rectangle(x0, y0, x1, y1, options);
}

// The right edge of room i and the left edge of room i + 1 come out at the same x, which joins
// them. With x0 0 and length 1024 the rooms start at 0, 1024 and 2048. The far end, x0 + count *
// length, must fit a world_distance; a count of zero gives no rooms.
std::vector<int16> world_map_builder::add_corridor(int count, world_distance x0, world_distance y0,
                                                   world_distance length, world_distance width,
                                                   world_distance floor_height, world_distance ceiling_height)
{
  std::vector<int16> rooms;
  for (int i = 0; i < count; ++i) {
    world_distance left = world_distance(x0 + i * length);
    rooms.push_back(add_rectangle(left, y0, world_distance(left + length), world_distance(y0 + width), floor_height,
                                  ceiling_height));
  }
  return rooms;
}

// The first polygon to walk an edge creates the line, fixes its direction and becomes its
// clockwise owner; the second only fills in the other owner. It checks nothing itself and relies
// on add_polygon having refused a third owner.
int16 world_map_builder::line_for_edge(int16 from, int16 to, int16 polygon_index)
{
  auto key = line_key(from, to);
  auto found = line_index_.find(key);
  if (found != line_index_.end()) {
    lines_[size_t(found->second)].counterclockwise_owner = polygon_index;
    return found->second;
  }
  line_entry line;
  line.endpoints[0] = from;
  line.endpoints[1] = to;
  line.clockwise_owner = polygon_index;
  int16 index = int16(lines_.size());
  lines_.push_back(line);
  line_index_[key] = index;
  return index;
}

// Only keeps the request, so it may come before the polygons that make the line; install looks the
// line up. Corners not yet known are added as endpoints here, which takes the next endpoint
// indexes. When a line is named twice, the later request wins.
void world_map_builder::set_solid(world_point2d a, world_point2d b, bool solid)
{
  solid_requests_.push_back({{add_endpoint(a.x, a.y), add_endpoint(b.x, b.y)}, solid});
}

void world_map_builder::set_exclusion_zones(int16 polygon_index, const std::vector<int16>& line_entries,
                                            const std::vector<int16>& endpoint_entries)
{
  // A bad index, a negative one included, throws std::out_of_range, so the polygon must have been
  // added already.
  polygon_entry& polygon = polygons_.at(size_t(polygon_index));
  // The flag, and not the lists, tells install to leave the zones alone, so two empty lists give a
  // polygon without any exclusion zones.
  polygon.zones_given = true;
  polygon.line_entries = line_entries;
  polygon.endpoint_entries = endpoint_entries;
}

int16 world_map_builder::endpoint_at(world_point2d a) const
{
  auto found = endpoint_index_.find(key_of(a));
  return found == endpoint_index_.end() ? NONE : found->second;
}

// Either order of the two points gives the same line. It reads the builder's own tables, whose
// indexes are the ones install uses in the map arrays.
int16 world_map_builder::line_between(world_point2d a, world_point2d b) const
{
  int16 ea = endpoint_at(a), eb = endpoint_at(b);
  if (ea == NONE || eb == NONE)
    return NONE;
  auto found = line_index_.find(line_key(ea, eb));
  return found == line_index_.end() ? NONE : found->second;
}

// The passes depend on each other: polygons copy the side indexes, line heights and flags need the
// polygons' heights and types, endpoints gather from the lines' flags, and the exclusion zones
// need all of these. Moving a pass up would make it read fields that are still zero.
void world_map_builder::install()
{
  build_trig_tables_once();
  // Records are allocated only when missing, so installing one map after another reuses them; the
  // memset below clears what the last map left in dynamic_world.
  if (!static_world || !dynamic_world)
    allocate_world_records();
  memset(dynamic_world, 0, sizeof(dynamic_data));
  reset_world_for_new_level();
  objects.zero_all();

  for (const auto& request : solid_requests_) {
    auto found = line_index_.find(line_key(request.first.first, request.first.second));
    // A request has to match an edge that some polygon walks; two corners of a room that lie
    // diagonally across from each other have no line and throw.
    if (found == line_index_.end())
      throw std::invalid_argument("set_solid names no line of the fixture");
    lines_[size_t(found->second)].solid = request.second;
  }

  const size_t endpoint_count = endpoints_.size(), line_count = lines_.size(), polygon_count = polygons_.size();
  map_endpoints.assign_zeroed(endpoint_count);
  map_lines.assign_zeroed(line_count);
  map_polygons.assign_zeroed(polygon_count);
  dynamic_world->endpoint_count = int16(endpoint_count);
  dynamic_world->line_count = int16(line_count);
  dynamic_world->polygon_count = int16(polygon_count);

  // Sides: one per owner of each line, clockwise first.
  std::vector<side_data> sides;
  for (size_t l = 0; l < line_count; ++l) {
    line_entry& entry = lines_[l];
    line_data& line = map_lines[l];
    line.endpoint_indexes[0] = entry.endpoints[0];
    line.endpoint_indexes[1] = entry.endpoints[1];
    line.clockwise_polygon_owner = entry.clockwise_owner;
    line.counterclockwise_polygon_owner = entry.counterclockwise_owner;
    line.clockwise_polygon_side_index = NONE;
    line.counterclockwise_polygon_side_index = NONE;
    const world_point2d e0 = endpoints_[size_t(entry.endpoints[0])], e1 = endpoints_[size_t(entry.endpoints[1])];
    line.length = point_distance_2d(e0, e1);

    for (int which = 0; which < 2; ++which) {
      int16 owner = which == 0 ? entry.clockwise_owner : entry.counterclockwise_owner;
      if (owner == NONE)
        continue;
      // Turns the line's ends into the owner's own walking direction, so that one formula below
      // points into the owner on either side.
      world_point2d a = which == 0 ? e0 : e1, b = which == 0 ? e1 : e0;
      side_data side;
      memset(&side, 0, sizeof(side));
      side.type = 0;
      side.primary_texture.texture = side.secondary_texture.texture = side.transparent_texture.texture = NONE_SHAPE;
      side.control_panel_type = NONE;
      side.polygon_index = owner;
      side.line_index = int16(l);
      side.exclusion_zone.e2 = a;
      side.exclusion_zone.e3 = b;
      world_point2d z0 = a, z1 = b;
      // Moves both ends 256 units at right angles to the edge, into the owner. From (0,0) to
      // (1024,0) the length is 1024, ox is 0 and oy is 1024 * 256 / 1024 = 256, giving (0,256) and
      // (1024,256). The test keeps a zero length out of the divisions.
      if (line.length) {
        int32 ox = (-(int32(b.y) - a.y) * 256) / line.length;
        int32 oy = ((int32(b.x) - a.x) * 256) / line.length;
        z0.x = world_distance(z0.x + ox);
        z0.y = world_distance(z0.y + oy);
        z1.x = world_distance(z1.x + ox);
        z1.y = world_distance(z1.y + oy);
      }
      side.exclusion_zone.e0 = z0;
      side.exclusion_zone.e1 = z1;
      // The index is the count before the push, and goes into the line's field for this owner,
      // from which the polygon pass copies it.
      int16 side_index = int16(sides.size());
      sides.push_back(side);
      (which == 0 ? line.clockwise_polygon_side_index : line.counterclockwise_polygon_side_index) = side_index;
    }
  }
  map_sides.assign_zeroed(sides.size());
  std::copy(sides.begin(), sides.end(), map_sides.begin());
  dynamic_world->side_count = int16(sides.size());

  for (size_t p = 0; p < polygon_count; ++p) {
    const polygon_entry& entry = polygons_[p];
    polygon_data& polygon = map_polygons[p];
    const int n = int(entry.endpoints.size());
    polygon.type = entry.options.type;
    polygon.flags = entry.options.flags;
    polygon.permutation = entry.options.permutation;
    polygon.vertex_count = uint16(n);
    polygon.floor_height = entry.options.floor_height;
    polygon.ceiling_height = entry.options.ceiling_height;
    polygon.floor_lightsource_index = entry.options.floor_lightsource_index;
    polygon.ceiling_lightsource_index = entry.options.ceiling_lightsource_index;
    polygon.floor_texture = polygon.ceiling_texture = NONE_SHAPE;
    polygon.first_object = NONE;
    polygon.media_index = NONE;
    polygon.media_lightsource_index = NONE;
    polygon.sound_source_indexes = NONE;
    polygon.ambient_sound_image_index = NONE;
    polygon.random_sound_image_index = NONE;
    // All slots are set to NONE first, since zero is a valid index and a polygon with fewer than
    // the maximum vertices leaves the rest unfilled.
    for (int i = 0; i < MAXIMUM_VERTICES_PER_POLYGON; ++i) {
      polygon.endpoint_indexes[i] = polygon.line_indexes[i] = NONE;
      polygon.adjacent_polygon_indexes[i] = polygon.side_indexes[i] = NONE;
    }
    int32 sx = 0, sy = 0, cross = 0;
    const world_point2d first = endpoints_[size_t(entry.endpoints[0])];
    for (int i = 0; i < n; ++i) {
      int16 from = entry.endpoints[size_t(i)], to = entry.endpoints[size_t((i + 1) % n)];
      // add_polygon made a line for every edge, so the lookup finds one; at() would throw if that
      // rule were broken.
      int16 l = line_index_.at(line_key(from, to));
      const line_data& line = map_lines[size_t(l)];
      bool clockwise = line.clockwise_polygon_owner == int16(p);
      polygon.endpoint_indexes[i] = from;
      polygon.line_indexes[i] = l;
      // The neighbour is the line's other owner, which is NONE on an outer edge, while the side is
      // the polygon's own.
      polygon.adjacent_polygon_indexes[i] = clockwise ? line.counterclockwise_polygon_owner : line.clockwise_polygon_owner;
      polygon.side_indexes[i] = clockwise ? line.clockwise_polygon_side_index : line.counterclockwise_polygon_side_index;
      const world_point2d v = endpoints_[size_t(from)];
      sx += v.x;
      sy += v.y;
      // Cuts the polygon into a fan of triangles from its first vertex and sums twice their signed
      // areas. A 1024 square has two triangles of 1048576 each, so cross is 2097152 and the area
      // 1048576. The first and last edges touch the first vertex and form no triangle.
      if (i >= 1 && i + 1 < n) {
        const world_point2d w = endpoints_[size_t(to)];
        cross += (int32(first.x) * v.y - int32(first.y) * v.x) + (int32(v.x) * w.y - int32(v.y) * w.x) +
                 (int32(w.x) * first.y - int32(w.y) * first.x);
      }
    }
    polygon.area = (cross < 0 ? -cross : cross) / 2;
    // The centre is the average of the vertices, not the centre of area; for a 1024 square at the
    // origin each sum is 2048, and 2048 / 4 is 512.
    polygon.center = point2d(world_distance(sx / n), world_distance(sy / n));
  }

  // Lines' heights and flags, now that the polygons have theirs.
  for (size_t l = 0; l < line_count; ++l) {
    line_data& line = map_lines[l];
    const polygon_data* cw = line.clockwise_polygon_owner != NONE ? &map_polygons[size_t(line.clockwise_polygon_owner)] : nullptr;
    const polygon_data* ccw =
        line.counterclockwise_polygon_owner != NONE ? &map_polygons[size_t(line.counterclockwise_polygon_owner)] : nullptr;
    // Stays true for a line with a single owner, so outer walls carry the elevation flag too.
    // Between two rooms only the floors count; a difference in ceilings alone does not set it.
    bool elevation = true;
    if (cw && ccw) {
      line.highest_adjacent_floor = std::max(cw->floor_height, ccw->floor_height);
      line.lowest_adjacent_ceiling = std::min(cw->ceiling_height, ccw->ceiling_height);
      elevation = cw->floor_height != ccw->floor_height;
    } else {
      const polygon_data* only = cw ? cw : ccw;
      line.highest_adjacent_floor = only ? only->floor_height : 0;
      line.lowest_adjacent_ceiling = only ? only->ceiling_height : 0;
    }
    // A line without two owners is solid whatever set_solid asked, so passing false can open a
    // wall between two rooms but not an outer one.
    bool solid = lines_[l].solid || !(cw && ccw);
    bool platform = (cw && cw->type == _polygon_is_platform) || (ccw && ccw->type == _polygon_is_platform);
    line.flags = 0;
    if (solid)
      line.flags |= SOLID_LINE_BIT;
    if (elevation)
      line.flags |= ELEVATION_LINE_BIT;
    // A solid line beside a platform does not get the variable flag, as nothing can cross it at
    // any height.
    if (platform && !solid)
      line.flags |= VARIABLE_ELEVATION_LINE_BIT;
  }

  for (size_t e = 0; e < endpoint_count; ++e) {
    endpoint_data& endpoint = map_endpoints[e];
    endpoint.vertex = endpoints_[e];
    // Starts from the ends of the 16-bit range, so that the owners of the touching lines replace
    // them. An endpoint no polygon uses keeps these values and has no supporting polygon.
    endpoint.highest_adjacent_floor_height = -32768;
    endpoint.lowest_adjacent_ceiling_height = 32767;
    endpoint.supporting_polygon_index = NONE;
    // Solid and elevation need one touching line that has the flag; transparent needs all of them
    // to have it, so an endpoint without lines keeps transparent set.
    bool solid = false, transparent = true, elevation = false;
    for (size_t l = 0; l < line_count; ++l) {
      const line_data& line = map_lines[l];
      if (line.endpoint_indexes[0] != int16(e) && line.endpoint_indexes[1] != int16(e))
        continue;
      solid |= (line.flags & SOLID_LINE_BIT) != 0;
      transparent &= (line.flags & TRANSPARENT_LINE_BIT) != 0;
      elevation |= (line.flags & ELEVATION_LINE_BIT) != 0;
      for (int16 owner : {line.clockwise_polygon_owner, line.counterclockwise_polygon_owner}) {
        if (owner == NONE)
          continue;
        const polygon_data& polygon = map_polygons[size_t(owner)];
        // The strict comparison leaves the first polygon found in place when floors are equal, so
        // the supporting polygon is the one met first in line order, clockwise owner before the
        // other.
        if (polygon.floor_height > endpoint.highest_adjacent_floor_height) {
          endpoint.highest_adjacent_floor_height = polygon.floor_height;
          endpoint.supporting_polygon_index = owner;
        }
        if (polygon.ceiling_height < endpoint.lowest_adjacent_ceiling_height)
          endpoint.lowest_adjacent_ceiling_height = polygon.ceiling_height;
      }
    }
    endpoint.flags = uint16((solid ? _endpoint_is_solid : 0) | (elevation ? _endpoint_is_elevation : 0) |
                            (transparent ? _endpoint_is_transparent : 0));
  }

  // Holds one run for each polygon: line zones, point zones, then neighbours. A lone rectangle has
  // 4 lines, 4 points and itself, so its zones start at 0, its neighbours at 8, and the next
  // polygon's run at 9. The start fields are taken from the size before each insert, so the order
  // of these steps must stay.
  std::vector<int16> indexes;
  for (size_t p = 0; p < polygon_count; ++p) {
    const polygon_entry& entry = polygons_[p];
    polygon_data& polygon = map_polygons[p];
    std::vector<int16> line_entries = entry.line_entries, endpoint_entries = entry.endpoint_entries;
    if (!entry.zones_given) {
      for (int i = 0; i < int(polygon.vertex_count); ++i) {
        int16 l = polygon.line_indexes[i];
        const line_data& line = map_lines[size_t(l)];
        // The test is made from this polygon's side. Between floors 0 and 64 with ceilings 1024
        // and 900, the first room lists the line, since 64 is above its floor, and the second does
        // not, since 64 and 900 are its own heights.
        bool stops = (line.flags & SOLID_LINE_BIT) || polygon.adjacent_polygon_indexes[i] == NONE ||
                     line.highest_adjacent_floor > polygon.floor_height ||
                     line.lowest_adjacent_ceiling < polygon.ceiling_height ||
                     (line.flags & VARIABLE_ELEVATION_LINE_BIT) ||
                     (polygon.adjacent_polygon_indexes[i] != NONE &&
                      map_polygons[size_t(polygon.adjacent_polygon_indexes[i])].type == _polygon_is_platform) ||
                     polygon.type == _polygon_is_platform;
        if (stops)
          line_entries.push_back(line.clockwise_polygon_owner == int16(p) ? l : int16(~l));
        endpoint_entries.push_back(polygon.endpoint_indexes[i]);
      }
    }
    polygon.first_exclusion_zone_index = int16(indexes.size());
    polygon.line_exclusion_zone_count = int16(line_entries.size());
    polygon.point_exclusion_zone_count = int16(endpoint_entries.size());
    indexes.insert(indexes.end(), line_entries.begin(), line_entries.end());
    indexes.insert(indexes.end(), endpoint_entries.begin(), endpoint_entries.end());

    polygon.first_neighbor_index = int16(indexes.size());
    // The polygon comes first among its own neighbours, so the neighbour count is at least 1 even
    // for a room with nothing beside it.
    indexes.push_back(int16(p));
    for (int i = 0; i < int(polygon.vertex_count); ++i) {
      if (polygon.adjacent_polygon_indexes[i] != NONE)
        indexes.push_back(polygon.adjacent_polygon_indexes[i]);
    }
    polygon.neighbor_count = int16(int16(indexes.size()) - polygon.first_neighbor_index);
  }
  map_indexes.assign_zeroed(indexes.size());
  std::copy(indexes.begin(), indexes.end(), map_indexes.begin());
  dynamic_world->map_index_count = int16(indexes.size());

  // Made last, when dynamic_world and the map arrays describe the new map.
  allocate_flood_buffers();
  allocate_path_records();
}

static_platform_data platform_description(int16 type, uint32 flags, int16 speed, int16 delay, world_distance maximum,
                                          world_distance minimum, int16 tag)
{
  static_platform_data d = static_platform_data();
  d.type = type;
  d.static_flags = flags;
  d.speed = speed;
  d.delay = delay;
  d.maximum_height = maximum;
  d.minimum_height = minimum;
  d.tag = tag;
  return d;
}

// Replaces the builder, so what the caller had added to it is dropped. The tables and records are
// made here without first looking whether they exist, unlike in install.
void install_three_rooms_with_a_wall(world_map_builder& builder)
{
  build_trig_tables();
  allocate_world_records();
  builder = world_map_builder();
  builder.add_rectangle(0, 0, 1024, 1024, 0, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, 64, 900);
  builder.add_rectangle(2048, 0, 3072, 1024, 0, 1024);
  // Rooms 1 and 2 share this edge and would be joined openly; the request makes it a wall, though
  // each still has the other as its adjacent polygon.
  builder.set_solid(point2d(2048, 0), point2d(2048, 1024));
  builder.install();
}

// Call it after install, which sets every polygon's liquid to NONE and would undo this. When
// new_media finds no place the answer is NONE and no polygon is changed.
int16 add_still_liquid(world_distance height, const std::vector<int16>& polygons, uint16 flags)
{
  media_data water = media_data();
  water.light_index = NONE;
  // Low and high are equal, so the liquid has no range of heights to move through.
  water.low = water.high = height;
  const int16 index = new_media(water);
  if (index == NONE)
    return NONE;
  // Adds the flags to those already on the record instead of replacing them.
  media_data_at(size_t(index))->flags = uint16(media_data_at(size_t(index))->flags | flags);
  for (int16 p : polygons)
    polygon_data_at(p)->media_index = index;
  return index;
}
