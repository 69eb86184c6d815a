// The polygon flood and the paths built from it, on corridors and small grids.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "flood_map.h"
#include "map_geometry.h"
#include "pathfinding.h"
#include "world_fixtures.h"

namespace {

// Every polygon the flood expands, from a new flood at start until it ends.
std::vector<int16> flood_all(int16 start, int32 maximum_cost, cost_proc_ptr cost, int16 mode, void* data = nullptr)
{
  std::vector<int16> order;
  for (int16 p = flood_step(start, maximum_cost, cost, mode, data); p != NONE;
       p = flood_step(NONE, maximum_cost, cost, mode, data))
    order.push_back(p);
  return order;
}

std::vector<int16> walk_back()
{
  std::vector<int16> route;
  for (int16 p = flood_step_back(); p != NONE; p = flood_step_back())
    route.push_back(p);
  return route;
}

// A 2 x 2 grid: 0 south-west, 1 south-east, 2 north-west, 3 north-east.
struct grid_map {
  world_map_builder builder;
  grid_map()
  {
    builder.add_rectangle(0, 0, 1024, 1024);
    builder.add_rectangle(1024, 0, 2048, 1024);
    builder.add_rectangle(0, 1024, 1024, 2048);
    builder.add_rectangle(1024, 1024, 2048, 2048);
    builder.install();
  }
};

// Crossing costs by (source, destination); anything not listed is 1.
struct cost_table {
  int32 cost[4][4];
  int calls = 0;
  std::vector<int16> offered; // destinations offered, in order
};

int32 table_cost(int16 source, int16 line, int16 destination, void* data)
{
  cost_table* table = static_cast<cost_table*>(data);
  EXPECT_EQ(polygon_across_line(source, line), destination);
  table->calls += 1;
  table->offered.push_back(destination);
  return table->cost[source][destination];
}

void fill(cost_table& table, int32 value)
{
  for (auto& row : table.cost)
    for (int32& c : row)
      c = value;
}

path_definition* record_of(int16 path_index)
{
  int16 count = 0;
  world_point2d* points = path_points(path_index, count);
  return points ? reinterpret_cast<path_definition*>(reinterpret_cast<char*>(points) -
                                                     offsetof(path_definition, points))
                : nullptr;
}

} // namespace

// ---- The flood ----

TEST(Flood, BreadthFirstExpandsNeighboursInAdjacencyOrder)
{
  // The start has its east neighbour on its second edge and its west
  // neighbour on its fourth.
  world_map_builder builder;
  const int16 start = builder.add_rectangle(1024, 0, 2048, 1024);
  const int16 east = builder.add_rectangle(2048, 0, 3072, 1024);
  const int16 west = builder.add_rectangle(0, 0, 1024, 1024);
  builder.install();
  EXPECT_EQ(flood_all(start, NO_FLOOD_COST_LIMIT, nullptr, _breadth_first), (std::vector<int16>{start, east, west}));
  // Without a cost function each crossing costs the area left behind.
  EXPECT_EQ(expanded_node_depth(), 1);
  EXPECT_EQ(walk_back(), (std::vector<int16>{west, start}));
  EXPECT_EQ(flood_step_back(), NONE) << "past the start nothing changes";
}

TEST(Flood, ACorridorFloodsInOrderAndWalksBack)
{
  world_map_builder builder;
  builder.add_corridor(5, 0, 0, 1024, 512);
  builder.install();
  // Each room lists its east neighbour before its west one.
  EXPECT_EQ(flood_all(2, NO_FLOOD_COST_LIMIT, nullptr, _breadth_first), (std::vector<int16>{2, 3, 1, 4, 0}));
  EXPECT_EQ(expanded_node_depth(), 2);
  EXPECT_EQ(walk_back(), (std::vector<int16>{0, 1, 2}));
}

