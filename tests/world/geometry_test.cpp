// Map geometry queries on small maps built by world_map_builder.
#include <gtest/gtest.h>

#include <string>

#include "map_geometry.h"
#include "monsters.h"
#include "objects.h"
#include "player.h"
#include "world_fixtures.h"

namespace {

// EXPECT_DEATH reads its second argument as a regular expression, so a fatal text with brackets or
// dots in it would match the wrong thing. A backslash goes in front of such characters: "f(x)"
// becomes "f\(x\)".
std::string escaped(const std::string& text)
{
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
      out += '\\';
    out += c;
  }
  return out;
}

// Three rooms of 1024 x 1024 in a row along +x: 0 | 1 | 2.
struct corridor_map {
  // The constructor only lays out the rooms in the builder. install() has to run before a geometry
  // query, because the queries read the installed world and not the builder.
  world_map_builder builder;
  std::vector<int16> rooms;
  explicit corridor_map(int count = 3, world_distance floor = 0, world_distance ceiling = 1024)
  {
    rooms = builder.add_corridor(count, 0, 0, 1024, 1024, floor, ceiling);
  }
  void install() { builder.install(); }
  // Finds a line by the coordinates of its ends, so that the tests don't depend on the order in
  // which the builder numbers lines.
  int16 line(world_distance x0, world_distance y0, world_distance x1, world_distance y1) const
  {
    return builder.line_between(point2d(x0, y0), point2d(x1, y1));
  }
};

bool same(const world_point2d& a, const world_point2d& b) { return a.x == b.x && a.y == b.y; }

} // namespace

// ---- Points and polygons ----

