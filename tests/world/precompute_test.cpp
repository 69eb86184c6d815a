// Map precomputation: polygon, line, side and endpoint data derived from the
// stored geometry, the exclusion-zone, neighbour and sound-source lists, the
// side lights of the oldest levels and the endpoint lists of platforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "flood_map.h"
#include "level_compiler.h"
#include "level_fixtures.h"
#include "map.h"
#include "map_geometry.h"
#include "map_precompute.h"
#include "world.h"
#include "world_hash.h"

namespace {

// Puts a level's stored records straight into the map arrays, as the loader
// does before it derives anything.
void install_raw(const level_records& level)
{
  build_trig_tables();
  allocate_world_records();
  dynamic_world->endpoint_count = int16(level.points.size());
  dynamic_world->line_count = int16(level.lines.size());
  dynamic_world->side_count = int16(level.sides.size());
  dynamic_world->polygon_count = int16(level.polygons.size());
  map_endpoints.assign_zeroed(level.points.size());
  for (size_t i = 0; i < level.points.size(); ++i)
    map_endpoints[i].vertex = level.points[i];
  map_lines.resize_records(0);
  map_lines.insert(map_lines.end(), level.lines.begin(), level.lines.end());
  map_sides.resize_records(0);
  map_sides.insert(map_sides.end(), level.sides.begin(), level.sides.end());
  map_polygons.resize_records(0);
  map_polygons.insert(map_polygons.end(), level.polygons.begin(), level.polygons.end());
  map_objects.resize_records(0);
  map_objects.insert(map_objects.end(), level.objects.begin(), level.objects.end());
  dynamic_world->map_object_count = int16(level.objects.size());
  map_indexes.assign_zeroed(0);
  dynamic_world->map_index_count = 0;
  allocate_flood_buffers();
}

void precompute_all()
{
  ASSERT_TRUE(precompute_map_geometry());
}

std::vector<int16> indexes(int16 first, int16 count)
{
  std::vector<int16> list;
  for (int16 i = 0; i < count; ++i)
    list.push_back(map_indexes[size_t(first + i)]);
  return list;
}

std::vector<int16> line_zones(int16 p)
{
  const polygon_data* polygon = polygon_data_at(p);
  return indexes(polygon->first_exclusion_zone_index, polygon->line_exclusion_zone_count);
}

std::vector<int16> point_zones(int16 p)
{
  const polygon_data* polygon = polygon_data_at(p);
  return indexes(int16(polygon->first_exclusion_zone_index + polygon->line_exclusion_zone_count),
                 polygon->point_exclusion_zone_count);
}

std::vector<int16> neighbours(int16 p)
{
  const polygon_data* polygon = polygon_data_at(p);
  return indexes(polygon->first_neighbor_index, polygon->neighbor_count);
}

std::vector<int16> sound_sources(int16 p)
{
  std::vector<int16> list;
  for (size_t i = size_t(polygon_data_at(p)->sound_source_indexes); i < map_indexes.size(); ++i) {
    list.push_back(map_indexes[i]);
    if (map_indexes[i] == NONE)
      break;
  }
  return list;
}

// A grid of side x side rooms of a world unit with something of every kind
// the lists look at: floors at three heights in turn, low ceilings here and
// there, a room too high to step into, solid walls and a window between
// rooms, a door, sound sources and scenery.  Compiled, then stored fresh.
level_records stepped_grid(int side)
{
  scenario::level grid;
  grid.name = "Grid";
  const int16 light = grid.light(scenario::steady_light(1.0));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      scenario::room_plan room;
      room.floor_light = room.ceiling_light = light;
      room.floor = world_distance(((x + y) % 3) * WORLD_ONE / 8);
      room.ceiling = (x * y) % 5 == 3 ? world_distance(3 * WORLD_ONE / 4) : world_distance(2 * WORLD_ONE);
      if (x == 5 && y == 4) {
        room.floor = 5 * WORLD_ONE / 2;
        room.ceiling = 4 * WORLD_ONE;
      }
      if (x == 3 && y == 7) {
        room.is_platform = true;
        room.platform = scenario::door();
      }
      const world_distance x0 = world_distance(x * WORLD_ONE), y0 = world_distance(y * WORLD_ONE);
      const int16 made = grid.rectangle(x0, y0, world_distance(x0 + WORLD_ONE), world_distance(y0 + WORLD_ONE), room);
      const world_distance cx = world_distance(x0 + WORLD_ONE / 2), cy = world_distance(y0 + WORLD_ONE / 2);
      if ((x + 2 * y) % 5 == 0)
        grid.sound_source(made, cx, cy, 3, 128);
      if ((x * y) % 7 == 2)
        grid.scenery(made, cx, cy, 2);
    }
  }
  // A wall along the fourth column's east edge, broken by a window.
  for (int y = 1; y < side - 1; ++y)
    grid.wall(grid.point_at(4 * WORLD_ONE, world_distance(y * WORLD_ONE)),
              grid.point_at(4 * WORLD_ONE, world_distance((y + 1) * WORLD_ONE)), y == side / 2);
  grid.player_start(0, WORLD_ONE / 2, WORLD_ONE / 2, 0);

  scenario::compiled_level compiled = scenario::compile_level(grid);
  scenario::clear_derived_data(compiled.endpoints, compiled.lines, compiled.sides, compiled.polygons);
  level_records level = single_room_level();
  level.points.clear();
  for (const endpoint_data& endpoint : compiled.endpoints)
    level.points.push_back(endpoint.vertex);
  level.lines = compiled.lines;
  level.sides = compiled.sides;
  level.polygons = compiled.polygons;
  level.objects = compiled.objects;
  return level;
}

