// The renderer allocates nothing once the first frame of a level is drawn:
// its growable arrays get their room when the level loads or in that frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "counted_allocations.h"
#include "map.h"
#include "sample_scenes.h"
#include "scenario_writer.h"
#include "view_fixtures.h"
#include "wad_fixtures.h"
#include "world_fixtures.h"

namespace {

class FrameAllocations : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    directory = new wadfx::scratch_dir();
    std::string error;
    ASSERT_TRUE(scenario::write_sample_scenario(directory->path(), error)) << error;
  }
  static void TearDownTestSuite()
  {
    delete directory;
    directory = nullptr;
  }
  static wadfx::scratch_dir* directory;
};
wadfx::scratch_dir* FrameAllocations::directory = nullptr;

// Every scene's frames after its first, with its view effect running on
// where it has one.
TEST_F(FrameAllocations, EverySampleSceneDrawsWithoutAllocatingAfterItsFirstFrame)
{
  const std::vector<render_view::named_scene> scenes = render_view::sample_scenes(directory->path());
  ASSERT_GE(scenes.size(), 10u);
  for (const render_view::named_scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    render_view::scene_renderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.start(scene.s, error)) << error;
    renderer.draw_frame();
    allocation_count counted;
    for (int frame = 0; frame < 20; ++frame)
      renderer.draw_frame();
    EXPECT_EQ(0u, counted.count());
  }
}

// Turning on the spot brings other polygons, walls and sprites into view
// than the first frame showed: the arrays must already hold them.
TEST_F(FrameAllocations, TurningRoundInEachLevelAllocatesNothingAfterTheFirstFrame)
{
  for (const char* name : {"corridor", "sprite_room", "open_area", "liquid_below"}) {
    SCOPED_TRACE(name);
    render_view::scene s;
    ASSERT_TRUE(render_view::sample_scene(directory->path(), name, s));
    render_view::scene_renderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.start(s, error)) << error;
    renderer.draw_frame();
    allocation_count counted;
    for (int step = 0; step < 64; ++step) {
      renderer.turn(8);
      renderer.draw_frame();
    }
    EXPECT_EQ(0u, counted.count());
  }
}

// A hall of 200 narrow rooms in a row, their floors and ceilings stepping,
// seen down its length: more polygons, tree nodes, clip records and windows
// in one frame than the renderer holds before a level is loaded.  Sized as
// the level loader sizes it, its first frame and the frames after allocate
// nothing.
TEST(LevelFrameAllocations, AHallOfTwoHundredRoomsInViewAllocatesNothingOnceLoaded)
{
  allocate_world_records();
  world_map_builder map;
  for (int i = 0; i < 200; ++i) {
    const world_distance x = world_distance(i * 128);
    map.add_rectangle(x, 0, world_distance(x + 128), 1024, world_distance((i % 2) * 32),
                      world_distance(1024 - (i % 3) * 32));
  }
  map.install();
  viewfx::open_joined_lines();
  world_view_state view = viewfx::test_view(point3d(60, 500, 512), 0, 0);
  viewfx::start_test_frame(view);

  size_t most_nodes = 0, most_sorted = 0, most_windows = 0, most_line_clips = 0;
  allocation_count counted;
  for (int frame = 0; frame < 9; ++frame) {
    view = viewfx::test_view(point3d(world_distance(60 + frame), 500, 512), 0, angle(NORMALIZE_ANGLE(4 * frame - 16)));
    std::fill(render_flags.begin(), render_flags.end(), uint16(0));
    viewfx::build_sort_and_place();
    most_nodes = std::max(most_nodes, render_visibility_tree.nodes.size());
    most_sorted = std::max(most_sorted, render_polygon_sorter.SortedNodes.size());
    most_windows = std::max(most_windows, render_visibility_tree.clipping_windows.size());
    most_line_clips = std::max(most_line_clips, render_visibility_tree.line_clips.size());
  }
  EXPECT_EQ(0u, counted.count());
  // The frames saw far down the hall.
  EXPECT_GT(most_sorted, 150u);
  EXPECT_GT(most_nodes, 150u);
  EXPECT_GT(most_windows, 150u);
  EXPECT_GT(most_line_clips, 150u);
}

} // namespace
