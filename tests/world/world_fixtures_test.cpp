// The small-map builder that world tests share: what it writes into the map
// arrays must be what the world's own code expects of a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "flood_map.h"
#include "map_geometry.h"
#include "world_fixtures.h"

TEST(WorldFixture, JoinedRoomsShareEndpointsLinesAndOwners)
{
  world_map_builder builder;
  const int16 a = builder.add_rectangle(0, 0, 1024, 1024, 0, 1024);
  const int16 b = builder.add_rectangle(1024, 0, 2048, 512, 100, 900);
  builder.install();

  EXPECT_EQ(dynamic_world->polygon_count, 2);
  EXPECT_EQ(dynamic_world->endpoint_count, 7) << "(1024, 0) is shared; b's corner (1024, 512) is its own";
  const int16 shared = builder.line_between(point2d(1024, 0), point2d(1024, 512));
  const int16 east_of_a = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  EXPECT_EQ(east_of_a, builder.line_between(point2d(1024, 1024), point2d(1024, 0)));
  EXPECT_EQ(line_data_at(east_of_a)->clockwise_polygon_owner, a);
  EXPECT_EQ(line_data_at(east_of_a)->counterclockwise_polygon_owner, NONE);

  // The rooms share only whole edges: b's west edge is not a's east edge.
  ASSERT_NE(shared, NONE);
  EXPECT_EQ(line_data_at(shared)->clockwise_polygon_owner, b);
  EXPECT_EQ(line_data_at(shared)->counterclockwise_polygon_owner, NONE);
  EXPECT_TRUE(line_data_at(shared)->flags & SOLID_LINE_BIT);

  world_map_builder joined;
  const int16 c = joined.add_rectangle(0, 0, 1024, 1024, 0, 1024);
  const int16 d = joined.add_rectangle(1024, 0, 2048, 1024, 100, 900);
  joined.install();
  const int16 line_index = joined.line_between(point2d(1024, 0), point2d(1024, 1024));
  line_data* line = line_data_at(line_index);
  EXPECT_EQ(line->clockwise_polygon_owner, c);
  EXPECT_EQ(line->counterclockwise_polygon_owner, d);
  EXPECT_FALSE(line->flags & SOLID_LINE_BIT);
  EXPECT_TRUE(line->flags & ELEVATION_LINE_BIT);
  EXPECT_EQ(line->length, 1024);
  EXPECT_EQ(line->highest_adjacent_floor, 100);
  EXPECT_EQ(line->lowest_adjacent_ceiling, 900);
  EXPECT_EQ(side_data_at(line->clockwise_polygon_side_index)->polygon_index, c);
  EXPECT_EQ(side_data_at(line->counterclockwise_polygon_side_index)->polygon_index, d);
  EXPECT_EQ(side_data_at(line->counterclockwise_polygon_side_index)->line_index, line_index);

  polygon_data* first = polygon_data_at(c);
  EXPECT_EQ(first->vertex_count, 4);
  EXPECT_EQ(first->area, 1024 * 1024);
  EXPECT_EQ(first->center.x, 512);
  EXPECT_EQ(first->first_object, NONE);
  EXPECT_EQ(first->adjacent_polygon_indexes[1], d);
  EXPECT_EQ(first->adjacent_polygon_indexes[0], NONE);
  EXPECT_EQ(first->line_indexes[1], line_index);
  EXPECT_EQ(polygon_data_at(d)->adjacent_polygon_indexes[3], c);

  // The shared line's ends: d has the higher floor and the lower ceiling.
  endpoint_data* end = endpoint_data_at(joined.endpoint_at(point2d(1024, 0)));
  EXPECT_EQ(end->highest_adjacent_floor_height, 100);
  EXPECT_EQ(end->lowest_adjacent_ceiling_height, 900);
  EXPECT_EQ(end->supporting_polygon_index, d);
  EXPECT_TRUE(end->flags & _endpoint_is_solid);
  EXPECT_FALSE(end->flags & _endpoint_is_transparent);
}