TEST(GeometryPoints, PointInPolygonCountsEdgesAsInsideForBothLineDirections)
{
  // The point (1024, 300) is on the line the two rooms share and must count as inside both, while
  // one unit past it, 1025 for room 0 or 1023 for room 1, is outside.
  corridor_map map(2);
  map.install();
  // Room 1 owns its shared line counterclockwise, which exercises the
  // reversed edge test.
  struct {
    int16 polygon;
    world_point2d p;
    bool inside;
  } cases[] = {
      {0, point2d(512, 512), true},   {0, point2d(0, 0), true},      {0, point2d(1024, 300), true},
      {0, point2d(1025, 300), false}, {0, point2d(-1, 300), false},  {0, point2d(300, 1025), false},
      {1, point2d(1024, 300), true},  {1, point2d(1023, 300), false}, {1, point2d(1500, 1024), true},
      {1, point2d(2049, 0), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(point_in_polygon(c.polygon, c.p), c.inside) << c.polygon << " (" << c.p.x << ", " << c.p.y << ")";
}

TEST(GeometryPoints, LocatePointTakesFirstPolygonAndSkipsDetachedOnes)
{
  world_map_builder builder;
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024);
  builder.install();

  // The shared edge belongs to both: the lower index wins.
  EXPECT_EQ(locate_point_polygon(point2d(1024, 10)), 0);
  EXPECT_EQ(locate_point_polygon(point2d(1500, 10)), 1);
  EXPECT_EQ(locate_point_polygon(point2d(5000, 10)), NONE);

  // Detaching polygon 0 leaves (500, 10) without a polygon. The shared edge point now goes to 1,
  // which shows that the search passes over the detached polygon and carries on.
  polygon_data_at(0)->flags |= POLYGON_IS_DETACHED;
  EXPECT_EQ(locate_point_polygon(point2d(500, 10)), NONE);
  EXPECT_EQ(locate_point_polygon(point2d(1024, 10)), 1);
  EXPECT_FALSE(point_in_map(point2d(500, 10)));
  EXPECT_TRUE(point_in_map(point2d(1500, 10)));
}

// Both limits are exclusive: with a floor of 100 and a ceiling of 900, heights 101 and 899 pass
// and 100 and 900 fail. The last point has a fitting height but lies over no polygon.
TEST(GeometryPoints, PointInMapSpaceNeedsHeightStrictlyBetweenFloorAndCeiling)
{
  world_map_builder builder;
  builder.add_rectangle(0, 0, 1024, 1024, 100, 900);
  builder.install();
  EXPECT_TRUE(point_in_map_space(point3d(500, 500, 101)));
  EXPECT_TRUE(point_in_map_space(point3d(500, 500, 899)));
  EXPECT_FALSE(point_in_map_space(point3d(500, 500, 100)));
  EXPECT_FALSE(point_in_map_space(point3d(500, 500, 900)));
  EXPECT_FALSE(point_in_map_space(point3d(5000, 500, 500)));
}

TEST(GeometryPoints, CentroidTruncatesTowardZero)
{
  world_map_builder builder;
  // Sums -7 and 2 over three vertices: -2 (not -3) and 0.
  builder.add_polygon({point2d(-10, -1), point2d(1, 0), point2d(2, 3)});
  builder.add_polygon({point2d(0, 0), point2d(10, 0), point2d(10, 10), point2d(0, 10)});
  builder.install();
  world_point2d c;
  // -7 / 3 is -2.33 and 2 / 3 is 0.67. Cutting off the fraction gives (-2, 0), where rounding down
  // would give -3 for x.
  polygon_centroid(0, c);
  EXPECT_EQ(c.x, -2);
  EXPECT_EQ(c.y, 0);
  polygon_centroid(1, c);
  EXPECT_TRUE(same(c, point2d(5, 5)));

  // With no vertices there is nothing to divide by, and the result has to be the origin. The
  // earlier (5, 5) still in c makes sure that the function writes it.
  polygon_data_at(1)->vertex_count = 0;
  polygon_centroid(1, c);
  EXPECT_TRUE(same(c, point2d(0, 0)));
}

// ---- Lines and sides ----

TEST(GeometryLines, SidesOwnersAndEndpointsFollowTheLineDirection)
{
  corridor_map map(2);
  map.install();
  const int16 shared = map.line(1024, 0, 1024, 1024);
  ASSERT_NE(shared, NONE);
  line_data* line = line_data_at(shared);
  // The expectations below rest on this ownership, room 0 clockwise and room 1 counterclockwise,
  // so a change in how the builder orients lines stops the test here.
  ASSERT_EQ(line->clockwise_polygon_owner, 0);
  ASSERT_EQ(line->counterclockwise_polygon_owner, 1);

  EXPECT_EQ(adjacent_side_of_line(0, shared), line->clockwise_polygon_side_index);
  EXPECT_EQ(adjacent_side_of_line(1, shared), line->counterclockwise_polygon_side_index);
  EXPECT_EQ(polygon_across_line(0, shared), 1);
  EXPECT_EQ(polygon_across_line(1, shared), 0);
  // An outer wall has no second owner, so there is no polygon across it.
  EXPECT_EQ(polygon_across_line(0, map.line(0, 0, 1024, 0)), NONE);

  EXPECT_EQ(line_endpoint_for_polygon(0, shared, 0), line->endpoint_indexes[0]);
  EXPECT_EQ(line_endpoint_for_polygon(0, shared, 1), line->endpoint_indexes[1]);
  // The counterclockwise owner gets the two ends swapped, so that each room meets the line's ends
  // in its own clockwise order.
  EXPECT_EQ(line_endpoint_for_polygon(1, shared, 0), line->endpoint_indexes[1]);
  EXPECT_EQ(line_endpoint_for_polygon(1, shared, 1), line->endpoint_indexes[0]);

  EXPECT_EQ(find_shared_line(0, 1), shared);
  EXPECT_EQ(find_shared_line(1, 0), shared);
  // The search compares owners and doesn't ask whether the two polygons differ, so asking for 0
  // and 0 returns the first line in room 0's list, its south wall.
  EXPECT_EQ(find_shared_line(0, 0), map.line(0, 0, 1024, 0)) << "every line of 0 has 0 as an owner";
}

TEST(GeometryLinesDeathTest, FatalTextsOfTheLineQueries)
{
  corridor_map map(3);
  map.install();
  // This line lies between rooms 1 and 2. For room 0 the clockwise owner doesn't match, and the
  // check on the remaining owner is the one that fails.
  const int16 far_line = map.line(2048, 0, 2048, 1024);
  EXPECT_DEATH(adjacent_side_of_line(0, far_line),
               escaped("Assertion failed: line->counterclockwise_polygon_owner==polygon_index"));
  // Only 0 and 1 name an end of a line. The value 2 must stop the program and not read past the
  // pair of endpoint indexes.
  EXPECT_DEATH(line_endpoint_for_polygon(0, far_line, 2), "Assertion failed: false");
  // A line whose two owners are the same polygon.
  line_data_at(far_line)->clockwise_polygon_owner = 1;
  line_data_at(far_line)->counterclockwise_polygon_owner = 1;
  // With room 1 on both sides the polygon across would be the one asked from. EXPECT_DEATH runs
  // its statement in a child process, so the test itself survives the assertion.
  EXPECT_DEATH(polygon_across_line(1, far_line), "Assertion failed: new_polygon_index!=polygon_index");
}

TEST(GeometryLines, LineCenterAveragesEndsAndTheOpening)
{
  world_map_builder builder;
  builder.add_rectangle(0, 0, 1025, 1000, 0, 1000);
  builder.add_rectangle(1025, 0, 2000, 1000, 101, 800);
  builder.install();
  world_coord3d center;
  find_line_center(builder.line_between(point2d(1025, 0), point2d(1025, 1000)), center);
  EXPECT_EQ(center.x, 1025);
  EXPECT_EQ(center.y, 500);
  // The opening runs from the higher floor, 101, to the lower ceiling, 800. Its middle is 901 >> 1
  // = 450, with the half dropped.
  EXPECT_EQ(center.z, (101 + 800) >> 1);
}

TEST(GeometryLines, LineBordersPlatform)
{
  world_map_builder builder;
  polygon_options platform;
  platform.type = _polygon_is_platform;
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, platform);
  builder.add_rectangle(2048, 0, 3072, 1024);
  builder.install();
  EXPECT_TRUE(line_borders_platform(builder.line_between(point2d(1024, 0), point2d(1024, 1024))));
  EXPECT_TRUE(line_borders_platform(builder.line_between(point2d(2048, 0), point2d(2048, 1024))));
  // The platform's own south wall counts too, although no polygon lies beyond it. One platform
  // among the owners is enough.
  EXPECT_TRUE(line_borders_platform(builder.line_between(point2d(1024, 0), point2d(2048, 0))));
  EXPECT_FALSE(line_borders_platform(builder.line_between(point2d(0, 0), point2d(0, 1024))));

  // A line without a clockwise owner never borders anything.
  const int16 lone = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  // The line bordered a platform a few lines above, and the loss of its clockwise owner alone
  // turns the answer round.
  line_data_at(lone)->clockwise_polygon_owner = NONE;
  EXPECT_FALSE(line_borders_platform(lone));
}