world_point2d pt(world_distance x, world_distance y)
{
  world_point2d p = {x, y};
  return p;
}

// One polygon over the given points, in order, with a line per edge.
level_records one_polygon(const std::vector<world_point2d>& points)
{
  level_records level = single_room_level();
  level.points = points;
  level.lines.clear();
  level.sides.clear();
  polygon_data polygon = level.polygons[0];
  polygon.vertex_count = uint16(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    line_data line = line_data();
    line.endpoint_indexes[0] = int16(i);
    line.endpoint_indexes[1] = int16((i + 1) % points.size());
    line.flags = SOLID_LINE_BIT;
    line.clockwise_polygon_owner = 0;
    line.counterclockwise_polygon_owner = NONE;
    line.clockwise_polygon_side_index = NONE;
    line.counterclockwise_polygon_side_index = NONE;
    level.lines.push_back(line);
    polygon.line_indexes[i] = int16(i);
  }
  level.polygons[0] = polygon;
  return level;
}

// ---- Polygons ----

TEST(Precompute, PolygonVerticesNeighboursAndSidesFollowItsLines)
{
  install_raw(three_room_level());
  precompute_polygon(1);
  const polygon_data* room = polygon_data_at(1);
  const int16 vertices[4] = {1, 2, 5, 6};
  const int16 across[4] = {NONE, 2, NONE, 0};
  const int16 sides[4] = {5, 6, 8, 2}; // line 1 is walked backwards: its other side
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(vertices[i], room->endpoint_indexes[i]) << i;
    EXPECT_EQ(across[i], room->adjacent_polygon_indexes[i]) << i;
    EXPECT_EQ(sides[i], room->side_indexes[i]) << i;
  }
  EXPECT_EQ(1024 * 1024, room->area);
  EXPECT_EQ(1536, room->center.x);
  EXPECT_EQ(512, room->center.y);
}

TEST(Precompute, AreaIsHalfTheCrossProductAndNothingBelowThreeVertices)
{
  const struct {
    std::vector<world_point2d> points;
    int32 area;
  } cases[] = {
      {{pt(0, 0), pt(1000, 0), pt(0, 500)}, 250000},
      {{pt(0, 0), pt(0, 500), pt(1000, 0)}, 250000}, // the other winding
      {{pt(-300, -300), pt(300, -300), pt(300, 301), pt(-300, 301)}, 600 * 601},
      {{pt(0, 0), pt(3, 0), pt(0, 3)}, 4}, // 4.5 rounded down
      {{pt(0, 0), pt(100, 0)}, 0},
  };
  for (const auto& c : cases) {
    install_raw(one_polygon(c.points));
    precompute_polygon(0);
    EXPECT_EQ(c.area, polygon_data_at(0)->area) << c.points.size() << " vertices";
  }
}

