// Pictures of the sample scenario's fixed scenes, drawn by the renderer and
// compared pixel for pixel with the ones committed in tests/golden/render.
// With CORVANE_REGENERATE_GOLDEN set (tools/regenerate-golden.sh) they are
// written there instead.
#include <gtest/gtest.h>

#include "golden_pictures.h"
#include "png_image.h"
#include "sample_scenes.h"
#include "scenario_writer.h"
#include "wad_fixtures.h"

TEST(RenderGolden, EverySceneDrawsAsCommitted)
{
  wadfx::scratch_dir dir;
  std::string error;
  ASSERT_TRUE(scenario::write_sample_scenario(dir.path(), error)) << error;
  for (const render_view::named_scene& scene : render_view::sample_scenes(dir.path())) {
    SCOPED_TRACE(scene.name);
    rgb_image picture;
    ASSERT_TRUE(render_view::render_scene(scene.s, picture, error)) << error;
    EXPECT_TRUE(golden::matches_golden("render", scene.name, picture));
  }
  if (golden::regenerating())
    GTEST_SKIP() << "regenerated the pictures in tests/golden/render";
}

// The same scene drawn twice from a fresh start gives the same picture, and
// drawing leaves nothing behind that changes the next frame of a still view.
TEST(RenderGolden, AStillViewDrawsTheSamePictureFrameAfterFrame)
{
  wadfx::scratch_dir dir;
  std::string error;
  ASSERT_TRUE(scenario::write_sample_scenario(dir.path(), error)) << error;
  render_view::scene s;
  ASSERT_TRUE(render_view::sample_scene(dir.path(), "corridor", s));
  render_view::scene_renderer renderer;
  ASSERT_TRUE(renderer.start(s, error)) << error;
  renderer.draw_frame();
  rgb_image first, second;
  renderer.picture(first);
  renderer.draw_frame();
  renderer.picture(second);
  EXPECT_TRUE(first.pixels == second.pixels);
}