TEST(GeometryLines, SideTextureIsLandscapeBySideType)
{
  world_map_builder builder;
  builder.add_rectangle(0, 0, 1024, 1024, 0, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, 200, 800);
  builder.install();
  const int16 line = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  // The loop below changes this side in place, so one map serves for every type and height in the
  // table.
  side_data* side = side_data_at(adjacent_side_of_line(0, line));
  // Lowest adjacent ceiling 800, highest adjacent floor 200.
  side->primary_transfer_mode = _xfer_landscape;
  side->secondary_transfer_mode = 0;
  side->transparent_transfer_mode = 0;
  struct {
    int16 type;
    world_distance z;
    bool landscape;
  } cases[] = {
      {_full_side, 500, true},    {_high_side, 900, true},   {_high_side, 800, false}, {_low_side, 100, true},
      {_low_side, 200, false},    {_split_side, 100, false}, {_split_side, 500, false}, {_split_side, 900, true},
      {_composite_side, 500, false}, {7, 500, false},
  };
  for (const auto& c : cases) {
    // The limits themselves don't belong to the textured parts: a high side at z 800 and a low
    // side at z 200 both give false. The unknown type 7 gives false as well.
    side->type = c.type;
    EXPECT_EQ(side_texture_is_landscape(0, line, c.z), c.landscape) << "type " << c.type << " z " << c.z;
  }
  side->type = _split_side;
  // Below the floor at 200 a split side shows its secondary texture, so z 100, which gave false in
  // the table, now gives true.
  side->secondary_transfer_mode = _xfer_landscape;
  EXPECT_TRUE(side_texture_is_landscape(0, line, 100));

  // Polygon 0 is left without a side on this line, and without a side there is no texture to ask
  // about.
  line_data_at(line)->clockwise_polygon_side_index = NONE;
  EXPECT_FALSE(side_texture_is_landscape(0, line, 500));
}

// ---- Segments through the map ----

TEST(GeometrySegments, ExitLineAndFindExitLineDifferOnAnEdge)
{
  corridor_map map(2);
  map.install();
  const int16 shared = map.line(1024, 0, 1024, 1024);
  EXPECT_EQ(exit_line_of_polygon(0, point2d(512, 512), point2d(1500, 512)), shared);
  EXPECT_EQ(exit_line_of_polygon(0, point2d(512, 512), point2d(700, 600)), NONE);
  // The segment ends at y = -10 and so leaves through the south wall. An exit line is reported
  // whether or not a polygon lies beyond it.
  EXPECT_EQ(exit_line_of_polygon(0, point2d(512, 512), point2d(512, -10)), map.line(0, 0, 1024, 0));

  // p1 exactly on the edge's line.
  EXPECT_EQ(exit_line_of_polygon(0, point2d(512, 512), point2d(1024, 512)), NONE);
  bool on_line = false;
  // This function takes reaching the edge as leaving and reports the exact touch through on_line,
  // where exit_line_of_polygon needs the end to lie past the line. The call after it must set
  // on_line back to false.
  EXPECT_EQ(find_exit_line(0, point2d(512, 512), point2d(1024, 512), on_line), shared);
  EXPECT_TRUE(on_line);
  EXPECT_EQ(find_exit_line(0, point2d(512, 512), point2d(1500, 512), on_line), shared);
  EXPECT_FALSE(on_line);
  EXPECT_EQ(find_exit_line(0, point2d(512, 512), point2d(600, 600), on_line), NONE);
}

TEST(GeometrySegments, FindDestinationPolygonWalksTheCorridor)
{
  corridor_map map(4);
  map.install();
  EXPECT_EQ(find_destination_polygon(point2d(100, 500), point2d(3900, 700), 0), 3);
  EXPECT_EQ(find_destination_polygon(point2d(3900, 500), point2d(100, 300), 3), 0);
  EXPECT_EQ(find_destination_polygon(point2d(100, 500), point2d(200, 500), 0), 0);
  // The four rooms end at x = 4096, so a target at 5000 leaves the map through the east wall and
  // has no polygon. A start of NONE gives NONE without a walk.
  EXPECT_EQ(find_destination_polygon(point2d(100, 500), point2d(5000, 500), 0), NONE);
  EXPECT_EQ(find_destination_polygon(point2d(100, 500), point2d(200, 500), NONE), NONE);
}