TEST(Precompute, DetachedPolygonIsLeftAsStored)
{
  level_records level = single_room_level();
  level.polygons[0].flags = POLYGON_IS_DETACHED;
  level.polygons[0].endpoint_indexes[2] = 3;
  level.polygons[0].area = 77;
  install_raw(level);
  precompute_polygon(0);
  EXPECT_EQ(77, polygon_data_at(0)->area);
  EXPECT_EQ(0, polygon_data_at(0)->endpoint_indexes[1]);
}

// ---- Lines and sides ----

TEST(Precompute, LineHeightsAndElevationByItsOwners)
{
  level_records level = three_room_level();
  level.lines.push_back(level.lines[0]); // a line with no polygon at all
  level.lines.back().clockwise_polygon_owner = NONE;
  level.lines.back().clockwise_polygon_side_index = NONE;
  level.lines.back().flags = 0x0001 | TRANSPARENT_LINE_BIT | ELEVATION_LINE_BIT;
  install_raw(level);
  for (int16 i = 0; i < dynamic_world->line_count; ++i)
    precompute_line(i);

  const line_data* joined = line_data_at(1); // floors 0 and 128
  EXPECT_EQ(128, joined->highest_adjacent_floor);
  EXPECT_EQ(1024, joined->lowest_adjacent_ceiling);
  EXPECT_TRUE(joined->flags & ELEVATION_LINE_BIT);
  const line_data* to_platform = line_data_at(5); // ceilings 1024 and 512
  EXPECT_EQ(512, to_platform->lowest_adjacent_ceiling);
  const line_data* wall = line_data_at(0);
  EXPECT_EQ(0, wall->highest_adjacent_floor);
  EXPECT_TRUE(wall->flags & ELEVATION_LINE_BIT); // one polygon only
  EXPECT_EQ(1024, wall->length);

  const line_data* alone = line_data_at(10);
  EXPECT_EQ(0, alone->highest_adjacent_floor);
  EXPECT_EQ(0, alone->lowest_adjacent_ceiling);
  EXPECT_EQ(0x0001 | TRANSPARENT_LINE_BIT | ELEVATION_LINE_BIT, alone->flags); // stored bits stay
}

TEST(Precompute, LineFlagsComputedFromSidesAreSetAndCleared)
{
  level_records level = three_room_level();
  // Bits a map stores but that are computed: all cleared unless earned.
  for (line_data& line : level.lines)
    line.flags = uint16(line.flags | LANDSCAPE_LINE_BIT | VARIABLE_ELEVATION_LINE_BIT | LINE_HAS_TRANSPARENT_SIDE_BIT);
  install_raw(level);
  for (int16 i = 0; i < dynamic_world->line_count; ++i)
    precompute_line(i);
  EXPECT_EQ(ELEVATION_LINE_BIT | LINE_HAS_TRANSPARENT_SIDE_BIT, line_data_at(1)->flags);
  EXPECT_EQ(SOLID_LINE_BIT | ELEVATION_LINE_BIT | LANDSCAPE_LINE_BIT, line_data_at(2)->flags);
  EXPECT_EQ(ELEVATION_LINE_BIT | VARIABLE_ELEVATION_LINE_BIT, line_data_at(5)->flags);
  EXPECT_EQ(SOLID_LINE_BIT | ELEVATION_LINE_BIT, line_data_at(7)->flags);
}

