// The polygon sort: drawing order farthest first, the clipping windows of
// each listed polygon from the clips along its paths, their vertical limits,
// and a tree from a damaged map in which two polygons lie behind each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "map.h"
#include "stage_maps.h"

using namespace viewfx;

namespace {

RenderVisTree& tree() { return render_visibility_tree; }
RenderSortPoly& sorter() { return render_polygon_sorter; }

typedef std::vector<window_rows> windows;

class PolygonSort : public ::testing::Test {
protected:
  world_map_builder map;
  world_view_state view;
};

} // namespace

TEST_F(PolygonSort, ClosedRoomIsOneNodeWithTheWholeView)
{
  const int16 room = install_closed_room(map);
  view = test_view(point3d(512, 512, 512), room, 0);
  start_test_frame(view);
  build_and_sort();

  EXPECT_EQ(std::vector<int16>{room}, sorted_polygons());
  EXPECT_EQ(0, sorter().sorted_node_of_polygon(room));
  EXPECT_EQ(NONE, sorter().SortedNodes[0].objects);
  EXPECT_EQ((windows{{0, SCREEN_WIDTH, 0, SCREEN_HEIGHT}}), windows_of_polygon(room));
  // The window's edges are the view's own.
  const clipping_window& w = tree().clipping_windows[size_t(sorter().SortedNodes[0].clipping_windows)];
  EXPECT_EQ(SCALE, w.left.i);
  EXPECT_EQ(-160, w.left.j);
  EXPECT_EQ(-SCALE, w.right.i);
  EXPECT_EQ(-160, w.right.j);
  EXPECT_EQ(-SCALE, w.top.i);
  EXPECT_EQ(-80, w.top.j);
  EXPECT_EQ(SCALE, w.bottom.i);
  EXPECT_EQ(-80, w.bottom.j);
}

TEST_F(PolygonSort, RoomsBeyondADoorComeFirstThroughNarrowerWindows)
{
  struct door_case {
    const char* name;
    world_distance door_floor;
    windows a, b, c;
  } cases[] = {
      {"level", 0, {{0, 320, 0, 160}}, {{0, 320, 0, 160}}, {{138, 176, 0, 160}}},
      // The step's edges: row 117 at A's door (over B's columns 117..192),
      // row 99 at B's far end, which C's columns 138..176 lie under.
      {"step up", 384, {{0, 320, 0, 160}}, {{0, 320, 0, 117}}, {{138, 176, 0, 99}}},
  };
  for (const door_case& k : cases) {
    SCOPED_TRACE(k.name);
    world_map_builder builder;
    const door_map m = install_door_map(builder, k.door_floor);
    view = test_view(point3d(500, 530, 512), m.a, 0);
    start_test_frame(view);
    build_and_sort();

    EXPECT_EQ((std::vector<int16>{m.c, m.b, m.a}), sorted_polygons());
    EXPECT_EQ(k.a, windows_of_polygon(m.a));
    EXPECT_EQ(k.b, windows_of_polygon(m.b));
    EXPECT_EQ(k.c, windows_of_polygon(m.c));
    EXPECT_EQ(NONE, sorter().sorted_node_of_polygon(m.d));
  }
}

TEST_F(PolygonSort, PolygonSeenThroughTwoDoorsGetsAWindowForEach)
{
  // B1 is a step up (floor 256): its edges bound the bottom of what is seen
  // through it, row 80 + 160*256/536 = 156 at A and 80 + 160*256/784 = 132
  // at C; nothing bounds what is seen through B2.
  const two_door_map m = install_two_door_map(map, 256);
  view = test_view(point3d(500, 530, 512), m.a, 0);
  start_test_frame(view);
  build_and_sort();

  EXPECT_EQ((std::vector<int16>{m.c, m.b1, m.b2, m.a}), sorted_polygons());
  // A's door jambs at columns 117 (B1's right) and 192 (B2's left); C's
  // jambs at 105 (behind B1) and 208 (behind B2).
  EXPECT_EQ((windows{{0, 117, 0, 156}}), windows_of_polygon(m.b1));
  EXPECT_EQ((windows{{192, 320, 0, 160}}), windows_of_polygon(m.b2));
  EXPECT_EQ((windows{{105, 117, 0, 132}, {192, 208, 0, 160}}), windows_of_polygon(m.c));
}

