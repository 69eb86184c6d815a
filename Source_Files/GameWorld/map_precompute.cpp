// Derived map data: what a map editor's processing stores with a level,
// computed here for levels that come without it.
#include "map_precompute.h"

#include <algorithm>
#include <vector>

#include "csalerts.h"
#include "flood_map.h"
#include "map_geometry.h"

namespace {

// The loader has checked every index the level stores, so the hot loops
// read the arrays straight.
inline const world_point2d& vertex_of(int16 endpoint_index) { return map_endpoints[size_t(endpoint_index)].vertex; }

// a x b in 32 bits, wrapping as the stored area always has.
inline uint32 cross(const world_point2d& a, const world_point2d& b)
{
  return uint32(int32(a.x) * int32(b.y)) - uint32(int32(a.y) * int32(b.x));
}

struct box {
  int32 x0, y0, x1, y1;
};

// The box around the polygon's vertices and its lines' ends (the same points
// in a sound polygon; both are taken all the same); false when it has none.
// A point farther from it than some distance along an axis is farther than
// that along the axis from every vertex and line.
bool polygon_box(const polygon_data* polygon, box& bounds)
{
  const int count = polygon_vertex_count(polygon);
  if (count == 0)
    return false;
  bounds = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto take = [&bounds](const world_point2d& p) {
    bounds.x0 = std::min(bounds.x0, int32(p.x));
    bounds.y0 = std::min(bounds.y0, int32(p.y));
    bounds.x1 = std::max(bounds.x1, int32(p.x));
    bounds.y1 = std::max(bounds.y1, int32(p.y));
  };
  for (int i = 0; i < count; ++i) {
    take(vertex_of(polygon->endpoint_indexes[i]));
    const line_data* line = line_data_at(polygon->line_indexes[i]);
    take(vertex_of(line->endpoint_indexes[0]));
    take(vertex_of(line->endpoint_indexes[1]));
  }
  return true;
}

// ---- The exclusion-zone flood ----

struct exclusion_flood_data {
  int16 source_polygon_index;
  world_point2d center;
  world_distance radius;
  uint32 radius_squared;
  // The box around the source's vertices and its lines' ends, grown by the
  // radius: nothing outside it is near the source.
  int32 near_x0, near_y0, near_x1, near_y1;
};

// Filled by each flood; every list is emptied before the next.
std::vector<int16> line_list, endpoint_list, polygon_list;

// What one flood has learnt of each line, endpoint and polygon, so that the
// many offers of a polygon look at each of its lines and vertices once:
// whether it is in its list, or was looked at and found far from the
// source.  Valid while the mark's upper bits are the flood's stamp.
//
// A polygon is expanded once in a flood, and every offer of its neighbours
// comes with nothing else in between, so after its first offer the answer is
// known: it is relevant (and listed) when one of its lines or vertices is
// listed, which the first offer may only have made so for a vertex; a
// polygon's mark says which answer the later offers get.
enum : uint32 {
  UNSEEN = 0,
  LISTED = 1,
  FAR_FROM_SOURCE = 2,
  // Polygons: offered once, the answer not relevant; or not relevant, but
  // the offer listed a vertex, so that the next offer lists the polygon.
  NOT_RELEVANT = 2,
  RELEVANT_NEXT = 3,
  STATE_BITS = 2
};
std::vector<uint32> line_marks, endpoint_marks, polygon_marks;
uint32 flood_stamp = 0;

inline uint32 state_of(const std::vector<uint32>& marks, int16 index)
{
  const uint32 mark = marks[size_t(index)];
  return (mark >> STATE_BITS) == flood_stamp ? (mark & ((1u << STATE_BITS) - 1)) : uint32(UNSEEN);
}

inline void mark(std::vector<uint32>& marks, int16 index, uint32 state)
{
  marks[size_t(index)] = (flood_stamp << STATE_BITS) | state;
}

// A fresh stamp for the next flood, the marks sized for the map.
void start_marks()
{
  const size_t lines = size_t(std::max<int16>(dynamic_world->line_count, 0));
  const size_t endpoints = size_t(std::max<int16>(dynamic_world->endpoint_count, 0));
  const size_t polygons = size_t(std::max<int16>(dynamic_world->polygon_count, 0));
  if (line_marks.size() < lines)
    line_marks.resize(lines, 0);
  if (endpoint_marks.size() < endpoints)
    endpoint_marks.resize(endpoints, 0);
  if (polygon_marks.size() < polygons)
    polygon_marks.resize(polygons, 0);
  flood_stamp += 1;
  if (flood_stamp >= (1u << (32 - STATE_BITS))) {
    std::fill(line_marks.begin(), line_marks.end(), 0);
    std::fill(endpoint_marks.begin(), endpoint_marks.end(), 0);
    std::fill(polygon_marks.begin(), polygon_marks.end(), 0);
    flood_stamp = 1;
  }
}

// Whether p lies farther than the radius (0 to 32767) from the box around
// a and b along either axis.  Then point_to_segment_distance_squared(p, a,
// b) is at least the radius squared, its rounding included: its result is
// within a part in 16384 (and one) of the square of the distance, which is
// at least (radius + 1) squared.  So the far points need no distance.
inline bool beyond_segment_box(const world_point2d& p, const world_point2d& a, const world_point2d& b,
                               int32 radius)
{
  const int32 x = p.x, y = p.y;
  return int32(std::min(a.x, b.x)) - x > radius || x - int32(std::max(a.x, b.x)) > radius ||
         int32(std::min(a.y, b.y)) - y > radius || y - int32(std::max(a.y, b.y)) > radius;
}

inline bool point_near_segment(const world_point2d& p, const world_point2d& a, const world_point2d& b,
                               const exclusion_flood_data& data)
{
  return !beyond_segment_box(p, a, b, data.radius) && point_to_segment_distance_squared(p, a, b) < data.radius_squared;
}

// Whether some vertex of the source lies closer than the radius to the
// segment a-b.
bool source_vertex_near_segment(const polygon_data* source, const world_point2d& a, const world_point2d& b,
                                const exclusion_flood_data& data)
{
  const int count = polygon_vertex_count(source);
  for (int i = 0; i < count; ++i) {
    if (point_near_segment(vertex_of(source->endpoint_indexes[i]), a, b, data))
      return true;
  }
  return false;
}

// Whether the point lies closer than the radius to some line of the source.
bool point_near_source_lines(const polygon_data* source, const world_point2d& p, const exclusion_flood_data& data)
{
  const int count = polygon_vertex_count(source);
  for (int i = 0; i < count; ++i) {
    const line_data& line = map_lines[size_t(source->line_indexes[i])];
    if (point_near_segment(p, vertex_of(line.endpoint_indexes[0]), vertex_of(line.endpoint_indexes[1]), data))
      return true;
  }
  return false;
}

inline bool point_in_near_box(const world_point2d& p, const exclusion_flood_data& data)
{
  return p.x >= data.near_x0 && p.x <= data.near_x1 && p.y >= data.near_y0 && p.y <= data.near_y1;
}

// Whether the box around a and b meets the near box: when it does not, every
// vertex of the source lies beyond the radius from it along an axis.
inline bool segment_box_meets(const world_point2d& a, const world_point2d& b, const exclusion_flood_data& data)
{
  return std::max(a.x, b.x) >= data.near_x0 && std::min(a.x, b.x) <= data.near_x1 &&
         std::max(a.y, b.y) >= data.near_y0 && std::min(a.y, b.y) <= data.near_y1;
}

inline bool owner_is_platform(int16 owner)
{
  return owner != NONE && map_polygons[size_t(owner)].type == _polygon_is_platform;
}

// line_borders_platform, on the loader's checked indexes.
inline bool borders_platform(const line_data& line)
{
  return line.clockwise_polygon_owner != NONE &&
         (owner_is_platform(line.counterclockwise_polygon_owner) || owner_is_platform(line.clockwise_polygon_owner));
}

// The cost of entering a neighbour of the expanded polygon: it depends only
// on whether the expanded polygon itself has lines or vertices near the
// source, which are gathered on the way.
int32 exclusion_zone_cost(int16 expanded_polygon_index, int16 /*line_index*/, int16 /*destination*/, void* caller_data)
{
  const exclusion_flood_data* data = static_cast<const exclusion_flood_data*>(caller_data);
  const polygon_data* source = &map_polygons[size_t(data->source_polygon_index)];
  const polygon_data* expanded = &map_polygons[size_t(expanded_polygon_index)];

  if (expanded->floor_height > source->ceiling_height || expanded->ceiling_height < source->floor_height ||
      expanded->vertex_count == 0)
    return -1;

  const uint32 polygon_state = state_of(polygon_marks, expanded_polygon_index);
  if (polygon_state == LISTED)
    return 1;
  if (polygon_state == NOT_RELEVANT)
    return -1;
  if (polygon_state == RELEVANT_NEXT) {
    polygon_list.push_back(expanded_polygon_index);
    mark(polygon_marks, expanded_polygon_index, LISTED);
    return 1;
  }

  bool relevant = false, vertex_listed = false;
  const int count = polygon_vertex_count(expanded);
  for (int i = 0; i < count; ++i) {
    const int16 line_index = expanded->line_indexes[i];
    const uint32 line_state = state_of(line_marks, line_index);
    if (line_state == LISTED) {
      relevant = true;
    } else if (line_state == UNSEEN) {
      const line_data* line = &map_lines[size_t(line_index)];
      const bool blocks = (line->flags & SOLID_LINE_BIT) || borders_platform(*line) ||
                          line->lowest_adjacent_ceiling < source->ceiling_height ||
                          line->highest_adjacent_floor > source->floor_height;
      const world_point2d& a = vertex_of(line->endpoint_indexes[0]);
      const world_point2d& b = vertex_of(line->endpoint_indexes[1]);
      if (blocks && segment_box_meets(a, b, *data) && source_vertex_near_segment(source, a, b, *data)) {
        const world_point2d& m = data->center;
        const int64 side = (int64(m.y) - b.y) * (int64(b.x) - a.x) - (int64(m.x) - b.x) * (int64(b.y) - a.y);
        line_list.push_back(side > 0 ? line_index : int16(~line_index));
        mark(line_marks, line_index, LISTED);
        relevant = true;
      } else {
        mark(line_marks, line_index, FAR_FROM_SOURCE);
      }
    }

    const int16 endpoint_index = expanded->endpoint_indexes[i];
    const uint32 endpoint_state = state_of(endpoint_marks, endpoint_index);
    if (endpoint_state == LISTED) {
      relevant = true;
    } else if (endpoint_state == UNSEEN) {
      const world_point2d& p = vertex_of(endpoint_index);
      if (point_in_near_box(p, *data) && point_near_source_lines(source, p, *data)) {
        // Listing a vertex alone does not make the polygon relevant.
        endpoint_list.push_back(endpoint_index);
        mark(endpoint_marks, endpoint_index, LISTED);
        vertex_listed = true;
      } else {
        mark(endpoint_marks, endpoint_index, FAR_FROM_SOURCE);
      }
    }
  }

  if (!relevant) {
    mark(polygon_marks, expanded_polygon_index, vertex_listed ? RELEVANT_NEXT : NOT_RELEVANT);
    return -1;
  }
  polygon_list.push_back(expanded_polygon_index);
  mark(polygon_marks, expanded_polygon_index, LISTED);
  return 1;
}

bool has_neighbour(const polygon_data* polygon)
{
  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i) {
    if (polygon->adjacent_polygon_indexes[i] != NONE)
      return true;
  }
  return false;
}

