// Derived map data: what a map editor's processing stores with a level,
// computed here for levels that come without it.
#include "map_precompute.h"

#include <algorithm>
#include <vector>

#include "csalerts.h"
#include "flood_map.h"
#include "map_geometry.h"

namespace {

inline const world_point2d& vertex_of(int16 endpoint_index) { return endpoint_data_at(endpoint_index)->vertex; }

// a x b in 32 bits, wrapping as the stored area always has.
inline uint32 cross(const world_point2d& a, const world_point2d& b)
{
  return uint32(int32(a.x) * int32(b.y)) - uint32(int32(a.y) * int32(b.x));
}

// ---- The exclusion-zone flood ----

struct exclusion_flood_data {
  int16 source_polygon_index;
  world_point2d center;
  uint32 radius_squared;
};

// Filled by each flood; every list is emptied before the next.
std::vector<int16> line_list, endpoint_list, polygon_list;

inline bool listed(const std::vector<int16>& list, int16 value)
{
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Whether some vertex of the source lies closer than the radius to the
// segment a-b.
bool source_vertex_near_segment(const polygon_data* source, const world_point2d& a, const world_point2d& b,
                                uint32 radius_squared)
{
  const int count = polygon_vertex_count(source);
  for (int i = 0; i < count; ++i) {
    if (point_to_segment_distance_squared(vertex_of(source->endpoint_indexes[i]), a, b) < radius_squared)
      return true;
  }
  return false;
}

// Whether the point lies closer than the radius to some line of the source.
bool point_near_source_lines(const polygon_data* source, const world_point2d& p, uint32 radius_squared)
{
  const int count = polygon_vertex_count(source);
  for (int i = 0; i < count; ++i) {
    const line_data* line = line_data_at(source->line_indexes[i]);
    if (point_to_segment_distance_squared(p, vertex_of(line->endpoint_indexes[0]), vertex_of(line->endpoint_indexes[1])) <
        radius_squared)
      return true;
  }
  return false;
}

// The cost of entering a neighbour of the expanded polygon: it depends only
// on whether the expanded polygon itself has lines or vertices near the
// source, which are gathered on the way.
int32 exclusion_zone_cost(int16 expanded_polygon_index, int16 /*line_index*/, int16 /*destination*/, void* caller_data)
{
  const exclusion_flood_data* data = static_cast<const exclusion_flood_data*>(caller_data);
  const polygon_data* source = polygon_data_at(data->source_polygon_index);
  const polygon_data* expanded = polygon_data_at(expanded_polygon_index);

  if (expanded->floor_height > source->ceiling_height || expanded->ceiling_height < source->floor_height ||
      expanded->vertex_count == 0)
    return -1;

  bool relevant = false;
  const int count = polygon_vertex_count(expanded);
  for (int i = 0; i < count; ++i) {
    const int16 line_index = expanded->line_indexes[i];
    if (listed(line_list, line_index) || listed(line_list, int16(~line_index))) {
      relevant = true;
    } else {
      const line_data* line = line_data_at(line_index);
      const bool blocks = (line->flags & SOLID_LINE_BIT) || line_borders_platform(line_index) ||
                          line->lowest_adjacent_ceiling < source->ceiling_height ||
                          line->highest_adjacent_floor > source->floor_height;
      const world_point2d& a = vertex_of(line->endpoint_indexes[0]);
      const world_point2d& b = vertex_of(line->endpoint_indexes[1]);
      if (blocks && source_vertex_near_segment(source, a, b, data->radius_squared)) {
        const world_point2d& m = data->center;
        const int64 side = (int64(m.y) - b.y) * (int64(b.x) - a.x) - (int64(m.x) - b.x) * (int64(b.y) - a.y);
        line_list.push_back(side > 0 ? line_index : int16(~line_index));
        relevant = true;
      }
    }

    const int16 endpoint_index = expanded->endpoint_indexes[i];
    if (listed(endpoint_list, endpoint_index)) {
      relevant = true;
    } else if (point_near_source_lines(source, vertex_of(endpoint_index), data->radius_squared)) {
      // Listing a vertex alone does not make the polygon relevant.
      endpoint_list.push_back(endpoint_index);
    }
  }

  if (!relevant)
    return -1;
  if (!listed(polygon_list, expanded_polygon_index))
    polygon_list.push_back(expanded_polygon_index);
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
  line_list.reserve(64);
  endpoint_list.reserve(64);
  polygon_list.reserve(64);

  exclusion_flood_data data;
  data.source_polygon_index = polygon_index;
  polygon_centroid(polygon_index, data.center);
  data.radius_squared = uint32(int32(radius) * int32(radius));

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

void precompute_endpoint(int16 endpoint_index)
{
  endpoint_data* endpoint = endpoint_data_at(endpoint_index);
  bool solid = false, transparent = true, elevation = false;
  world_distance highest_floor = -32768, lowest_ceiling = 32767;
  int16 supporting_polygon = NONE;

  for (int16 line_index = 0; line_index < dynamic_world->line_count; ++line_index) {
    const line_data* line = line_data_at(line_index);
    if (line->endpoint_indexes[0] != endpoint_index && line->endpoint_indexes[1] != endpoint_index)
      continue;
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

  for (int16 polygon_index = 0; polygon_index < dynamic_world->polygon_count; ++polygon_index) {
    polygon_data* polygon = polygon_data_at(polygon_index);
    polygon->sound_source_indexes = dynamic_world->map_index_count;
    int16 counted = 0;
    for (size_t object_index = 0; object_index < map_objects.size() && object_index <= size_t(INT16_MAX);
         ++object_index) {
      const map_object& source = map_objects[object_index];
      if (source.type != _saved_sound_source || !sound_source_near_polygon(source, polygon))
        continue;
      fits = fits && add_map_index(int16(object_index), counted);
    }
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

bool find_lines_at_endpoint(int16 endpoint_index, int16& first_index, int16& count)
{
  first_index = dynamic_world->map_index_count;
  count = 0;
  for (int16 line_index = 0; line_index < dynamic_world->line_count; ++line_index) {
    const line_data* line = line_data_at(line_index);
    if (line->endpoint_indexes[0] == endpoint_index || line->endpoint_indexes[1] == endpoint_index) {
      if (!add_map_index(line_index, count))
        return false;
    }
  }
  return true;
}

bool find_polygons_at_endpoint(int16 endpoint_index, int16& first_index, int16& count)
{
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
  for (int16 i = 0; i < dynamic_world->endpoint_count; ++i)
    precompute_endpoint(i);
  return precompute_map_indexes();
}