// Room 1's far line is made to lead back into room 0: walking east goes
// 0 -> 1 -> 0 -> 1 … for ever unless the walk is bounded.
static void make_neighbour_loop(corridor_map& map)
{
  // Only the owner beyond the line changes. Its position stays the same, so each time the walk is
  // in room 1 the same segment leads it out through this line.
  line_data_at(map.line(2048, 0, 2048, 1024))->counterclockwise_polygon_owner = 0;
}

TEST(GeometrySegments, WalksEndOnALoopOfNeighbours)
{
  corridor_map map(3);
  map.install();
  make_neighbour_loop(map);
  EXPECT_EQ(find_destination_polygon(point2d(100, 500), point2d(2500, 500), 0), NONE);
  // A walk that is cut off counts as obstructed, just as if it had met a wall.
  EXPECT_TRUE(line_is_obstructed(0, point2d(100, 500), 2, point2d(2500, 500)));

  // The walk itself: one crossing more than the map has polygons, then it
  // ends as at a wall.
  polygon_walk walk(0, point2d(100, 500), point2d(2500, 500));
  // exit_line() only finds the next line, and cross() makes the move. The three rooms allow four
  // crossings, 0 to 1, 0, 1 and 0, and after them exit_line() gives NONE although the target isn't
  // reached.
  int crossings = 0;
  for (int16 line; (line = walk.exit_line()) != NONE; ++crossings)
    ASSERT_TRUE(walk.cross(line)) << crossings;
  EXPECT_TRUE(walk.bounded());
  EXPECT_EQ(crossings, 4);
  // The walk stands in room 0 and this line is one of its edges, yet a walk that has hit its bound
  // refuses to cross.
  EXPECT_FALSE(walk.cross(map.line(1024, 0, 1024, 1024)));

  // A sound walk is not cut short.
  line_data_at(map.line(2048, 0, 2048, 1024))->counterclockwise_polygon_owner = 2;
  polygon_walk sound(0, point2d(100, 500), point2d(2500, 500));
  for (int16 line; (line = sound.exit_line()) != NONE;)
    ASSERT_TRUE(sound.cross(line));
  // The repaired corridor needs two crossings, well under the bound, so here the NONE from
  // exit_line() means that the target's room was reached.
  EXPECT_FALSE(sound.bounded());
  EXPECT_EQ(sound.polygon_index(), 2);
}

TEST(GeometrySegments, LineIsObstructed)
{
  world_map_builder builder;
  builder.add_corridor(3, 0, 0, 1024, 1024);
  builder.set_solid(point2d(2048, 0), point2d(2048, 1024));
  builder.install();
  const world_point2d a = point2d(500, 500);
  EXPECT_FALSE(line_is_obstructed(0, a, 0, a));
  EXPECT_FALSE(line_is_obstructed(0, a, 1, point2d(1500, 700)));
  EXPECT_FALSE(line_is_obstructed(1, point2d(1500, 700), 0, a));
  EXPECT_TRUE(line_is_obstructed(0, a, 2, point2d(2500, 700))) << "a solid line lies between";
  EXPECT_TRUE(line_is_obstructed(0, a, 0, point2d(1500, 700))) << "the point is not in the polygon named";
  // The far point on the shared edge: seen from either side.
  EXPECT_FALSE(line_is_obstructed(0, a, 1, point2d(1024, 600)));
  EXPECT_FALSE(line_is_obstructed(0, a, 0, point2d(1024, 600)));
  // The point is on the edge between rooms 0 and 1 and may be named as part of either. Room 2
  // doesn't contain it, so naming that room makes the line obstructed.
  EXPECT_TRUE(line_is_obstructed(0, a, 2, point2d(1024, 600)));
}

TEST(GeometrySegments, AnOpenLineOutOfTheMapObstructsInsteadOfStopping)
{
  corridor_map map(2);
  map.install();
  // The east wall of room 1 is not marked solid, and nothing lies beyond it.
  const int16 east = map.line(2048, 0, 2048, 1024);
  // Without the solid flag the missing owner is the only sign that the map ends here, and the walk
  // has to treat it as a wall and not go on into polygon NONE.
  line_data_at(east)->flags &= ~SOLID_LINE_BIT;
  EXPECT_TRUE(line_is_obstructed(0, point2d(500, 500), 1, point2d(3000, 500)));
}

TEST(GeometrySegments, IntersectSegmentWithLine)
{
  build_trig_tables();
  world_coord3d out;
  _fixed t = intersect_segment_with_line(point2d(1024, 0), point2d(1024, 1024), point3d(0, 512, 0),
                                         point3d(2048, 512, 100), out);
  // The result is the fraction of the segment in 16.16 fixed point, where 0x10000 is the whole.
  // The crossing at x = 1024 of 2048 is one half, 0x8000, and z is half of 100.
  EXPECT_EQ(t, 0x8000);
  EXPECT_EQ(out.x, 1024);
  EXPECT_EQ(out.y, 512);
  EXPECT_EQ(out.z, 50);

  // A segment long enough that the scaled numerator needs more than 32 bits;
  // the expected values come from the same steps in unbounded integers.
  t = intersect_segment_with_line(point2d(0, -30000), point2d(0, 30000), point3d(-30000, 100, 0),
                                  point3d(30000, -20000, 1000), out);
  // The exact fraction is one half, 32768, and the scaled division comes out one lower. The
  // products are then rounded down: -20100 * 32767 / 65536 is -10049.7, taken as -10050, and 100 -
  // 10050 gives y = -9950.
  EXPECT_EQ(t, 32767);
  EXPECT_EQ(out.x, -1);
  EXPECT_EQ(out.y, -9950);
  EXPECT_EQ(out.z, 499);
}