void flood_exclusion_zones(int16 polygon_index, world_distance radius)
{
  line_list.clear();
  endpoint_list.clear();
  polygon_list.clear();
  start_marks();
  line_list.reserve(64);
  endpoint_list.reserve(64);
  polygon_list.reserve(64);

  exclusion_flood_data data;
  data.source_polygon_index = polygon_index;
  polygon_centroid(polygon_index, data.center);
  data.radius = radius;
  data.radius_squared = uint32(int32(radius) * int32(radius));
  box source_box;
  if (!polygon_box(polygon_data_at(polygon_index), source_box))
    source_box = {0, 0, 0, 0}; // no vertices: the tests find nothing near it anyway
  data.near_x0 = source_box.x0 - radius;
  data.near_y0 = source_box.y0 - radius;
  data.near_x1 = source_box.x1 + radius;
  data.near_y1 = source_box.y1 + radius;

  // The flood looks at a polygon's own walls only while offering one of its
  // neighbours, so a room that has none would get no walls at all and
  // bodies would walk through them: look at its walls here instead.  With a
  // neighbour the flood's first offer gathers exactly the same.
  if (!has_neighbour(polygon_data_at(polygon_index)))
    exclusion_zone_cost(polygon_index, NONE, NONE, &data);

  int16 step = flood_step(polygon_index, NO_FLOOD_COST_LIMIT, exclusion_zone_cost, _breadth_first, &data);
  while (step != NONE)
    step = flood_step(NONE, NO_FLOOD_COST_LIMIT, exclusion_zone_cost, _breadth_first, &data);
}

