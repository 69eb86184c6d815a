// Whole screens of the sample scenario composed on SDL's dummy display (the
// world doubled into the view area, the HUD, the map, a terminal), compared
// pixel for pixel with the pictures committed in tests/golden/screen.  With
// CORVANE_REGENERATE_GOLDEN set (tools/regenerate-golden.sh) they are written
// there instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "composed_scenes.h"
#include "golden_pictures.h"
#include "images_writer.h"
#include "scenario_writer.h"
#include "wad_fixtures.h"

namespace {

using ComposedGolden = golden::SampleScenarioScreen<render_view::composed_screen>;

TEST_F(ComposedGolden, EveryScreenComposesAsCommitted)
{
  for (const render_view::composed_scene& scene : render_view::composed_scenes()) {
    SCOPED_TRACE(scene.name);
    rgb_image frame;
    std::string error;
    ASSERT_TRUE(screen.compose(scene, frame, error)) << error;
    ASSERT_EQ(640, frame.width);
    ASSERT_EQ(480, frame.height);
    EXPECT_TRUE(golden::matches_golden("screen", scene.name, frame));
  }
  if (golden::regenerating())
    GTEST_SKIP() << "regenerated the pictures in tests/golden/screen";
}

// The chapter pictures fill the screen with what the data builder drew, to
// within the 16-bit screen's steps, whether stored at 8 or at 32 bits.
TEST_F(ComposedGolden, ChapterPicturesShowTheBuildersPictures)
{
  for (const render_view::composed_scene& scene : render_view::composed_scenes()) {
    if (scene.view != render_view::composed_view::chapter)
      continue;
    SCOPED_TRACE(scene.name);
    rgb_image frame;
    std::string error;
    ASSERT_TRUE(screen.compose(scene, frame, error)) << error;
    const scenario::indexed_picture drawn = scenario::sample_chapter_picture(scene.level);
    ASSERT_EQ(frame.width, drawn.width);
    ASSERT_EQ(frame.height, drawn.height);
    size_t off = 0;
    for (size_t i = 0; i < drawn.pixels.size(); ++i) {
      const scenario::rgb8& c = drawn.palette[drawn.pixels[i]];
      const uint8* shown = &frame.pixels[3 * i];
      off += std::abs(shown[0] - c.red) > 8 || std::abs(shown[1] - c.green) > 8 || std::abs(shown[2] - c.blue) > 8;
    }
    EXPECT_EQ(0u, off) << "pixels far from the drawn colours";
  }
}

} // namespace