TEST(GeometrySegments, IntersectSegmentWithHeight)
{
  world_coord3d out;
  // Both ends are at height 300, so there is no slope to divide by. The fraction is 0 and x and y
  // are those of the first point, but z is still the height asked for.
  EXPECT_EQ(intersect_segment_with_height(500, point3d(10, 20, 300), point3d(90, 60, 300), out), 0);
  EXPECT_EQ(out.x, 10);
  EXPECT_EQ(out.y, 20);
  EXPECT_EQ(out.z, 500);

  // Height 250 of a rise of 1000 is a quarter, 0x4000 in 16.16 fixed point, and the same quarter
  // of -400 gives y = -100.
  EXPECT_EQ(intersect_segment_with_height(250, point3d(0, 0, 0), point3d(1000, -400, 1000), out), 0x4000);
  EXPECT_EQ(out.x, 250);
  EXPECT_EQ(out.y, -100);
  EXPECT_EQ(out.z, 250);
}

TEST(GeometrySegments, ClosestPointOnLine)
{
  world_point2d out;
  // A quarter, seen through the divisor's lost low byte: 64000000 / 3906.
  EXPECT_EQ(closest_point_on_line(point2d(0, 0), point2d(1000, 0), point2d(250, 300), out), 16385);
  EXPECT_TRUE(same(out, point2d(250, 0)));
  // Within one unit on both axes: the point itself.
  closest_point_on_line(point2d(0, 0), point2d(1000, 0), point2d(250, 1), out);
  EXPECT_TRUE(same(out, point2d(250, 1)));
  // Beyond the end of the segment the projection is still on the line.
  closest_point_on_line(point2d(0, 0), point2d(0, 100), point2d(-50, 200), out);
  EXPECT_TRUE(same(out, point2d(0, 200)));
}

TEST(GeometrySegments, PointAtDistanceAndSidewaysOffset)
{
  world_point2d out;
  point_at_distance_from(point2d(100, 100), 50, point2d(100, 300), out);
  EXPECT_TRUE(same(out, point2d(100, 150)));
  // Two equal points give no direction to move in, so the origin comes back and nothing is divided
  // by zero.
  point_at_distance_from(point2d(100, 100), 50, point2d(100, 100), out);
  EXPECT_TRUE(same(out, point2d(100, 100)));
  point_at_distance_from(point2d(0, 0), 256, point2d(-30, 40), out);
  // The direction (-30, 40) has length 50, so the exact result is (-153.6, 204.8). Both
  // coordinates are cut toward zero.
  EXPECT_TRUE(same(out, point2d(-153, 204)));

  world_point2d e0 = point2d(0, 0), e1 = point2d(1000, 0);
  // A length of 0 asks the function to measure the segment itself. For a segment along +x, a
  // positive distance moves both ends toward +y.
  offset_segment_sideways(e0, e1, 256, 0);
  EXPECT_TRUE(same(e0, point2d(0, 256)));
  EXPECT_TRUE(same(e1, point2d(1000, 256)));
  offset_segment_sideways(e0, e1, 256, 500); // a given length is used as given
  // The caller's length replaces the real 1000, so the shift is 256 * 1000 / 500 = 512, on top of
  // the 256 from the first call.
  EXPECT_TRUE(same(e0, point2d(0, 768)));
  world_point2d z0 = point2d(7, 7), z1 = point2d(7, 7);
  offset_segment_sideways(z0, z1, 256, 0);
  // A segment of no length has no sideways direction, and its ends stay where they are.
  EXPECT_TRUE(same(z0, point2d(7, 7)));
}

TEST(GeometrySegments, MovePointClippedStaysInTheCoordinateSquare)
{
  build_trig_tables();
  struct {
    world_point2d origin;
    angle theta;
    world_distance distance;
    world_point2d expected;
  } cases[] = {
      {point2d(32000, 0), 0, 2000, point2d(32767, 0)},
      {point2d(0, 32000), 128, 2000, point2d(0, 32767)},
      {point2d(32000, 0), 64, 2000, point2d(32767, 767)},
      {point2d(-32000, -32000), 320, 2000, point2d(-32768, -32768)},
      {point2d(100, 100), 0, 1000, point2d(1100, 100)},
      // Angles outside one turn are taken within it.
      {point2d(32000, 0), 512, 2000, point2d(32767, 0)},
      {point2d(100, 100), -384, 1000, point2d(100, 1100)},
      {point2d(100, 100), 32640, 1000, point2d(100, -900)},
  };
  // A full turn is 512, so 64 is 45 degrees. The third case reaches x = 32767 after 767 units, and
  // y stops at 767 too: the whole move is shortened along its direction, not one coordinate alone.
  // Angle 32640 is 63 turns of 512 plus 384, which points along -y.
  for (const auto& c : cases) {
    world_point2d out;
    move_point_clipped(c.origin, out, c.theta, c.distance);
    EXPECT_TRUE(same(out, c.expected)) << "angle " << c.theta << ": (" << out.x << ", " << out.y << ")";
  }
}