// Appends a gathered list; false when the map indexes ran out of room.
bool add_list(const std::vector<int16>& list, int16& counter)
{
  for (int16 value : list) {
    if (!add_map_index(value, counter))
      return false;
  }
  return true;
}

bool sound_source_near_polygon(const map_object& source, const polygon_data* polygon)
{
  const world_point2d at = {source.location.x, source.location.y};
  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i) {
    if (approx_distance_2d(at, vertex_of(polygon->endpoint_indexes[i])) <= MAXIMUM_SOUND_SOURCE_DISTANCE)
      return true;
    const line_data* line = line_data_at(polygon->line_indexes[i]);
    if (point_to_segment_distance_squared(at, vertex_of(line->endpoint_indexes[0]),
                                          vertex_of(line->endpoint_indexes[1])) <=
        uint32(MAXIMUM_SOUND_SOURCE_DISTANCE))
      return true;
  }
  return false;
}

// A sound source among the map objects, where it is.
struct placed_sound_source {
  world_distance x, y;
  int16 object_index;
};

// The sound sources of the map objects a 16-bit index reaches, by x, those
// at one x in object order.
std::vector<placed_sound_source> sound_sources_by_x()
{
  std::vector<placed_sound_source> sources;
  for (size_t object_index = 0; object_index < map_objects.size() && object_index <= size_t(INT16_MAX);
       ++object_index) {
    const map_object& object = map_objects[object_index];
    if (object.type == _saved_sound_source)
      sources.push_back({object.location.x, object.location.y, int16(object_index)});
  }
  std::stable_sort(sources.begin(), sources.end(),
                   [](const placed_sound_source& a, const placed_sound_source& b) { return a.x < b.x; });
  return sources;
}

} // namespace