TEST(Precompute, SideExclusionZonesReachIntoTheirPolygon)
{
  level_records level = three_room_level();
  level.points[1] = pt(1024, 0);
  level.points[6] = pt(1030, 1024); // line 1 leans: length 1024 (rounded), dx 6
  install_raw(level);
  precompute_line(0);
  precompute_line(1);

  const side_data* south = side_data_at(0); // line 0, (0,0) -> (1024,0), room 0 to the left
  EXPECT_EQ(0, south->polygon_index);
  EXPECT_EQ(0, south->line_index);
  EXPECT_EQ(0, south->exclusion_zone.e0.x);
  EXPECT_EQ(256, south->exclusion_zone.e0.y);
  EXPECT_EQ(1024, south->exclusion_zone.e1.x);
  EXPECT_EQ(256, south->exclusion_zone.e1.y);
  EXPECT_EQ(0, south->exclusion_zone.e2.x);
  EXPECT_EQ(1024, south->exclusion_zone.e3.x);

  // Line 1 from (1024,0) to (1030,1024): the clockwise side moves by
  // (-1024*256/1024, 6*256/1024) = (-256, 1); the other walks it backwards.
  ASSERT_EQ(1024, line_data_at(1)->length);
  const side_data* west = side_data_at(1);
  EXPECT_EQ(768, west->exclusion_zone.e0.x);
  EXPECT_EQ(1, west->exclusion_zone.e0.y);
  EXPECT_EQ(774, west->exclusion_zone.e1.x);
  EXPECT_EQ(1025, west->exclusion_zone.e1.y);
  const side_data* east = side_data_at(2);
  EXPECT_EQ(1, east->polygon_index);
  EXPECT_EQ(1030, east->exclusion_zone.e2.x); // starts at endpoint 1
  EXPECT_EQ(1030 + 256, east->exclusion_zone.e0.x);
  EXPECT_EQ(1024 - 1, east->exclusion_zone.e0.y);
}

TEST(Precompute, ZeroLengthLineKeepsItsZoneOnTheLine)
{
  level_records level = one_polygon({pt(0, 0), pt(0, 0), pt(100, 100)});
  level.sides.push_back(side_data());
  level.lines[0].clockwise_polygon_side_index = 0;
  install_raw(level);
  precompute_line(0);
  EXPECT_EQ(0, line_data_at(0)->length);
  EXPECT_EQ(0, side_data_at(0)->exclusion_zone.e0.x);
  EXPECT_EQ(0, side_data_at(0)->exclusion_zone.e1.y);
}

// ---- Endpoints ----

TEST(Precompute, EndpointFlagsAndHeightsFromTheLinesAtIt)
{
  level_records level = three_room_level();
  level.lines[4].flags = TRANSPARENT_LINE_BIT;                   // room 1 south, not solid
  level.lines[2].flags = SOLID_LINE_BIT | TRANSPARENT_LINE_BIT;  // room 0 north
  level.lines[1].flags = TRANSPARENT_LINE_BIT;
  level.lines[6].flags = TRANSPARENT_LINE_BIT;
  level.points.push_back(pt(5000, 5000)); // on no line
  install_raw(level);
  for (int16 i = 0; i < dynamic_world->line_count; ++i)
    precompute_line(i);
  for (int16 i = 0; i < dynamic_world->endpoint_count; ++i)
    precompute_endpoint(i);

  // Endpoint 1: a solid line (0) and transparent ones (1, 4).
  const endpoint_data* e1 = endpoint_data_at(1);
  EXPECT_EQ(_endpoint_is_solid | _endpoint_is_elevation, e1->flags);
  EXPECT_EQ(128, e1->highest_adjacent_floor_height);
  EXPECT_EQ(1024, e1->lowest_adjacent_ceiling_height);
  EXPECT_EQ(1, e1->supporting_polygon_index);
  // Endpoint 6: lines 1, 2 and 6, every one transparent, one solid.
  EXPECT_EQ(_endpoint_is_solid | _endpoint_is_elevation | _endpoint_is_transparent, endpoint_data_at(6)->flags);
  // Endpoint 2 touches the platform room's lower ceiling.
  EXPECT_EQ(512, endpoint_data_at(2)->lowest_adjacent_ceiling_height);
  // Endpoint 0: rooms of one floor; the first polygon met supports it.
  EXPECT_EQ(0, endpoint_data_at(0)->supporting_polygon_index);

  const endpoint_data* unused = endpoint_data_at(8);
  EXPECT_EQ(_endpoint_is_transparent, unused->flags);
  EXPECT_EQ(-32768, unused->highest_adjacent_floor_height);
  EXPECT_EQ(32767, unused->lowest_adjacent_ceiling_height);
  EXPECT_EQ(NONE, unused->supporting_polygon_index);
}

