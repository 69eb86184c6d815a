// Dialogs of the sample scenario in its two themes, run headless and taken
// from the screen, compared pixel for pixel with the pictures committed in
// tests/golden/dialogs.  With CORVANE_REGENERATE_GOLDEN set
// (tools/regenerate-golden.sh) they are written there instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sys/wait.h>

#include "dialog_scenes.h"
#include "golden_pictures.h"
#include "own_programs.h"
#include "png_image.h"
#include "scenario_writer.h"
#include "wad_fixtures.h"

namespace {

// The program's exit status.
int run_dialog_view(const std::string& arguments)
{
  const int status = std::system((ownprog::command(CORVANE_DIALOG_VIEW) + " " + arguments).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using DialogGolden = golden::SampleScenarioScreen<dialog_view::dialog_screen>;

TEST_F(DialogGolden, EveryDialogDrawsAsCommitted)
{
  for (const dialog_view::dialog_scene& scene : dialog_view::dialog_scenes()) {
    SCOPED_TRACE(scene.name);
    rgb_image picture;
    std::string error;
    ASSERT_TRUE(screen.capture(scene, picture, error)) << error;
    EXPECT_TRUE(golden::matches_golden("dialogs", scene.name, picture));
  }
  if (golden::regenerating())
    GTEST_SKIP() << "regenerated the pictures in tests/golden/dialogs";
}

// The same dialog taken twice gives the same picture, and the two themes
// draw it differently.
TEST_F(DialogGolden, APictureIsTheSameEachTimeAndTheThemesDiffer)
{
  dialog_view::dialog_scene in_default, in_sample;
  ASSERT_TRUE(dialog_view::find_dialog_scene("alert_default", in_default));
  ASSERT_TRUE(dialog_view::find_dialog_scene("alert_slate", in_sample));
  rgb_image first, again, other;
  std::string error;
  ASSERT_TRUE(screen.capture(in_default, first, error)) << error;
  ASSERT_TRUE(screen.capture(in_sample, other, error)) << error;
  ASSERT_TRUE(screen.capture(in_default, again, error)) << error;
  EXPECT_EQ(first.width, again.width);
  EXPECT_EQ(first.pixels, again.pixels);
  EXPECT_NE(first.pixels, other.pixels);
}

// The program writes the picture the library takes.
TEST_F(DialogGolden, TheProgramWritesTheDialogsPicture)
{
  wadfx::scratch_dir out;
  const std::string png = out.file("alert.png");
  ASSERT_EQ(0, run_dialog_view("--data '" + scratch->path() + "' --dialog alert_slate --out '" + png + "'"));
  rgb_image written_picture, taken;
  std::string reason, error;
  ASSERT_TRUE(read_png(png, written_picture, reason)) << reason;
  dialog_view::dialog_scene scene;
  ASSERT_TRUE(dialog_view::find_dialog_scene("alert_slate", scene));
  ASSERT_TRUE(screen.capture(scene, taken, error)) << error;
  EXPECT_EQ(taken.width, written_picture.width);
  EXPECT_EQ(taken.pixels, written_picture.pixels);
  EXPECT_EQ(2, run_dialog_view("--data '" + scratch->path() + "' --dialog none --out '" + png + "' 2>/dev/null"));
}

} // namespace