void precompute_polygon(int16 polygon_index)
{
  polygon_data* polygon = polygon_data_at(polygon_index);
  if (polygon->flags & POLYGON_IS_DETACHED)
    return;

  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i) {
    const line_data* line = line_data_at(polygon->line_indexes[i]);
    const bool clockwise = line->clockwise_polygon_owner == polygon_index;
    polygon->endpoint_indexes[i] = line->endpoint_indexes[clockwise ? 0 : 1];
    polygon->adjacent_polygon_indexes[i] = clockwise ? line->counterclockwise_polygon_owner
                                                     : line->clockwise_polygon_owner;
    polygon->side_indexes[i] = clockwise ? line->clockwise_polygon_side_index
                                         : line->counterclockwise_polygon_side_index;
  }

  uint32 sum = 0;
  if (count > 2) {
    const world_point2d& first = vertex_of(polygon->endpoint_indexes[0]);
    for (int j = 1; j < count - 1; ++j) {
      const world_point2d& v = vertex_of(polygon->endpoint_indexes[j]);
      const world_point2d& next = vertex_of(polygon->endpoint_indexes[j + 1]);
      sum += cross(first, v) + cross(v, next) + cross(next, first);
    }
  }
  int32 signed_sum = int32(sum);
  uint32 magnitude = signed_sum < 0 ? uint32(0) - sum : sum;
  polygon->area = int32(magnitude / 2);

  polygon_centroid(polygon_index, polygon->center);
}