TEST(Flood, CostLimitAndForbiddenCrossings)
{
  world_map_builder builder;
  builder.add_corridor(5, 0, 0, 1024, 512); // each room's area is 524288
  builder.install();
  // Nodes cost 0, 1, 2 … areas from the start; only those below the limit expand.
  EXPECT_EQ(flood_all(0, 3 * 524288, nullptr, _breadth_first), (std::vector<int16>{0, 1, 2}));

  struct blocked {
    static int32 cost(int16 source, int16, int16 destination, void*)
    {
      return (source == 2 && destination == 3) ? 0 : (source == 3 && destination == 2) ? -5 : 1;
    }
  };
  EXPECT_EQ(flood_all(0, NO_FLOOD_COST_LIMIT, blocked::cost, _breadth_first), (std::vector<int16>{0, 1, 2}));
  EXPECT_EQ(flood_all(4, NO_FLOOD_COST_LIMIT, blocked::cost, _best_first), (std::vector<int16>{4, 3}));
}

TEST(Flood, LowestCostFirstTakesACheaperWayFoundLater)
{
  grid_map map;
  cost_table table;
  fill(table, 1);
  table.cost[0][1] = 10;
  table.cost[0][2] = 1;
  table.cost[2][3] = 20;
  table.cost[1][3] = 1;
  // 3 is first reached through 2 (cost 21), then through 1 (cost 11) before
  // it is expanded: it takes the new cost and parent.
  EXPECT_EQ(flood_all(0, 1000, table_cost, _best_first, &table), (std::vector<int16>{0, 2, 1, 3}));
  EXPECT_EQ(walk_back(), (std::vector<int16>{3, 1, 0}));

  // With no limit a polygon that holds a node is never offered again, so
  // 3 keeps the dearer way.
  table.offered.clear();
  EXPECT_EQ(flood_all(0, NO_FLOOD_COST_LIMIT, table_cost, _best_first, &table), (std::vector<int16>{0, 2, 1, 3}));
  EXPECT_EQ(table.offered, (std::vector<int16>{1, 2, 3}));
  EXPECT_EQ(walk_back(), (std::vector<int16>{3, 2, 0}));
}

TEST(Flood, AWayOfEqualCostFoundLaterKeepsTheFirstParent)
{
  grid_map map;
  cost_table table;
  fill(table, 1);
  table.cost[0][1] = 10;
  table.cost[0][2] = 1;
  table.cost[2][3] = 10;
  table.cost[1][3] = 1;
  // 3 is reached through 2 and then through 1, both at cost 11, before it
  // is expanded: only a cheaper way replaces the first.
  EXPECT_EQ(flood_all(0, 1000, table_cost, _best_first, &table), (std::vector<int16>{0, 2, 1, 3}));
  EXPECT_EQ(walk_back(), (std::vector<int16>{3, 2, 0}));
}

TEST(Flood, FlaggedModeCarriesEachNodesDatum)
{
  world_map_builder builder;
  builder.add_corridor(4, 0, 0, 1024, 512);
  builder.install();
  struct marking {
    // Each crossing adds the destination's bit to the copy it is handed.
    static int32 cost(int16, int16, int16 destination, void* data)
    {
      *static_cast<int32*>(data) |= int32(1) << (4 * destination);
      return 1;
    }
  };
  int32 datum = 0x70000000;
  std::vector<int32> data;
  for (int16 p = flood_step(0, NO_FLOOD_COST_LIMIT, marking::cost, _flagged_breadth_first, &datum); p != NONE;
       p = flood_step(NONE, NO_FLOOD_COST_LIMIT, marking::cost, _flagged_breadth_first, &datum))
    data.push_back(datum);
  EXPECT_EQ(data, (std::vector<int32>{0x70000000, 0x70000010, 0x70000110, 0x70001110}));
}