TEST(GeometrySegments, DistancesToLinesAndSegmentsDoNotWrap)
{
  // 3-4-5 figures.
  EXPECT_EQ(point_to_line_distance_squared(point2d(0, 5), point2d(-100, 0), point2d(100, 0)), 25u);
  // This point lies 3 past the end of the segment and 4 to the side, so the distance is measured
  // to the end: 9 + 16 = 25. The point (30, -7) projects between the ends and gives 7 squared.
  EXPECT_EQ(point_to_segment_distance_squared(point2d(103, 4), point2d(-100, 0), point2d(100, 0)), 25u);
  EXPECT_EQ(point_to_segment_distance_squared(point2d(-103, -4), point2d(-100, 0), point2d(100, 0)), 25u);
  EXPECT_EQ(point_to_segment_distance_squared(point2d(30, -7), point2d(-100, 0), point2d(100, 0)), 49u);

  // Across the whole map: the cross product (65535 squared) keeps its top 16
  // bits and the squared length shrinks to nothing, counted as 1; the
  // distance to an end, 65535² + 65534², is past 32 bits and saturates.
  EXPECT_EQ(point_to_line_distance_squared(point2d(0, 32767), point2d(-32768, -32768), point2d(32767, -32768)),
            65534u * 65534u);
  EXPECT_EQ(point_to_segment_distance_squared(point2d(32767, 32767), point2d(-32768, -32768),
                                              point2d(-32768, -32767)),
            0xFFFFFFFFu);
  // A zero-length line counts as length 1.
  EXPECT_EQ(point_to_line_distance_squared(point2d(3, 4), point2d(0, 0), point2d(0, 0)), 0u);
}

// ---- Neighbourhood ----

TEST(GeometryNeighbourhood, PointVisibleToPlayersUsesTheirBodies)
{
  world_map_builder builder;
  builder.add_corridor(3, 0, 0, 1024, 1024);
  builder.set_solid(point2d(2048, 0), point2d(2048, 1024));
  builder.install();
  initialize_players();
  dynamic_world->player_count = 1;
  // A player's position is read through a chain: the player names a monster slot, the slot names
  // an object, and the object has the location and the polygon. The sight line starts from this
  // body, so all the links must be set.
  int16 body = new_object_in_polygon(point3d(500, 500, 0), 0, 0, 0);
  ASSERT_NE(body, NONE);
  players[0].monster_index = 3;
  monsters[3].object_index = body;

  int32 distance = 0;
  EXPECT_TRUE(point_visible_to_players(1, 1, point2d(1500, 500), distance));
  EXPECT_EQ(distance, 1000);
  EXPECT_FALSE(point_visible_to_players(1, 2, point2d(2500, 500), distance));
  // When the point isn't visible the output is overwritten with the largest int32, so the 1000
  // from the call before can't be taken for a result.
  EXPECT_EQ(distance, 0x7FFFFFFF);
  // The point is the one that was visible before. With a first argument of 0 it no longer is, and
  // the distance is reset again.
  EXPECT_FALSE(point_visible_to_players(0, 1, point2d(1500, 500), distance));
  EXPECT_EQ(distance, 0x7FFFFFFF);
  // The player records outlive this test, so the link to the body is cleared before other tests
  // use them.
  initialize_players();
}

TEST(GeometryNeighbourhood, NearestMonsterDistanceWithNothingGathered)
{
  corridor_map map(1);
  map.install();
  int32 distance = 0;
  EXPECT_FALSE(nearest_monster_distance(0, point2d(10, 10), distance));
  // Without a monster the distance is the largest int32, so a caller that compares distances finds
  // nothing near.
  EXPECT_EQ(distance, 0x7FFFFFFF);
}

// ---- Movement ----

namespace {

// What one clipping call left behind: its return value, the end point after any push, the heights,
// and the polygon whose floor supports the body.
struct clip_result {
  bool clipped;
  world_coord3d p1;
  world_distance floor, ceiling;
  int16 supporting;
};

// Takes both points by value, so the caller's points stay as they were and the moved end comes
// back in the result. The defaults allow a step of 341 and a body 600 high.
clip_result clip(int16 polygon, world_coord3d p0, world_coord3d p1, world_distance maximum_step = 341,
                 world_distance height = 600)
{
  clip_result r;
  // The outputs start at values that the expected results don't use otherwise, so a test can tell
  // a height that was written from one that was left alone.
  r.floor = r.ceiling = -1;
  r.supporting = -2;
  r.clipped = clip_movement_against_walls(polygon, p0, p1, maximum_step, height, r.floor, r.ceiling, r.supporting);
  r.p1 = p1;
  return r;
}

} // namespace