void precompute_line(int16 line_index)
{
  line_data* line = line_data_at(line_index);
  const world_point2d& a = vertex_of(line->endpoint_indexes[0]);
  const world_point2d& b = vertex_of(line->endpoint_indexes[1]);
  line->length = point_distance_2d(a, b);

  const polygon_data* clockwise =
      line->clockwise_polygon_owner != NONE ? polygon_data_at(line->clockwise_polygon_owner) : nullptr;
  const polygon_data* counterclockwise =
      line->counterclockwise_polygon_owner != NONE ? polygon_data_at(line->counterclockwise_polygon_owner) : nullptr;

  bool elevation = true;
  if (clockwise && counterclockwise) {
    line->highest_adjacent_floor = std::max(clockwise->floor_height, counterclockwise->floor_height);
    line->lowest_adjacent_ceiling = std::min(clockwise->ceiling_height, counterclockwise->ceiling_height);
    elevation = clockwise->floor_height != counterclockwise->floor_height;
  } else if (clockwise || counterclockwise) {
    const polygon_data* owner = clockwise ? clockwise : counterclockwise;
    line->highest_adjacent_floor = owner->floor_height;
    line->lowest_adjacent_ceiling = owner->ceiling_height;
  } else {
    line->highest_adjacent_floor = 0;
    line->lowest_adjacent_ceiling = 0;
  }
  const bool next_to_platform = (clockwise && clockwise->type == _polygon_is_platform) ||
                                (counterclockwise && counterclockwise->type == _polygon_is_platform);

  bool landscaped = false, transparent_side = false;
  const int16 sides[2] = {line->clockwise_polygon_side_index, line->counterclockwise_polygon_side_index};
  for (int16 side_index : sides) {
    if (side_index == NONE)
      continue;
    precompute_side(side_index, line_index);
    const side_data* side = side_data_at(side_index);
    if (side->primary_transfer_mode == _xfer_landscape)
      landscaped = true;
    if (side->transparent_texture.texture != NONE_SHAPE)
      transparent_side = true;
  }

  uint16 flags = uint16(line->flags & ~(LANDSCAPE_LINE_BIT | ELEVATION_LINE_BIT | VARIABLE_ELEVATION_LINE_BIT |
                                        LINE_HAS_TRANSPARENT_SIDE_BIT));
  if (elevation)
    flags |= ELEVATION_LINE_BIT;
  if (next_to_platform && !(flags & SOLID_LINE_BIT))
    flags |= VARIABLE_ELEVATION_LINE_BIT;
  if (landscaped)
    flags |= LANDSCAPE_LINE_BIT;
  if (transparent_side)
    flags |= LINE_HAS_TRANSPARENT_SIDE_BIT;
  line->flags = flags;
}

void precompute_side(int16 side_index, int16 line_index)
{
  const line_data* line = line_data_at(line_index);
  side_data* side = side_data_at(side_index);
  world_point2d a, b;
  int16 owner;
  if (side_index == line->clockwise_polygon_side_index) {
    a = vertex_of(line->endpoint_indexes[0]);
    b = vertex_of(line->endpoint_indexes[1]);
    owner = line->clockwise_polygon_owner;
  } else {
    vassert(side_index==line->counterclockwise_polygon_side_index);
    a = vertex_of(line->endpoint_indexes[1]);
    b = vertex_of(line->endpoint_indexes[0]);
    owner = line->counterclockwise_polygon_owner;
  }

  side->polygon_index = owner;

  side_exclusion_zone& zone = side->exclusion_zone;
  zone.e2 = a;
  zone.e3 = b;
  zone.e0 = a;
  zone.e1 = b;
  if (line->length != 0) {
    const int32 dx = -(int32(b.y) - a.y) * EXCLUSION_ZONE_RADIUS / line->length;
    const int32 dy = (int32(b.x) - a.x) * EXCLUSION_ZONE_RADIUS / line->length;
    zone.e0.x = world_distance(zone.e0.x + dx);
    zone.e0.y = world_distance(zone.e0.y + dy);
    zone.e1.x = world_distance(zone.e1.x + dx);
    zone.e1.y = world_distance(zone.e1.y + dy);
  }

  side->line_index = line_index;
}

