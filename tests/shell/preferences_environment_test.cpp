// Applying the environment record's data files, and start-up's reading of
// the preferences.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "game_wad.h"
#include "gp2x_menus.h"
#include "preferences.h"
#include "preferences_fixture.h"
#include "sound_definitions.h"
#include "sound_fixtures.h"
#include "standin_records.h"
#include "wad_fixtures.h"

namespace {

class EnvironmentTest : public PreferencesTest {
protected:
  started_sound_manager sound_manager;
  void SetUp() override
  {
    PreferencesTest::SetUp();
    ASSERT_EQ(run_command("mkdir -p '" + scratch.file("deep/er") + "'"), 0);
    load();
    clear_interface_and_screen_records();
    clear_shapes_headers_read();
  }
  void TearDown() override
  {
    unset_map_file();
    PreferencesTest::TearDown();
  }

  // A map wad with that checksum in its header.
  void write_map(const std::string& path, uint32_t checksum)
  {
    wadfx::layout map = wadfx::one_wad(4, {{wadfx::code("PNTS"), wadfx::pattern(16, checksum)}});
    map.checksum = checksum;
    wadfx::write_file(path, wadfx::build(map).bytes);
  }

  // A file of the kind with that modification date: a shapes file is 32
  // empty collection headers, a sounds file version 1 and "snd2" with that
  // many silent sounds of the old layout.
  void write_dated(const std::string& path, bool shapes, long date, int sounds = 0)
  {
    bytes data(shapes ? 1024 : 260 + 64 * sounds, 0);
    if (!shapes) {
      data[3] = 1;
      std::memcpy(data.data() + 4, "snd2", 4);
      data[9] = uint8_t(sounds);
    }
    write_bytes(path, data);
    ASSERT_EQ(run_command("touch -d @" + std::to_string(date) + " '" + path + "'"), 0);
  }

  // The shapes file whose headers were read last.
  static std::string shapes_file_read()
  {
    return shapes_headers_read().empty() ? std::string("(none read)") : shapes_headers_read().back();
  }
};

} // namespace

TEST_F(EnvironmentTest, TheNamedFilesAreTheOnesUsed)
{
  write_map(scratch.file("Chosen Map"), 0x1111);
  write_dated(scratch.file("Chosen Shapes"), true, 3000000);
  write_dated(scratch.file("Chosen Sounds"), false, 4000000, 3);
  std::strcpy(environment_prefs->map_file, scratch.file("Chosen Map").c_str());
  std::strcpy(environment_prefs->shapes_file, scratch.file("Chosen Shapes").c_str());
  std::strcpy(environment_prefs->sounds_file, scratch.file("Chosen Sounds").c_str());
  environment_prefs->map_checksum = 0x2222; // stale: the path wins

  environment_apply();
  ASSERT_TRUE(map_file_is_set());
  EXPECT_EQ(current_map_file().get_path_string(), scratch.file("Chosen Map"));
  EXPECT_EQ(shapes_file_read(), scratch.file("Chosen Shapes"));
  EXPECT_EQ(number_of_sound_definitions(), 3) << "the chosen sounds file is read";
}

TEST_F(EnvironmentTest, AMovedFileIsFoundAgainByItsChecksumOrDate)
{
  write_map(scratch.file("deep/er/Moved Map"), 0x5EED);
  write_dated(scratch.file("deep/Moved Shapes"), true, 5000000);
  write_dated(scratch.file("deep/er/Moved Sounds"), false, 6000000, 5);
  std::strcpy(environment_prefs->map_file, "/gone/Map");
  std::strcpy(environment_prefs->shapes_file, "/gone/Shapes");
  std::strcpy(environment_prefs->sounds_file, "");
  environment_prefs->map_checksum = 0x5EED;
  environment_prefs->shapes_mod_date = 5000000;
  environment_prefs->sounds_mod_date = 6000000;

  environment_apply();
  ASSERT_TRUE(map_file_is_set());
  EXPECT_EQ(current_map_file().get_path_string(), scratch.file("deep/er/Moved Map"));
  EXPECT_EQ(shapes_file_read(), scratch.file("deep/Moved Shapes"));
  EXPECT_EQ(number_of_sound_definitions(), 5) << "the moved sounds file is read";
  // The record keeps the stored path, so the search is made again next time.
  EXPECT_STREQ(environment_prefs->map_file, "/gone/Map");
}

TEST_F(EnvironmentTest, WithNothingFoundTheDefaultMapIsUsedAndNothingElseChanges)
{
  std::strcpy(environment_prefs->map_file, "/gone/Map");
  std::strcpy(environment_prefs->shapes_file, "/gone/Shapes");
  std::strcpy(environment_prefs->sounds_file, "/gone/Sounds");
  environment_prefs->map_checksum = 0xABCDEF;
  environment_prefs->shapes_mod_date = 1;
  environment_prefs->sounds_mod_date = 1;
  const int16 sounds_before = number_of_sound_definitions();

  environment_apply();
  ASSERT_TRUE(map_file_is_set());
  EXPECT_EQ(current_map_file().get_path_string(), scratch.file("Map"));
  EXPECT_TRUE(shapes_headers_read().empty());
  EXPECT_EQ(number_of_sound_definitions(), sounds_before) << "no sounds file is read";
}

TEST_F(EnvironmentTest, StartUpLinksTheParsersOnceAndReadsTheControlSchemeAfterTheFile)
{
  // "./gp2x.conf" of the working directory: scheme 2, which replaces the
  // preferences' scheme 1 and chooses the button map.
  write_preferences("<sole_prefs><player color=\"4\"/><input controlsetup=\"1\"/></sole_prefs>");
  char kept[4096];
  ASSERT_NE(nullptr, getcwd(kept, sizeof kept));
  ASSERT_EQ(0, chdir(scratch.file("").c_str()));
  input_prefs->control_scheme = 2;
  input_prefs->invert = false;
  ASSERT_TRUE(write_control_scheme_file());
  testing::internal::CaptureStderr();
  initialize_preferences();
  input_prefs->control_scheme = 0;
  initialize_preferences(); // a second call reads nothing again
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(0, chdir(kept));
  EXPECT_EQ(player_prefs->color, 4);
  EXPECT_EQ(0, input_prefs->control_scheme) << "read once only";
  EXPECT_FALSE(input_prefs->invert) << "the file's inversion replaces the preferences'";
  for (int row = 0; row < 14; ++row)
    for (int column = 0; column < 2; ++column)
      EXPECT_EQ(builtin_control_schemes[2][row][column], gp2x_button_map[row][column]) << row << "," << column;
}