TEST_F(PolygonSort, WindowsPairEachLeftClipWithTheNextRightClip)
{
  // The clips of the camera's node, laid out by hand in a closed room.
  struct clip_case {
    const char* name;
    std::vector<std::pair<uint16, int16>> clips; // in the order they are added
    windows expected;
  } cases[] = {
      {"one opening", {{_clip_left, 100}, {_clip_right, 200}}, {{100, 200, 0, 160}}},
      {"two openings", {{_clip_right, 100}, {_clip_left, 200}}, {{0, 100, 0, 160}, {200, 320, 0, 160}}},
      // At one column a left goes before what is there and a right after:
      // either way the left meets the right and nothing shows between.
      {"right then left at one column", {{_clip_right, 150}, {_clip_left, 150}}, {}},
      {"left then right at one column", {{_clip_left, 150}, {_clip_right, 150}}, {}},
      {"left at the right border", {{_clip_left, 320}}, {}},
      {"right at the left border", {{_clip_right, 0}}, {}},
      {"later left wins", {{_clip_left, 40}, {_clip_left, 90}, {_clip_right, 120}}, {{90, 120, 0, 160}}},
  };
  const int16 room = install_closed_room(map);
  view = test_view(point3d(512, 512, 512), room, 0);
  for (const clip_case& k : cases) {
    SCOPED_TRACE(k.name);
    start_test_frame(view);
    tree().build_visibility_tree();
    visibility_node& root = tree().nodes[0];
    root.clipping_endpoint_count = 0;
    for (const auto& c : k.clips) {
      endpoint_clip clip = {c.first, c.second, {0, 0}};
      root.clipping_endpoints[root.clipping_endpoint_count++] = int16(tree().endpoint_clips.size());
      tree().endpoint_clips.push_back(clip);
    }
    EXPECT_EQ(k.expected, windows_from(sorter().build_clipping_windows(0)));
  }
}

TEST_F(PolygonSort, VerticalLimitsAreTheLeastRestrictiveAcrossTheColumns)
{
  const int16 room = install_closed_room(map);
  view = test_view(point3d(512, 512, 512), room, 0);
  start_test_frame(view);
  tree().build_visibility_tree();

  // Beside the border (rows 0..160 everywhere): P over columns 100..200
  // (rows 20..140) and Q over 150..250 (rows 40..120).
  line_clip p = line_clip(), q = line_clip();
  p.flags = q.flags = _clip_up | _clip_down;
  p.x0 = 100, p.x1 = 200, p.top_y = 20, p.bottom_y = 140;
  q.x0 = 150, q.x1 = 250, q.top_y = 40, q.bottom_y = 120;
  p.top_vector = {-1, -2};
  q.bottom_vector = {3, 4};
  tree().line_clips.push_back(p);
  tree().line_clips.push_back(q);
  sorter().AccumulatedLineClips = {0, 1, 2};

  struct column_case {
    int16 x0, x1, top_y, bottom_y;
  } cases[] = {
      {120, 180, 20, 140}, // P is the tightest at 120 and reaches past 180
      {160, 240, 40, 120}, // Q at 160 reaches 250
      {90, 240, 0, 160},   // only the border at 90, and it reaches everything
      {200, 260, 0, 160},  // Q at 200 reaches 250, where only the border is left: it is the loosest
  };
  for (const column_case& k : cases) {
    SCOPED_TRACE(k.x0);
    clipping_window w = clipping_window();
    sorter().calculate_vertical_clip_data(w, k.x0, k.x1);
    EXPECT_EQ(k.top_y, w.top_y);
    EXPECT_EQ(k.bottom_y, w.bottom_y);
  }
  clipping_window w = clipping_window();
  sorter().calculate_vertical_clip_data(w, 120, 180);
  EXPECT_EQ(-1, w.top.i);
  EXPECT_EQ(-2, w.top.j);
  sorter().calculate_vertical_clip_data(w, 160, 240);
  EXPECT_EQ(3, w.bottom.i);
  EXPECT_EQ(4, w.bottom.j);

  // No columns, no change.
  w.top_y = 7;
  sorter().calculate_vertical_clip_data(w, 200, 200);
  EXPECT_EQ(7, w.top_y);
}

TEST_F(PolygonSort, ColumnsNoClipCoversStopTheFrame)
{
  const int16 room = install_closed_room(map);
  view = test_view(point3d(512, 512, 512), room, 0);
  start_test_frame(view);
  tree().build_visibility_tree();
  sorter().AccumulatedLineClips = {0};
  clipping_window w = clipping_window();
  EXPECT_DEATH(sorter().calculate_vertical_clip_data(w, 330, 340),
               "RenderSortPoly:477: didn\325t find diddly at #330 \\[#330,#340\\]");
}

TEST_F(PolygonSort, PolygonsBehindEachOtherStillEndTheSort)
{
  // A tree only a damaged map gives: under the root, 1 has 2 behind it on
  // one path and 2 has 1 behind it on another.
  std::vector<int16> rooms = map.add_corridor(3, 0, 0, 1024, 1024);
  map.install();
  open_joined_lines();
  view = test_view(point3d(512, 512, 512), rooms[0], 0);
  start_test_frame(view);
  tree().build_visibility_tree();
  tree().nodes.resize(1);
  tree().nodes[0].children = NONE;
  tree().nodes[0].greater = tree().nodes[0].less = tree().nodes[0].shared = NONE;
  const int32 a = tree().find_or_add_child(0, rooms[1]);
  const int32 b = tree().find_or_add_child(0, rooms[2]);
  tree().find_or_add_child(a, rooms[2]);
  tree().find_or_add_child(b, rooms[1]);

  sorter().sort_render_tree();
  const std::vector<int16> order = sorted_polygons();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(rooms[0], order.back());
  EXPECT_EQ(std::set<int16>(order.begin(), order.end()).size(), order.size());
}