TEST(GeometryClipping, FreeMoveIsNotClipped)
{
  corridor_map map(1, 0, 1024);
  map.install();
  // Both ends are more than 256 from the four walls, so the end point stays as given and the
  // heights are those of the room itself.
  clip_result r = clip(0, point3d(500, 500, 0), point3d(520, 510, 0));
  EXPECT_FALSE(r.clipped);
  EXPECT_EQ(r.p1.x, 520);
  EXPECT_EQ(r.p1.y, 510);
  EXPECT_EQ(r.floor, 0);
  EXPECT_EQ(r.ceiling, 1024);
  EXPECT_EQ(r.supporting, 0);
}

TEST(GeometryClipping, AMoveIntoAWallStopsOneBodyWidthFromIt)
{
  corridor_map map(1);
  map.install();
  // Towards the south wall (y = 0): the zone reaches 256 into the room.
  clip_result r = clip(0, point3d(500, 400, 0), point3d(510, 100, 0));
  EXPECT_TRUE(r.clipped);
  EXPECT_EQ(r.p1.x, 510);
  // Only the part of the move that faces the wall is taken back: y is set to 256 and x keeps its
  // full 510.
  EXPECT_EQ(r.p1.y, 256);
  // Along the wall the body slides.
  r = clip(0, point3d(500, 300, 0), point3d(600, 200, 0));
  EXPECT_TRUE(r.clipped);
  EXPECT_EQ(r.p1.x, 600);
  EXPECT_EQ(r.p1.y, 256);
}

TEST(GeometryClipping, IntoASquareCornerTheBodySlidesToBothWalls)
{
  corridor_map map(1);
  map.install();
  // Each wall's push leaves the point just outside the other's zone.
  clip_result r = clip(0, point3d(400, 400, 0), point3d(100, 100, 0));
  EXPECT_TRUE(r.clipped);
  EXPECT_EQ(r.p1.x, 256);
  EXPECT_EQ(r.p1.y, 256);
}

TEST(GeometryClipping, IntoANarrowCornerTheBodyStaysWhereItWas)
{
  // The angle at (2000, 0) is about 17 degrees: pushed out of one wall the
  // point lands in the other's zone, again and again.
  world_map_builder builder;
  builder.add_polygon({point2d(0, 0), point2d(2000, 0), point2d(0, 600)});
  builder.install();
  clip_result r = clip(0, point3d(1500, 100, 0), point3d(1900, 20, 0));
  EXPECT_TRUE(r.clipped);
  // When the pushes don't settle, the whole move is dropped and the start is returned as it
  // stands, although at y = 100 it is itself less than 256 from the south wall.
  EXPECT_EQ(r.p1.x, 1500);
  EXPECT_EQ(r.p1.y, 100);
}

TEST(GeometryClipping, StepHeightAndHeadroomDecideWhetherAnOpeningBlocks)
{
  struct {
    world_distance floor, ceiling;
    bool clipped;
    world_distance floor_out, ceiling_out;
    int16 supporting;
  } cases[] = {
      {128, 1024, false, 128, 1024, 1}, // a step up within reach lifts the floor
      {341, 2000, false, 341, 2000, 1}, // exactly the highest step, a higher ceiling beyond
      {342, 1024, true, 0, 1024, 0},    // one too high
      {0, 599, true, 0, 1024, 0},       // too low a ceiling across for the body
      {300, 899, true, 0, 1024, 0},     // each side fits, but not the gap between them
      {-500, 1024, false, 0, 1024, 0},  // a step down keeps this floor
  };
  // The shared line is at x = 1024 and the move ends at 900, within 256 of it, so the opening is
  // checked though the body's centre never leaves room 0. The fifth case has a step of only 300,
  // but its gap of 899 - 300 = 599 is one short of the body's 600.
  for (const auto& c : cases) {
    world_map_builder builder;
    builder.add_rectangle(0, 0, 1024, 1024, 0, 1024);
    builder.add_rectangle(1024, 0, 2048, 1024, c.floor, c.ceiling);
    builder.install();
    clip_result r = clip(0, point3d(600, 500, 0), point3d(900, 500, 0));
    EXPECT_EQ(r.clipped, c.clipped) << "floor " << c.floor << " ceiling " << c.ceiling;
    // A blocked move is pushed back to 768. An open one keeps its 900, and then the floor, the
    // ceiling and the supporting polygon may be those of the neighbour.
    EXPECT_EQ(r.p1.x, c.clipped ? 1024 - 256 : 900);
    EXPECT_EQ(r.floor, c.floor_out);
    EXPECT_EQ(r.ceiling, c.ceiling_out);
    EXPECT_EQ(r.supporting, c.supporting);
  }
}