TEST(Precompute, EndpointBetweenFloorsOfOneHeightIsSupportedByTheFirstPolygonMet)
{
  // Rooms 0 and 1 on one floor: endpoint 1 meets room 0 on line 0, both on
  // line 1 and room 1 on line 4; only a strictly higher floor takes over.
  // Endpoint 2 meets room 1 first (line 4) and the platform room after it.
  level_records level = three_room_level();
  level.polygons[1].floor_height = 0;
  install_raw(level);
  for (int16 i = 0; i < dynamic_world->line_count; ++i)
    precompute_line(i);
  for (int16 i = 0; i < dynamic_world->endpoint_count; ++i)
    precompute_endpoint(i);
  EXPECT_EQ(0, endpoint_data_at(1)->supporting_polygon_index);
  EXPECT_EQ(1, endpoint_data_at(2)->supporting_polygon_index);
  EXPECT_EQ(0, endpoint_data_at(1)->highest_adjacent_floor_height);
}

// ---- Map indexes ----

TEST(Precompute, ExclusionZonesNeighboursAndSoundSourcesOfThreeRooms)
{
  install_raw(three_room_level());
  precompute_all();

  // Room 0 keeps its four walls, the opening to the higher room 1 (a step)
  // and room 1's two walls that meet its corners; all on their near side.
  EXPECT_EQ(0, polygon_data_at(0)->first_exclusion_zone_index);
  EXPECT_EQ((std::vector<int16>{0, 1, 2, 3, 4, 6}), line_zones(0));
  EXPECT_EQ((std::vector<int16>{0, 1, 6, 7}), point_zones(0));
  EXPECT_EQ((std::vector<int16>{0, 1}), neighbours(0));

  // The platform room owns line 5 counterclockwise: the index complemented.
  const std::vector<int16> room2 = line_zones(2);
  EXPECT_NE(room2.end(), std::find(room2.begin(), room2.end(), int16(~5)));
  EXPECT_EQ(room2.end(), std::find(room2.begin(), room2.end(), int16(5)));
  // From the higher room 1 the opening to room 0 is no wall.
  const std::vector<int16> room1 = line_zones(1);
  EXPECT_EQ(room1.end(), std::find(room1.begin(), room1.end(), int16(1)));
  EXPECT_EQ(room1.end(), std::find(room1.begin(), room1.end(), int16(~1)));

  // The lists follow one another, and every polygon ends its sound sources.
  EXPECT_EQ(polygon_data_at(0)->first_neighbor_index + polygon_data_at(0)->neighbor_count,
            polygon_data_at(1)->first_exclusion_zone_index);
  for (int16 p = 0; p < 3; ++p)
    EXPECT_EQ((std::vector<int16>{3, NONE}), sound_sources(p)) << p;
  EXPECT_EQ(NONE, map_indexes[size_t(dynamic_world->map_index_count - 1)]);
  EXPECT_EQ(size_t(dynamic_world->map_index_count), map_indexes.size());
}

TEST(Precompute, RoomWithoutNeighboursStillKeepsItsWalls)
{
  install_raw(single_room_level());
  precompute_all();
  EXPECT_EQ((std::vector<int16>{0, 1, 2, 3}), line_zones(0));
  EXPECT_EQ((std::vector<int16>{0, 1, 2, 3}), point_zones(0));
  EXPECT_EQ((std::vector<int16>{0}), neighbours(0));

  // And a body walking at a wall is held inside the room.
  world_coord3d from = {512, 512, 0};
  world_coord3d to = {512, -200, 0};
  world_distance floor = 0, ceiling = 0;
  int16 supporting = NONE;
  EXPECT_TRUE(clip_movement_against_walls(0, from, to, 256, 800, floor, ceiling, supporting));
  EXPECT_GE(to.y, 256);
}