TEST(Flood, TheNodeArrayStopsGrowingAt255)
{
  world_map_builder builder;
  builder.add_corridor(300, -15000, 0, 100, 100);
  builder.install();
  std::vector<int16> order = flood_all(0, NO_FLOOD_COST_LIMIT, nullptr, _breadth_first);
  ASSERT_EQ(order.size(), size_t(MAXIMUM_FLOOD_NODES));
  EXPECT_EQ(order.back(), MAXIMUM_FLOOD_NODES - 1);
  EXPECT_EQ(expanded_node_depth(), MAXIMUM_FLOOD_NODES - 1);
}

TEST(FloodDeathTest, FatalChecks)
{
  grid_map map;
  EXPECT_DEATH(expanded_node_depth(), "Assertion failed: last_node_index_expanded>=0&&last_node_index_expanded<node_count");
  EXPECT_DEATH(pick_random_expanded_node(nullptr), "Assertion failed: node_count>=1");
  EXPECT_DEATH(flood_step(0, NO_FLOOD_COST_LIMIT, nullptr, 0, nullptr), "Assertion failed: false");
  EXPECT_DEATH(flood_step(0, NO_FLOOD_COST_LIMIT, nullptr, 4, nullptr), "Assertion failed: false");
  EXPECT_DEATH(flood_step(9, NO_FLOOD_COST_LIMIT, nullptr, _breadth_first, nullptr),
               "Assertion failed: polygon_index>=0&&polygon_index<dynamic_world->polygon_count");
  polygon_data_at(1)->flags |= POLYGON_IS_DETACHED;
  EXPECT_DEATH(flood_all(0, NO_FLOOD_COST_LIMIT, nullptr, _breadth_first),
               "Assertion failed: !POLYGON_IS_DETACHED\\(polygon\\)");
}

TEST(Flood, RandomExpandedNodeFollowsTheGeneratorAndTheBias)
{
  world_map_builder builder;
  builder.add_corridor(6, 0, 0, 1024, 1024);
  builder.install();

  // A single node: nothing changes and nothing is drawn.
  struct closed {
    static int32 cost(int16, int16, int16, void*) { return 0; }
  };
  flood_step(3, NO_FLOOD_COST_LIMIT, closed::cost, _breadth_first, nullptr);
  random_seed_store(99);
  pick_random_expanded_node(nullptr);
  EXPECT_EQ(get_random_seed(), 99);
  EXPECT_EQ(flood_step_back(), 3);

  // Nodes are made in the order 0, 1, …, 5 from the west end. A bias
  // pointing west finds nothing but the start (whose offset is zero).
  auto expected_pick = [](uint16 seed, int bias_x) {
    random_seed_store(seed);
    int budget = 10;
    for (;;) {
      int16 i = int16(next_global_random() % 6);
      if (budget-- <= 0)
        return i;
      if ((i - 0) * bias_x >= 0)
        return i;
    }
  };
  // Over thirty seeds a westward bias also meets the eleventh draw.
  for (uint16 seed = 1; seed <= 30; ++seed) {
    for (int bias_x : {1, -1}) {
      const int16 expected = expected_pick(seed, bias_x);
      flood_all(0, NO_FLOOD_COST_LIMIT, nullptr, _breadth_first);
      random_seed_store(seed);
      world_point2d bias = point2d(world_distance(bias_x), 0);
      pick_random_expanded_node(&bias);
      EXPECT_EQ(flood_step_back(), expected) << "seed " << seed << " bias " << bias_x;
    }
  }

  // Without a bias the first expanded node drawn is taken; unexpanded nodes
  // are drawn again.
  flood_step(0, NO_FLOOD_COST_LIMIT, nullptr, _breadth_first, nullptr); // expands 0; 1 waits
  random_seed_store(4242);
  pick_random_expanded_node(nullptr);
  EXPECT_EQ(flood_step_back(), 0);
}

// ---- Paths ----

class Paths : public ::testing::Test {
protected:
  void SetUp() override
  {
    rooms = builder.add_corridor(4, 0, 0, 1024, 1024);
    builder.install();
    random_seed_store(321);
  }
  world_map_builder builder;
  std::vector<int16> rooms;
};