namespace {

// The endpoint's flags and heights from the lines at it, given in index
// order.
void precompute_endpoint_from(int16 endpoint_index, const int16* line_indexes, size_t line_count)
{
  endpoint_data* endpoint = endpoint_data_at(endpoint_index);
  bool solid = false, transparent = true, elevation = false;
  world_distance highest_floor = -32768, lowest_ceiling = 32767;
  int16 supporting_polygon = NONE;

  for (size_t n = 0; n < line_count; ++n) {
    const line_data* line = &map_lines[size_t(line_indexes[n])];
    if (line->flags & SOLID_LINE_BIT)
      solid = true;
    if (!(line->flags & TRANSPARENT_LINE_BIT))
      transparent = false;
    if (line->flags & ELEVATION_LINE_BIT)
      elevation = true;
    const int16 owners[2] = {line->clockwise_polygon_owner, line->counterclockwise_polygon_owner};
    for (int16 owner : owners) {
      if (owner == NONE)
        continue;
      const polygon_data* polygon = polygon_data_at(owner);
      if (polygon->floor_height > highest_floor) {
        highest_floor = polygon->floor_height;
        supporting_polygon = owner;
      }
      if (polygon->ceiling_height < lowest_ceiling)
        lowest_ceiling = polygon->ceiling_height;
    }
  }

  uint16 flags = uint16(endpoint->flags & ~(_endpoint_is_solid | _endpoint_is_elevation | _endpoint_is_transparent));
  if (solid)
    flags |= _endpoint_is_solid;
  if (elevation)
    flags |= _endpoint_is_elevation;
  if (transparent)
    flags |= _endpoint_is_transparent;
  endpoint->flags = flags;
  endpoint->highest_adjacent_floor_height = highest_floor;
  endpoint->lowest_adjacent_ceiling_height = lowest_ceiling;
  endpoint->supporting_polygon_index = supporting_polygon;
}

inline bool line_ends_at(const line_data& line, int16 endpoint_index)
{
  return line.endpoint_indexes[0] == endpoint_index || line.endpoint_indexes[1] == endpoint_index;
}

// Items listed by endpoint: each (item, endpoint) pair that each() hands its
// visitor, in the order handed, a pair's endpoint below endpoint_count.
template <typename Each>
void gather_by_endpoint(int16 endpoint_count, Each each, std::vector<int32>& starts, std::vector<int16>& items)
{
  starts.assign(size_t(endpoint_count) + 1, 0);
  each([&](int16, int16 e) { starts[size_t(e) + 1] += 1; });
  for (size_t e = 1; e < starts.size(); ++e)
    starts[e] += starts[e - 1];
  items.resize(size_t(starts.back()));
  std::vector<int32> filled(starts.begin(), starts.end() - 1);
  each([&](int16 item, int16 e) { items[size_t(filled[size_t(e)]++)] = item; });
}

// Each line at each of its ends (once at a line whose ends are one), in line
// order.
void gather_lines_by_endpoint(int16 endpoint_count, std::vector<int32>& starts, std::vector<int16>& lines)
{
  const int16 line_count = std::max<int16>(dynamic_world->line_count, 0);
  auto each_end = [&](auto visit) {
    for (int16 l = 0; l < line_count; ++l) {
      const line_data& line = map_lines[size_t(l)];
      for (int end = 0; end < 2; ++end) {
        const int16 e = line.endpoint_indexes[end];
        if (e < 0 || e >= endpoint_count || (end == 1 && e == line.endpoint_indexes[0]))
          continue;
        visit(l, e);
      }
    }
  };
  gather_by_endpoint(endpoint_count, each_end, starts, lines);
}

// Every endpoint from the lines at it, each endpoint's in index order.
void precompute_endpoints()
{
  const int16 endpoint_count = std::max<int16>(dynamic_world->endpoint_count, 0);
  std::vector<int32> first;
  std::vector<int16> lines;
  gather_lines_by_endpoint(endpoint_count, first, lines);
  for (int16 e = 0; e < endpoint_count; ++e)
    precompute_endpoint_from(e, lines.data() + first[size_t(e)], size_t(first[size_t(e) + 1] - first[size_t(e)]));
}

inline bool repeats_earlier_vertex(const polygon_data& polygon, int i)
{
  for (int j = 0; j < i; ++j) {
    if (polygon.endpoint_indexes[j] == polygon.endpoint_indexes[i])
      return true;
  }
  return false;
}

// Appends the items to the map indexes, as find_lines_at_endpoint does.
bool add_map_indexes(const int16* items, int32 item_count, int16& first_index, int16& count)
{
  first_index = dynamic_world->map_index_count;
  count = 0;
  for (int32 i = 0; i < item_count; ++i) {
    if (!add_map_index(items[i], count))
      return false;
  }
  return true;
}

// Whether the adjacency was gathered from a map of the present counts and
// lists the endpoint.
bool adjacency_lists(const endpoint_adjacency* adjacency, int16 endpoint_index)
{
  return adjacency && adjacency->endpoint_count == dynamic_world->endpoint_count &&
         adjacency->line_count == dynamic_world->line_count &&
         adjacency->polygon_count == dynamic_world->polygon_count && endpoint_index >= 0 &&
         endpoint_index < adjacency->endpoint_count;
}

} // namespace