TEST(Precompute, DetachedPolygonGetsNoZonesButASoundList)
{
  level_records level = single_room_level();
  // A second room far away, detached, with zones the file made up.
  level.points.insert(level.points.end(), {pt(8000, 0), pt(9000, 0), pt(9000, 1000), pt(8000, 1000)});
  for (int i = 0; i < 4; ++i) {
    line_data line = level.lines[size_t(i)];
    line.endpoint_indexes[0] = int16(4 + i);
    line.endpoint_indexes[1] = int16(4 + (i + 1) % 4);
    line.clockwise_polygon_owner = 1;
    line.clockwise_polygon_side_index = NONE;
    level.lines.push_back(line);
  }
  polygon_data detached = level.polygons[0];
  detached.flags = POLYGON_IS_DETACHED;
  for (int i = 0; i < 4; ++i) {
    detached.line_indexes[i] = int16(4 + i);
    detached.endpoint_indexes[i] = int16(4 + i);
  }
  detached.line_exclusion_zone_count = 5;
  detached.neighbor_count = 2;
  level.polygons.push_back(detached);
  install_raw(level);
  precompute_all();
  EXPECT_EQ(0, polygon_data_at(1)->line_exclusion_zone_count);
  EXPECT_EQ(0, polygon_data_at(1)->point_exclusion_zone_count);
  EXPECT_EQ(0, polygon_data_at(1)->neighbor_count);
  EXPECT_EQ((std::vector<int16>{NONE}), sound_sources(1));
}

TEST(Precompute, SoundSourcesNearAPolygonInMapObjectOrder)
{
  level_records level = single_room_level();
  map_object source = map_object();
  source.type = _saved_sound_source;
  source.polygon_index = 0;
  map_object far = source;
  far.location.x = 20000; // 18976 from the nearest vertex
  map_object near_edge = source;
  near_edge.location.x = 512;
  near_edge.location.y = 1024 + 100; // outside, but near a vertex
  map_object scenery = source;
  scenery.type = _saved_object;
  level.objects = {far, near_edge, scenery, source};
  install_raw(level);
  precompute_all();
  EXPECT_EQ((std::vector<int16>{1, 3, NONE}), sound_sources(0));
}

TEST(Precompute, MapIndexesStopAtWhatSixteenBitsCount)
{
  install_raw(single_room_level());
  int16 counter = 0;
  dynamic_world->map_index_count = INT16_MAX - 1;
  map_indexes.assign_zeroed(size_t(INT16_MAX - 1));
  EXPECT_TRUE(add_map_index(5, counter));
  EXPECT_FALSE(add_map_index(6, counter));
  EXPECT_EQ(INT16_MAX, dynamic_world->map_index_count);
  EXPECT_EQ(1, counter);
  EXPECT_EQ(5, map_indexes.back());
  EXPECT_FALSE(precompute_map_indexes());
}