TEST(WorldFixture, ExclusionZonesNameTheSideFacingThePolygon)
{
  world_map_builder builder;
  const int16 low = builder.add_rectangle(0, 0, 1024, 1024, 0, 1024);
  const int16 high = builder.add_rectangle(1024, 0, 2048, 1024, 200, 2000);
  builder.install();
  const int16 shared = builder.line_between(point2d(1024, 0), point2d(1024, 1024));

  auto zones_of = [](int16 polygon_index) {
    polygon_data* polygon = polygon_data_at(polygon_index);
    const int16* entries = get_map_indexes(polygon->first_exclusion_zone_index,
                                           polygon->line_exclusion_zone_count + polygon->point_exclusion_zone_count);
    EXPECT_NE(entries, nullptr);
    return std::vector<int16>(entries, entries + polygon->line_exclusion_zone_count);
  };
  // Every line of each room stops or lifts a body (a higher floor one way, a
  // lower ceiling the other); the far room names the shared line
  // complemented, since it owns it counterclockwise.
  std::vector<int16> low_zones = zones_of(low), high_zones = zones_of(high);
  EXPECT_EQ(low_zones.size(), 4u);
  EXPECT_EQ(high_zones.size(), 4u);
  EXPECT_NE(std::find(low_zones.begin(), low_zones.end(), shared), low_zones.end());
  EXPECT_NE(std::find(high_zones.begin(), high_zones.end(), int16(~shared)), high_zones.end());
  EXPECT_EQ(polygon_data_at(low)->point_exclusion_zone_count, 4);

  // The zone of each side lies 256 units into its own polygon.
  const side_exclusion_zone& near = side_data_at(line_data_at(shared)->clockwise_polygon_side_index)->exclusion_zone;
  EXPECT_EQ(near.e0.x, 1024 - 256);
  EXPECT_EQ(near.e2.x, 1024);
  const side_exclusion_zone& far = side_data_at(line_data_at(shared)->counterclockwise_polygon_side_index)->exclusion_zone;
  EXPECT_EQ(far.e0.x, 1024 + 256);

  // Neighbours: the polygon itself, then those across its lines.
  polygon_data* polygon = polygon_data_at(low);
  ASSERT_EQ(polygon->neighbor_count, 2);
  EXPECT_EQ(map_indexes[size_t(polygon->first_neighbor_index)], low);
  EXPECT_EQ(map_indexes[size_t(polygon->first_neighbor_index + 1)], high);

  // Equal heights on both sides: the shared line is no zone.
  world_map_builder flat;
  flat.add_corridor(2, 0, 0, 1024, 1024);
  flat.install();
  polygon_data* west = polygon_data_at(0);
  EXPECT_EQ(west->line_exclusion_zone_count, 3);
}

TEST(WorldFixture, RefusesPolygonsTheWorldCannotUse)
{
  world_map_builder builder;
  EXPECT_THROW(builder.add_polygon({point2d(0, 0), point2d(10, 0)}), std::invalid_argument);
  // Clockwise with y up: the inside would be on the positive side.
  EXPECT_THROW(builder.add_polygon({point2d(0, 0), point2d(0, 10), point2d(10, 10), point2d(10, 0)}),
               std::invalid_argument);
  EXPECT_THROW(builder.add_polygon({point2d(0, 0), point2d(10, 0), point2d(5, 1), point2d(10, 10), point2d(0, 10)}),
               std::invalid_argument);
  builder.add_rectangle(0, 0, 10, 10);
  // The same edge walked the same way a second time.
  EXPECT_THROW(builder.add_rectangle(0, 0, 10, 10), std::invalid_argument);
  EXPECT_EQ(builder.polygon_count(), 1);
  builder.install();
  EXPECT_EQ(dynamic_world->polygon_count, 1);
  EXPECT_EQ(dynamic_world->line_count, 4);
}

TEST(WorldFixture, InstallLeavesAFreshWorld)
{
  world_map_builder builder;
  builder.add_corridor(3, 0, 0, 1024, 1024);
  builder.install();
  objects[5].flags = SLOT_IS_USED_BIT;
  dynamic_world->garbage_object_count = 12;
  EXPECT_EQ(flood_step(0, NO_FLOOD_COST_LIMIT, nullptr, _breadth_first, nullptr), 0);

  world_map_builder again;
  again.add_rectangle(0, 0, 512, 512);
  again.install();
  EXPECT_TRUE(SLOT_IS_FREE(&objects[5]));
  EXPECT_EQ(dynamic_world->garbage_object_count, 0);
  EXPECT_EQ(dynamic_world->polygon_count, 1);
  EXPECT_EQ(locate_point_polygon(point2d(100, 100)), 0);
  EXPECT_EQ(locate_point_polygon(point2d(1500, 100)), NONE);
  EXPECT_EQ(cosine_table[0], TRIG_MAGNITUDE);
}