using PathsDeathTest = Paths;

TEST_F(Paths, APathCrossesEachSharedLineAndEndsAtTheDestination)
{
  const world_point2d destination = point2d(3500, 700);
  int16 path = build_path(point2d(100, 100), 0, destination, 3, 0, nullptr, nullptr);
  ASSERT_NE(path, NONE);
  int16 count = 0;
  world_point2d* points = path_points(path, count);
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(count, 4);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(points[k].x, 1024 * (k + 1)) << k;
    EXPECT_GE(points[k].y, 0) << k;
    EXPECT_LE(points[k].y, 1024) << k;
  }
  EXPECT_EQ(points[3].x, destination.x);
  EXPECT_EQ(points[3].y, destination.y);

  // Each point once, then the end, which frees the path.
  for (int k = 0; k < 4; ++k) {
    world_point2d p;
    EXPECT_FALSE(next_path_point(path, p)) << k;
    EXPECT_EQ(p.x, points[k].x);
    EXPECT_EQ(p.y, points[k].y);
  }
  world_point2d p;
  EXPECT_TRUE(next_path_point(path, p));
  EXPECT_EQ(path_points(path, count), nullptr);
}

TEST_F(Paths, APathWithinOnePolygonIsTheDestinationAlone)
{
  int16 path = build_path(point2d(100, 100), 1, point2d(1500, 900), 1, 0, nullptr, nullptr);
  ASSERT_NE(path, NONE);
  int16 count = 0;
  world_point2d* points = path_points(path, count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(points[0].x, 1500);
  EXPECT_EQ(points[0].y, 900);
}

TEST_F(Paths, AnUnreachableDestinationGivesAPathTowardsTheLastPolygonExpanded)
{
  struct wall {
    static int32 cost(int16 source, int16, int16 destination, void*) { return (source == 2 && destination == 3) ? -1 : 1; }
  };
  int16 path = build_path(point2d(100, 100), 0, point2d(3500, 500), 3, 0, wall::cost, nullptr);
  ASSERT_NE(path, NONE);
  int16 count = 0;
  world_point2d* points = path_points(path, count);
  ASSERT_EQ(count, 2) << "to polygon 2, without the destination point";
  EXPECT_EQ(points[0].x, 1024);
  EXPECT_EQ(points[1].x, 2048);

  // With nowhere to go at all there is no path, and the record stays free.
  struct closed {
    static int32 cost(int16, int16, int16, void*) { return 0; }
  };
  free_all_paths();
  EXPECT_EQ(build_path(point2d(100, 100), 0, point2d(3500, 500), 3, 0, closed::cost, nullptr), NONE);
  EXPECT_EQ(path_points(0, count), nullptr);
}

TEST_F(Paths, WithoutADestinationPolygonThePathHeadsAlongTheBias)
{
  // From the west end with the bias east, every node but the start lies in
  // the bias direction: the first expanded node drawn is taken.
  for (uint16 seed : {6, 4, 2}) {
    random_seed_store(seed);
    int16 drawn = int16(next_global_random() % 4);
    ASSERT_NE(drawn, 0);
    random_seed_store(seed);
    int16 path = build_path(point2d(100, 100), 0, point2d(1, 0), NONE, 0, nullptr, nullptr);
    ASSERT_NE(path, NONE);
    int16 count = 0;
    world_point2d* points = path_points(path, count);
    ASSERT_EQ(count, drawn) << "seed " << seed;
    EXPECT_EQ(points[count - 1].x, 1024 * drawn) << "no destination point is added";
    free_path(path);
  }
  // Drawing the start itself leaves nowhere to go.
  random_seed_store(1);
  EXPECT_EQ(build_path(point2d(100, 100), 0, point2d(1, 0), NONE, 0, nullptr, nullptr), NONE);
}

TEST_F(Paths, PointsKeepClearOfElevatedEnds)
{
  const int16 shared = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  line_data* line = line_data_at(shared);
  endpoint_data_at(line->endpoint_indexes[0])->flags |= _endpoint_is_elevation;
  endpoint_data_at(line->endpoint_indexes[1])->flags |= _endpoint_is_elevation;
  for (int trial = 0; trial < 40; ++trial) {
    int16 path = build_path(point2d(100, 100), 0, point2d(1500, 500), 1, 300, nullptr, nullptr);
    ASSERT_NE(path, NONE);
    int16 count = 0;
    world_point2d* points = path_points(path, count);
    EXPECT_EQ(points[0].x, 1024);
    EXPECT_GE(points[0].y, 300);
    EXPECT_LE(points[0].y, 1024 - 300);
    free_path(path);
  }
  // No room left between the kept-clear ends: the middle of the line, and
  // no number drawn.
  uint16 seed = get_random_seed();
  int16 path = build_path(point2d(100, 100), 0, point2d(1500, 500), 1, 600, nullptr, nullptr);
  int16 count = 0;
  world_point2d* points = path_points(path, count);
  EXPECT_EQ(points[0].x, 1024);
  EXPECT_EQ(points[0].y, 512);
  EXPECT_EQ(get_random_seed(), seed);
}

TEST(PathsLong, OnlyTheSixtyThreePointsNearestTheSourceAreKept)
{
  world_map_builder builder;
  builder.add_corridor(70, -7000, 0, 200, 200);
  builder.install();
  int16 path = build_path(point2d(-6900, 100), 0, point2d(6900, 100), 69, 0, nullptr, nullptr);
  ASSERT_NE(path, NONE);
  int16 count = 0;
  world_point2d* points = path_points(path, count);
  ASSERT_EQ(count, MAXIMUM_POINTS_PER_PATH);
  for (int k = 0; k < count; ++k)
    EXPECT_EQ(points[k].x, -7000 + 200 * (k + 1)) << k;
}

TEST_F(Paths, AFullArrayGivesNoPathAndFreeingAllEmptiesIt)
{
  const int16 limit = path_slot_limit();
  ASSERT_GT(limit, 0);
  for (int16 i = 0; i < limit; ++i)
    ASSERT_EQ(build_path(point2d(100, 100), 0, point2d(1500, 500), 1, 0, nullptr, nullptr), i);
  EXPECT_EQ(build_path(point2d(100, 100), 0, point2d(1500, 500), 1, 0, nullptr, nullptr), NONE);
  free_path(5);
  EXPECT_EQ(build_path(point2d(100, 100), 0, point2d(1500, 500), 1, 0, nullptr, nullptr), 5);
  free_all_paths();
  int16 count = 0;
  for (int16 i = 0; i < limit; ++i)
    EXPECT_EQ(path_points(i, count), nullptr);
  EXPECT_EQ(path_points(-1, count), nullptr);
  EXPECT_EQ(path_points(limit, count), nullptr);
}

TEST_F(PathsDeathTest, FatalTextsOfThePathChecks)
{
  world_point2d p;
  EXPECT_DEATH(next_path_point(-1, p), "Assertion failed: path_index>=0&&path_index<MAXIMUM_PATHS");
  EXPECT_DEATH(free_path(path_slot_limit()), "Assertion failed: path_index>=0&&path_index<MAXIMUM_PATHS");
  EXPECT_DEATH(next_path_point(0, p), "Assertion failed: path->step_count!=NONE");
  EXPECT_DEATH(free_path(0), "Assertion failed: paths\\[path_index\\].step_count!=NONE");

  int16 path = build_path(point2d(100, 100), 0, point2d(1500, 500), 1, 0, nullptr, nullptr);
  ASSERT_EQ(path, 0);
  record_of(path)->current_step = 3;
  EXPECT_DEATH(next_path_point(path, p), "invalid current path step: #3/#2");
  record_of(path)->current_step = -1;
  EXPECT_DEATH(free_path(path), "invalid current path step: #-1/#2");
}