void precompute_endpoint(int16 endpoint_index)
{
  std::vector<int16> lines;
  for (int16 line_index = 0; line_index < dynamic_world->line_count; ++line_index) {
    if (line_ends_at(*line_data_at(line_index), endpoint_index))
      lines.push_back(line_index);
  }
  precompute_endpoint_from(endpoint_index, lines.data(), lines.size());
}

bool precompute_map_indexes()
{
  bool fits = true;
  for (int16 polygon_index = 0; polygon_index < dynamic_world->polygon_count; ++polygon_index) {
    polygon_data* polygon = polygon_data_at(polygon_index);
    if (polygon->flags & POLYGON_IS_DETACHED) {
      // Nothing is gathered for it; whatever the level stored is not a list.
      polygon->line_exclusion_zone_count = 0;
      polygon->point_exclusion_zone_count = 0;
      polygon->neighbor_count = 0;
      continue;
    }

    polygon->first_exclusion_zone_index = dynamic_world->map_index_count;
    polygon->line_exclusion_zone_count = 0;
    polygon->point_exclusion_zone_count = 0;
    flood_exclusion_zones(polygon_index, EXCLUSION_ZONE_RADIUS);
    fits = fits && add_list(line_list, polygon->line_exclusion_zone_count) &&
           add_list(endpoint_list, polygon->point_exclusion_zone_count);

    polygon->first_neighbor_index = dynamic_world->map_index_count;
    polygon->neighbor_count = 0;
    flood_exclusion_zones(polygon_index, NEIGHBOR_RADIUS);
    fits = fits && add_list(polygon_list, polygon->neighbor_count);
  }

  // Each polygon's sources in map object order, looked for among those
  // within the sound distance of its box along both axes, by their x: one
  // farther along an axis is farther from every vertex and line
  // (approx_distance_2d is never below the larger axis distance, and the
  // segment distance is compared squared).
  std::vector<placed_sound_source> sources = sound_sources_by_x();
  std::vector<int16> near;
  for (int16 polygon_index = 0; polygon_index < dynamic_world->polygon_count; ++polygon_index) {
    polygon_data* polygon = polygon_data_at(polygon_index);
    polygon->sound_source_indexes = dynamic_world->map_index_count;
    near.clear();
    box bounds;
    if (polygon_box(polygon, bounds)) {
      const int32 reach = MAXIMUM_SOUND_SOURCE_DISTANCE;
      auto source = std::lower_bound(sources.begin(), sources.end(), bounds.x0 - reach,
                                     [](const placed_sound_source& s, int32 x) { return int32(s.x) < x; });
      for (; source != sources.end() && int32(source->x) <= bounds.x1 + reach; ++source) {
        if (int32(source->y) >= bounds.y0 - reach && int32(source->y) <= bounds.y1 + reach &&
            sound_source_near_polygon(map_objects[size_t(source->object_index)], polygon))
          near.push_back(source->object_index);
      }
      std::sort(near.begin(), near.end());
    }
    int16 counted = 0;
    for (int16 object_index : near)
      fits = fits && add_map_index(object_index, counted);
    fits = fits && add_map_index(NONE, counted);
  }
  return fits;
}

void fix_old_side_lights(int16 side_index)
{
  side_data* side = side_data_at(side_index);
  if (side->polygon_index == NONE || side->line_index == NONE)
    return; // a side that no line uses faces no polygon
  const polygon_data* polygon = polygon_data_at(side->polygon_index);
  const line_data* line = line_data_at(side->line_index);
  switch (side->type) {
  case _full_side:
  case _high_side:
    side->primary_lightsource_index = polygon->ceiling_lightsource_index;
    side->transparent_lightsource_index = polygon->ceiling_lightsource_index;
    break;
  case _low_side:
    side->primary_lightsource_index = polygon->floor_lightsource_index;
    side->transparent_lightsource_index = polygon->ceiling_lightsource_index;
    break;
  case _split_side:
    side->secondary_lightsource_index =
        (int32(line->lowest_adjacent_ceiling) - line->highest_adjacent_floor > WORLD_ONE)
            ? polygon->floor_lightsource_index
            : polygon->ceiling_lightsource_index;
    side->primary_lightsource_index = polygon->ceiling_lightsource_index;
    side->transparent_lightsource_index = polygon->ceiling_lightsource_index;
    break;
  default:
    // Composite sides and unknown types have no rule: their lights stay.
    break;
  }
}