// The flood measures no distance from a point to a segment when the point
// lies beyond the segment's box grown by the radius along an axis: the
// rounded distance must then never come out below the radius.  Segments of
// every length and direction (the longest are rounded the most), points one
// to three units past the grown box on each side.
TEST(Precompute, PointsBeyondASegmentsGrownBoxAreNeverNearIt)
{
  uint32 state = 12345;
  auto next = [&state](int32 low, int32 high) {
    state = state * 1103515245u + 12345u;
    return low + int32((state >> 8) % uint32(high - low + 1));
  };
  int checked = 0;
  for (world_distance radius : {EXCLUSION_ZONE_RADIUS, NEIGHBOR_RADIUS}) {
    const uint32 radius_squared = uint32(int32(radius) * int32(radius));
    for (int n = 0; n < 200000; ++n) {
      const world_point2d a = pt(world_distance(next(-32768, 32767)), world_distance(next(-32768, 32767)));
      const world_point2d b = n % 4 == 0 ? pt(world_distance(next(a.x - 2048 > -32768 ? a.x - 2048 : -32768,
                                                                  a.x + 2048 < 32767 ? a.x + 2048 : 32767)),
                                              world_distance(next(-32768, 32767)))
                                         : pt(world_distance(next(-32768, 32767)), world_distance(next(-32768, 32767)));
      const int32 past = radius + next(1, 3);
      const int32 x0 = std::min(a.x, b.x) - past, x1 = std::max(a.x, b.x) + past;
      const int32 y0 = std::min(a.y, b.y) - past, y1 = std::max(a.y, b.y) + past;
      const int32 side = next(0, 3);
      const int32 x = side == 0 ? x0 : side == 1 ? x1 : next(-32768, 32767);
      const int32 y = side == 2 ? y0 : side == 3 ? y1 : next(-32768, 32767);
      if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
        continue;
      ++checked;
      const world_point2d p = pt(world_distance(x), world_distance(y));
      ASSERT_GE(point_to_segment_distance_squared(p, a, b), radius_squared)
          << "(" << p.x << ", " << p.y << ") to (" << a.x << ", " << a.y << ")-(" << b.x << ", " << b.y << ")";
    }
  }
  EXPECT_GT(checked, 100000);
}

// What is derived from a level of many rooms stays exactly what it was:
// every derived field of the geometry and every list, by the hashes of
// their stored forms.
TEST(Precompute, GridOfRoomsDerivesTheSameDataAsEver)
{
  install_raw(stepped_grid(12));
  precompute_all();
  ASSERT_EQ(144, dynamic_world->polygon_count);
  const struct {
    const char* part;
    uint64 hash;
  } expected[] = {
      {"endpoints", 0x2b070699afd9c180ULL}, {"lines", 0xc86ccaf47c0b35c6ULL},       {"sides", 0xbc8d5175457f994cULL},
      {"polygons", 0xe27a769dbc7aa548ULL},  {"map indexes", 0xa7fea2da1b6dace5ULL},
  };
  const std::vector<world_hash_part> parts = world_state_hash_parts();
  for (const auto& e : expected) {
    const auto part = std::find_if(parts.begin(), parts.end(), [&](const world_hash_part& p) { return p.name == e.part; });
    ASSERT_NE(parts.end(), part) << e.part;
    EXPECT_EQ(e.hash, part->hash) << e.part << ": 0x" << std::hex << part->hash;
  }
  EXPECT_EQ(6615, dynamic_world->map_index_count);
}

// ---- Platforms' lists ----

TEST(Precompute, LinesAndPolygonsAtAnEndpointAreAppendedInIndexOrder)
{
  install_raw(three_room_level());
  precompute_all();
  const int16 before = dynamic_world->map_index_count;
  int16 first = NONE, count = NONE;
  find_lines_at_endpoint(1, first, count);
  EXPECT_EQ(before, first);
  EXPECT_EQ((std::vector<int16>{0, 1, 4}), indexes(first, count));
  find_polygons_at_endpoint(5, first, count);
  EXPECT_EQ(before + 3, first);
  EXPECT_EQ((std::vector<int16>{1, 2}), indexes(first, count));
  find_polygons_at_endpoint(40, first, count);
  EXPECT_EQ(0, count);
}

