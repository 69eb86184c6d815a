// Pictures of the sample scenario's fixed scenes, drawn by the renderer and
// compared pixel for pixel with the ones committed in tests/golden/render.
// With CORVANE_REGENERATE_GOLDEN set (tools/regenerate-golden.sh) they are
// written there instead.
#include <gtest/gtest.h>

#include <cstdlib>

#include "png_image.h"
#include "sample_scenes.h"
#include "scenario_writer.h"
#include "wad_fixtures.h"

namespace {

std::string golden_picture(const std::string& name)
{
  return std::string(CORVANE_SOURCE_DIR) + "/tests/golden/render/" + name + ".png";
}

// Where two pictures of one size first differ, and how many pixels do.
std::string difference(const rgb_image& ours, const rgb_image& golden)
{
  size_t count = 0, first = 0;
  for (size_t i = 0; i < ours.pixels.size(); i += 3)
    if (ours.pixels[i] != golden.pixels[i] || ours.pixels[i + 1] != golden.pixels[i + 1] ||
        ours.pixels[i + 2] != golden.pixels[i + 2]) {
      if (count++ == 0)
        first = i / 3;
    }
  return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first % size_t(ours.width)) + ", " +
         std::to_string(first / size_t(ours.width)) + ")";
}

} // namespace

TEST(RenderGolden, EverySceneDrawsAsCommitted)
{
  const char* regenerate = std::getenv("CORVANE_REGENERATE_GOLDEN");
  wadfx::scratch_dir dir;
  std::string error;
  ASSERT_TRUE(scenario::write_sample_scenario(dir.path(), error)) << error;
  for (const render_view::named_scene& scene : render_view::sample_scenes(dir.path())) {
    SCOPED_TRACE(scene.name);
    rgb_image picture;
    ASSERT_TRUE(render_view::render_scene(scene.s, picture, error)) << error;
    const std::string path = golden_picture(scene.name);
    if (regenerate && *regenerate) {
      EXPECT_TRUE(write_png(path, picture)) << path;
      continue;
    }
    rgb_image golden;
    std::string reason;
    ASSERT_TRUE(read_png(path, golden, reason)) << reason << ": run tools/regenerate-golden.sh";
    ASSERT_EQ(golden.width, picture.width);
    ASSERT_EQ(golden.height, picture.height);
    EXPECT_TRUE(golden.pixels == picture.pixels)
        << "the picture differs from tests/golden/render/" << scene.name << ".png: " << difference(picture, golden);
  }
  if (regenerate && *regenerate)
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