bool add_map_index(int16 value, int16& counter)
{
  if (dynamic_world->map_index_count < 0 || dynamic_world->map_index_count >= INT16_MAX)
    return false;
  map_indexes.resize_records(size_t(dynamic_world->map_index_count));
  map_indexes.push_back(value);
  dynamic_world->map_index_count = int16(dynamic_world->map_index_count + 1);
  counter = int16(counter + 1);
  return true;
}

void gather_endpoint_adjacency(endpoint_adjacency& adjacency)
{
  const int16 endpoint_count = std::max<int16>(dynamic_world->endpoint_count, 0);
  const int16 polygon_count = std::max<int16>(dynamic_world->polygon_count, 0);
  adjacency.endpoint_count = dynamic_world->endpoint_count;
  adjacency.line_count = dynamic_world->line_count;
  adjacency.polygon_count = dynamic_world->polygon_count;
  gather_lines_by_endpoint(endpoint_count, adjacency.line_starts, adjacency.lines);
  // Each polygon at each of its vertices, once at a vertex it repeats.
  auto each_vertex = [&](auto visit) {
    for (int16 p = 0; p < polygon_count; ++p) {
      const polygon_data* polygon = &map_polygons[size_t(p)];
      const int vertices = polygon_vertex_count(polygon);
      for (int i = 0; i < vertices; ++i) {
        const int16 e = polygon->endpoint_indexes[i];
        if (e < 0 || e >= endpoint_count || repeats_earlier_vertex(*polygon, i))
          continue;
        visit(p, e);
      }
    }
  };
  gather_by_endpoint(endpoint_count, each_vertex, adjacency.polygon_starts, adjacency.polygons);
}

bool find_lines_at_endpoint(int16 endpoint_index, int16& first_index, int16& count,
                            const endpoint_adjacency* adjacency)
{
  if (adjacency_lists(adjacency, endpoint_index)) {
    const int32 start = adjacency->line_starts[size_t(endpoint_index)];
    return add_map_indexes(adjacency->lines.data() + start, adjacency->line_starts[size_t(endpoint_index) + 1] - start,
                           first_index, count);
  }
  first_index = dynamic_world->map_index_count;
  count = 0;
  for (int16 line_index = 0; line_index < dynamic_world->line_count; ++line_index) {
    if (line_ends_at(*line_data_at(line_index), endpoint_index)) {
      if (!add_map_index(line_index, count))
        return false;
    }
  }
  return true;
}

bool find_polygons_at_endpoint(int16 endpoint_index, int16& first_index, int16& count,
                               const endpoint_adjacency* adjacency)
{
  if (adjacency_lists(adjacency, endpoint_index)) {
    const int32 start = adjacency->polygon_starts[size_t(endpoint_index)];
    return add_map_indexes(adjacency->polygons.data() + start,
                           adjacency->polygon_starts[size_t(endpoint_index) + 1] - start, first_index, count);
  }
  first_index = dynamic_world->map_index_count;
  count = 0;
  for (int16 polygon_index = 0; polygon_index < dynamic_world->polygon_count; ++polygon_index) {
    const polygon_data* polygon = polygon_data_at(polygon_index);
    const int vertices = polygon_vertex_count(polygon);
    for (int i = 0; i < vertices; ++i) {
      if (polygon->endpoint_indexes[i] == endpoint_index) {
        if (!add_map_index(polygon_index, count))
          return false;
        break;
      }
    }
  }
  return true;
}

bool precompute_map_geometry()
{
  for (int16 i = 0; i < dynamic_world->polygon_count; ++i)
    precompute_polygon(i);
  for (int16 i = 0; i < dynamic_world->line_count; ++i)
    precompute_line(i);
  precompute_endpoints();
  return precompute_map_indexes();
}