// The lists copied from a gathered adjacency are the lists the searches
// find, also at a line whose ends are one endpoint, a polygon that repeats a
// vertex, a line ending at an endpoint past the map's and endpoints out of
// range; an adjacency of other counts is not used.
TEST(Precompute, GatheredListsAtEndpointsAreTheListsSearched)
{
  install_raw(stepped_grid(6));
  precompute_all();
  map_lines[3].endpoint_indexes[1] = map_lines[3].endpoint_indexes[0];
  map_polygons[7].endpoint_indexes[2] = map_polygons[7].endpoint_indexes[0];
  map_lines[9].endpoint_indexes[0] = 5000;
  endpoint_adjacency adjacency;
  gather_endpoint_adjacency(adjacency);

  const int16 endpoints = dynamic_world->endpoint_count;
  for (int16 e = -2; e <= endpoints + 1; ++e) {
    for (const int16 endpoint : {e, e == endpoints + 1 ? int16(5000) : e}) {
      int16 first = NONE, count = NONE, gathered_first = NONE, gathered_count = NONE;
      ASSERT_TRUE(find_lines_at_endpoint(endpoint, first, count));
      ASSERT_TRUE(find_lines_at_endpoint(endpoint, gathered_first, gathered_count, &adjacency));
      EXPECT_EQ(indexes(first, count), indexes(gathered_first, gathered_count)) << "lines at " << endpoint;
      EXPECT_EQ(first + count, gathered_first);
      ASSERT_TRUE(find_polygons_at_endpoint(endpoint, first, count));
      ASSERT_TRUE(find_polygons_at_endpoint(endpoint, gathered_first, gathered_count, &adjacency));
      EXPECT_EQ(indexes(first, count), indexes(gathered_first, gathered_count)) << "polygons at " << endpoint;
    }
  }
  int16 first = NONE, count = NONE;
  find_lines_at_endpoint(map_lines[3].endpoint_indexes[0], first, count, &adjacency);
  EXPECT_EQ(1, std::count(map_indexes.begin() + first, map_indexes.begin() + first + count, 3));
  find_polygons_at_endpoint(map_polygons[7].endpoint_indexes[0], first, count, &adjacency);
  EXPECT_EQ(1, std::count(map_indexes.begin() + first, map_indexes.begin() + first + count, 7));
  find_lines_at_endpoint(5000, first, count, &adjacency);
  EXPECT_EQ((std::vector<int16>{9}), indexes(first, count));

  // Gathered before a line was added: the line is found all the same.
  line_data added = map_lines[0];
  added.endpoint_indexes[1] = 0;
  map_lines.push_back(added);
  dynamic_world->line_count = int16(dynamic_world->line_count + 1);
  find_lines_at_endpoint(0, first, count, &adjacency);
  EXPECT_EQ(int16(dynamic_world->line_count - 1), indexes(first, count).back());
}

// ---- Old side lights ----

TEST(Precompute, OldSideLightsComeFromTheirPolygon)
{
  const struct {
    int16 type;
    world_distance ceiling; // of both rooms
    int16 primary, secondary, transparent;
  } cases[] = {
      {0, 1024, 20, 9, 20},   {1, 1024, 20, 9, 20},   {2, 1024, 10, 9, 20},
      {4, 2000, 20, 10, 20}, // an opening higher than 1024: the floor's light
      {4, 1024, 20, 20, 20}, // exactly 1024: the ceiling's
      {3, 1024, 9, 9, 9},    // no rule: kept
      {7, 1024, 9, 9, 9},
  };
  for (const auto& c : cases) {
    level_records level = three_room_level();
    for (polygon_data& polygon : level.polygons) {
      polygon.floor_lightsource_index = 10;
      polygon.ceiling_lightsource_index = 20;
      polygon.floor_height = 0;
      polygon.ceiling_height = c.ceiling;
    }
    level.sides[0].type = c.type;
    level.sides[0].primary_lightsource_index = 9;
    level.sides[0].secondary_lightsource_index = 9;
    level.sides[0].transparent_lightsource_index = 9;
    install_raw(level);
    precompute_line(0);
    fix_old_side_lights(0);
    const side_data* side = side_data_at(0);
    EXPECT_EQ(c.primary, side->primary_lightsource_index) << c.type << "/" << c.ceiling;
    EXPECT_EQ(c.secondary, side->secondary_lightsource_index) << c.type << "/" << c.ceiling;
    EXPECT_EQ(c.transparent, side->transparent_lightsource_index) << c.type << "/" << c.ceiling;
  }
}

TEST(Precompute, SideOnNoLineKeepsItsLights)
{
  level_records level = three_room_level();
  level.sides.push_back(level.sides[0]); // no line uses it
  level.sides.back().primary_lightsource_index = 9;
  install_raw(level);
  fix_old_side_lights(12);
  EXPECT_EQ(9, side_data_at(12)->primary_lightsource_index);
}

} // namespace