TEST(GeometryClipping, ABlockingEndpointPushesThePointOutTo256)
{
  world_map_builder builder;
  builder.add_rectangle(0, 0, 2048, 2048);
  const int16 pillar = builder.add_endpoint(1000, 1000);
  // The room gets no line zones and the pillar as its one point zone, so a push in this test can
  // come only from the pillar.
  builder.set_exclusion_zones(0, {}, {pillar});
  builder.install();
  endpoint_data_at(pillar)->highest_adjacent_floor_height = 50;
  endpoint_data_at(pillar)->lowest_adjacent_ceiling_height = 1024;
  endpoint_data_at(pillar)->flags = 0;

  // The pillar's floor of 50 is above the allowed step of 30. The end point is 100 from it and is
  // pushed straight back along x until it is 256 away.
  clip_result r = clip(0, point3d(800, 1000, 0), point3d(900, 1000, 0), 30, 100);
  EXPECT_TRUE(r.clipped);
  EXPECT_EQ(r.p1.x, 1000 - 256);
  EXPECT_EQ(r.p1.y, 1000);

  // Within the step it lifts the floor instead, to the endpoint's polygon.
  endpoint_data_at(pillar)->supporting_polygon_index = 0;
  r = clip(0, point3d(800, 1000, 0), point3d(900, 1000, 0), 60, 100);
  EXPECT_FALSE(r.clipped);
  EXPECT_EQ(r.p1.x, 900);
  EXPECT_EQ(r.floor, 50);

  // Solid, or too low above: blocks whatever the step.
  endpoint_data_at(pillar)->flags = _endpoint_is_solid;
  EXPECT_TRUE(clip(0, point3d(800, 1000, 0), point3d(900, 1000, 0), 60, 100).clipped);
  endpoint_data_at(pillar)->flags = 0;
  // With a body height of 100, a ceiling of 99 above the pillar leaves too little room, even
  // though the step of 60 would cover its floor of 50.
  endpoint_data_at(pillar)->lowest_adjacent_ceiling_height = 99;
  EXPECT_TRUE(clip(0, point3d(800, 1000, 0), point3d(900, 1000, 0), 60, 100).clipped);
  // 256 away or more: not in reach.
  EXPECT_FALSE(clip(0, point3d(700, 1000, 0), point3d(744, 1000, 0), 60, 100).clipped);
}

TEST(GeometryClipping, BadExclusionZoneEntriesAreSkippedOrRefused)
{
  world_map_builder builder;
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.set_exclusion_zones(0, {500, int16(~500)}, {-3, 400});
  builder.install();
  clip_result r = clip(0, point3d(500, 500, 0), point3d(500, 100, 0));
  // The given zones take the place of the room's own, so the south wall isn't in the list and the
  // body may stop 100 from it.
  EXPECT_FALSE(r.clipped);
  EXPECT_EQ(r.p1.y, 100);
  EXPECT_EQ(r.floor, 0);

  // Zones that run past the map's indexes: the polygon loses them.
  polygon_data_at(0)->first_exclusion_zone_index = int16(dynamic_world->map_index_count - 1);
  r = clip(0, point3d(500, 500, 0), point3d(500, 100, 0));
  EXPECT_FALSE(r.clipped);
  // The -1 is the start value set by clip(), so the function returned before it wrote the heights.
  EXPECT_EQ(r.floor, -1) << "heights are left alone";
  // Both counts are cleared in the polygon record itself, so later moves in this polygon find no
  // zones to read.
  EXPECT_EQ(polygon_data_at(0)->line_exclusion_zone_count, 0);
  EXPECT_EQ(polygon_data_at(0)->point_exclusion_zone_count, 0);
}

TEST(GeometryClipping, RandomPointNearDrawsOneNumberAndReportsTheFloorChange)
{
  world_map_builder builder;
  builder.add_rectangle(0, 0, 4096, 4096);
  builder.install();
  random_seed_store(1234);
  world_coord3d out;
  int16 polygon = -2;
  random_point_near(point3d(2048, 2048, 0), 0, 200, out, polygon);
  uint16 after = get_random_seed();
  random_seed_store(1234);
  uint16 angle_drawn = next_global_random();
  // The generator's new state is also the number it returns, so equal values show that exactly one
  // number was drawn.
  EXPECT_EQ(after, angle_drawn);
  EXPECT_EQ(polygon, 0);
  world_point2d expected = point2d(2048, 2048);
  // The drawn number is reduced to one turn of 512 to give the direction, and the expected point
  // is then 200 units from the middle, far from the walls of this room.
  move_point2d(expected, 200, angle(angle_drawn % 512));
  EXPECT_EQ(out.x, expected.x);
  EXPECT_EQ(out.y, expected.y);
  EXPECT_EQ(out.z, 0);

  // Every direction from the middle of a small room ends in its neighbours,
  // whose floor is higher.
  world_map_builder ring;
  ring.add_rectangle(-300, -300, 300, 300);
  polygon_options raised;
  raised.floor_height = 1;
  ring.add_rectangle(-300, 300, 300, 4000, raised);
  ring.add_rectangle(-300, -4000, 300, -300, raised);
  ring.add_rectangle(300, -300, 4000, 300, raised);
  ring.add_rectangle(-4000, -300, -300, 300, raised);
  // Empty zone lists keep the room's own lines from clipping the move, so a distance of 1000
  // carries the point out of a room that reaches only 300 each way.
  ring.set_exclusion_zones(0, {}, {});
  ring.install();
  random_point_near(point3d(0, 0, 0), 0, 1000, out, polygon);
  // A floor one unit higher is enough for the polygon to be reported as NONE, which tells the
  // caller that the point can't be used at the original height.
  EXPECT_EQ(polygon, NONE);
}
