// The preference records: their defaults, the player's default name, and
// the modifier queries the game flow asks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "preferences.h"
#include "preferences_fixture.h"
#include "wad_fixtures.h"

namespace {

// The name is a length-prefixed string: byte 0 holds the count and the text starts at byte 1, so
// "alice" is stored as 5 followed by its letters. Building the string from the count means no
// terminator is needed.
std::string player_name()
{
  return std::string(reinterpret_cast<const char*>(player_prefs->name + 1), player_prefs->name[0]);
}

} // namespace

// Goes record by record through graphics, player, input, sound, network and environment. Nearly
// all checks are EXPECT, so one run lists each default that changed instead of stopping at the
// first.
TEST_F(PreferencesTest, WithoutAFileEveryRecordHoldsItsDefaults)
{
  EXPECT_EQ(load(), "");

  const screen_mode_data& mode = graphics_prefs->screen_mode;
  EXPECT_EQ(mode.size, 2);
  EXPECT_EQ(mode.acceleration, 0);
  EXPECT_FALSE(mode.high_resolution); // the handheld's, forced after the defaults
  EXPECT_FALSE(mode.fullscreen);
  EXPECT_EQ(mode.bit_depth, 16);
  EXPECT_EQ(mode.gamma_level, 2);
  // The spare words are compared too, so leftover memory in the record would show up here.
  for (int16 unused : mode.unused)
    EXPECT_EQ(unused, 0);
  EXPECT_FALSE(graphics_prefs->double_corpse_limit);

  EXPECT_EQ(player_name(), "tester");
  EXPECT_EQ(player_prefs->color, 0);
  EXPECT_EQ(player_prefs->team, 0);
  EXPECT_EQ(player_prefs->last_time_ran, 0u);
  EXPECT_EQ(player_prefs->difficulty_level, 2);
  EXPECT_FALSE(player_prefs->background_music);
  const chase_cam_data* chase_cam = get_chase_cam_settings();
  // Addresses are compared, not contents: the getter has to hand out the field inside the player
  // record, so that a change made through the pointer changes the preference itself.
  EXPECT_EQ(chase_cam, &player_prefs->chase_cam);
  EXPECT_EQ(chase_cam->behind, 1536);
  EXPECT_EQ(chase_cam->upward, 0);
  EXPECT_EQ(chase_cam->rightward, 0);
  EXPECT_EQ(chase_cam->flags, 0);
  // 0.5, 0 and 1 are exact in binary floating point, so plain equality needs no tolerance.
  EXPECT_EQ(chase_cam->damping, 0.5f);
  EXPECT_EQ(chase_cam->spring, 0.0f);
  EXPECT_EQ(chase_cam->opacity, 1.0f);
  const crosshair_data* crosshairs = get_crosshair_settings();
  EXPECT_EQ(crosshairs, &player_prefs->crosshairs);
  EXPECT_EQ(crosshairs->color.red, 65535);
  EXPECT_EQ(crosshairs->color.green, 65535);
  EXPECT_EQ(crosshairs->color.blue, 65535);
  EXPECT_EQ(crosshairs->thickness, 2);
  EXPECT_EQ(crosshairs->from_center, 8);
  EXPECT_EQ(crosshairs->length, 16);
  EXPECT_EQ(crosshairs->shape, 0);
  EXPECT_EQ(crosshairs->opacity, 0.5f);

  EXPECT_EQ(input_prefs->input_device, 0);
  EXPECT_EQ(input_prefs->modifiers, 0x0001); // always run, nothing else
  EXPECT_EQ(input_prefs->sens_horizontal, 65536);
  EXPECT_EQ(input_prefs->sens_vertical, 65536);
  EXPECT_TRUE(input_prefs->mouse_acceleration);
  // One value per button. If the maximum grew, the added buttons would be expected to be 0; if it
  // shrank, this list would no longer compile.
  const int16 button_actions[MAXIMUM_MOUSE_BUTTONS] = {1, 2, 0, 0, 0};
  for (int b = 0; b < MAXIMUM_MOUSE_BUTTONS; ++b)
    EXPECT_EQ(input_prefs->mouse_button_actions[b], button_actions[b]) << b;
  EXPECT_EQ(input_prefs->control_scheme, 0);
  EXPECT_TRUE(input_prefs->invert);

  EXPECT_EQ(sound_prefs->channel_count, 8);
  EXPECT_EQ(sound_prefs->volume, 2);
  // 0x3B is 32 + 16 + 8 + 2 + 1: bits 0, 1, 3, 4 and 5 are set, and bit 2 is clear.
  EXPECT_EQ(sound_prefs->flags, 0x3B);
  EXPECT_EQ(sound_prefs->pitch, 65536);
  EXPECT_EQ(sound_prefs->music_volume, 4);

  const network_preferences_data& n = *network_prefs;
  EXPECT_TRUE(n.allow_microphone);
  EXPECT_FALSE(n.game_is_untimed);
  EXPECT_EQ(n.type, 3);
  EXPECT_EQ(n.game_type, 0);
  EXPECT_EQ(n.difficulty_level, 2);
  EXPECT_EQ(n.game_options, 0x159F);
  EXPECT_EQ(n.time_limit, 18000);
  EXPECT_EQ(n.kill_limit, 10);
  EXPECT_EQ(n.entry_point, 0);
  EXPECT_FALSE(n.autogather);
  EXPECT_FALSE(n.join_by_address);
  // Looks at the whole array, not just up to the first zero. ASSERT ends the test at the first
  // stray byte, which avoids a failure for each character but also skips the checks below.
  for (char c : n.join_address)
    ASSERT_EQ(c, 0);
  EXPECT_EQ(n.game_port, 4226);
  EXPECT_EQ(n.game_protocol, _network_game_protocol_star);
  EXPECT_TRUE(n.use_speex_encoder);
  EXPECT_EQ(n.speex_encoder_quality, 2);
  EXPECT_EQ(n.speex_encoder_complexity, 1);
  EXPECT_FALSE(n.use_netscript);
  EXPECT_STREQ(n.netscript_file, "");
  EXPECT_EQ(n.cheat_flags, 7);
  EXPECT_FALSE(n.advertise_on_metaserver);

  const environment_preferences_data& e = *environment_prefs;
  EXPECT_EQ(std::string(e.map_file), scratch.file("Map"));
  EXPECT_EQ(std::string(e.shapes_file), scratch.file("Shapes"));
  EXPECT_EQ(e.map_checksum, 0u); // not a wad
  EXPECT_TRUE(e.group_by_directory);
  EXPECT_FALSE(e.reduce_singletons);
  EXPECT_TRUE(e.non_vantro_warning);
}

// Calls the defaults function directly on a record of its own, so nothing that load does can
// affect the result. Each file gets a different checksum or date, so a value taken from the wrong
// file fails.
TEST_F(PreferencesTest, EnvironmentDefaultsTakeTheDefaultFilesChecksumsAndDates)
{
  wadfx::layout map = wadfx::one_wad(4, {{wadfx::code("PNTS"), wadfx::pattern(12, 1)}});
  // Set on the layout before build turns it into bytes. The physics value below has its top bit
  // set, so it also shows that all 32 bits survive.
  map.checksum = 0x12345678;
  wadfx::layout physics = wadfx::one_wad(4, {{wadfx::code("PXpx"), wadfx::pattern(8, 2)}});
  physics.checksum = 0x9ABCDEF0;
  wadfx::write_file(scratch.file("Map"), wadfx::build(map).bytes);
  wadfx::write_file(scratch.file("Physics Model"), wadfx::build(physics).bytes);
  write_bytes(scratch.file("Sounds"), {1, 2, 3});
  // The dates are set after the files are written, because writing a file renews its date. The @
  // form counts seconds since 1970, which is what the date fields are compared with. The && chain
  // makes a failure of any step fail the assertion.
  ASSERT_EQ(run_command("mkdir -p '" + scratch.file("Themes/Default") + "' && touch -d @1000000 '" +
                        scratch.file("Shapes") + "' && touch -d @2000000 '" + scratch.file("Sounds") + "'"),
            0);

  // Declared without values, so what is compared below has to come from the call.
  environment_preferences_data e;
  default_environment_preferences(&e);
  EXPECT_EQ(std::string(e.map_file), scratch.file("Map"));
  EXPECT_EQ(std::string(e.physics_file), scratch.file("Physics Model"));
  EXPECT_EQ(std::string(e.shapes_file), scratch.file("Shapes"));
  EXPECT_EQ(std::string(e.sounds_file), scratch.file("Sounds"));
  EXPECT_EQ(std::string(e.theme_dir), scratch.file("Themes/Default"));
  EXPECT_EQ(e.map_checksum, 0x12345678u);
  EXPECT_EQ(e.physics_checksum, 0x9ABCDEF0u);
  EXPECT_EQ(e.shapes_mod_date, 1000000u);
  EXPECT_EQ(e.sounds_mod_date, 2000000u);
}

TEST_F(PreferencesTest, EnvironmentPathsAreCutTo255Characters)
{
  // A data directory whose path is longer than the fields hold.
  std::string deep = scratch.path();
  // Each turn adds 39 characters, so a shorter start ends between 300 and 338. The length comes
  // from many short directory names because file systems limit a single name, often to 255 bytes.
  while (deep.size() < 300)
    deep += "/directory_of_forty_characters_to_reach";
  ASSERT_EQ(run_command("mkdir -p '" + deep + "' && touch '" + deep + "/Map' '" + deep + "/Shapes'"), 0);
  // Replaces the whole search path, leaving the long directory as the one place to look for the
  // default files.
  data_search_path = {FileSpecifier(deep)};

  environment_preferences_data e;
  default_environment_preferences(&e);
  const std::string map = deep + "/Map";
  // The directory alone passes 255 characters, so the cut falls inside it and "/Map" is lost
  // altogether. strlen also depends on the terminator still fitting after the cut.
  EXPECT_EQ(std::strlen(e.map_file), 255u);
  EXPECT_EQ(std::string(e.map_file), map.substr(0, 255));
  EXPECT_EQ(std::strlen(e.shapes_file), 255u);
  EXPECT_EQ(std::string(e.shapes_file), (deep + "/Shapes").substr(0, 255));
}

TEST_F(PreferencesTest, DefaultPlayerNameComesFromTheLoginName)
{
  struct name_case {
    const char* login; // null: the system has none
    std::string name;
  };
  // A missing login and an empty one both give the fallback name. The 40-character login is cut to
  // 32, its 26 letters and "012345", while one of exactly 32 is kept whole, which pins the limit
  // from both sides.
  const name_case cases[] = {
      {"alice", "alice"},
      {nullptr, "Vesk User"},
      {"", "Vesk User"},
      {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwxyz012345"},
      {"exactly_thirty_two_characters_xx", "exactly_thirty_two_characters_xx"},
  };
  for (const name_case& c : cases) {
    // The lambda captures nothing, so it can reach the row's login only through a variable with
    // static storage.
    static const char* current;
    current = c.login;
    preferences_login_name = [] { return current; };
    // The name is worked out while the defaults are filled in, so each login needs a fresh load
    // after the hook is set.
    load();
    EXPECT_EQ(player_name(), c.name) << (c.login ? c.login : "(none)");
    EXPECT_LE(player_prefs->name[0], PREFERENCES_NAME_LENGTH);
  }
}

TEST_F(PreferencesTest, ModifierQueriesFollowTheBitsUnlessTheStandardOnesAreForced)
{
  struct query_case {
    uint16 modifiers;
    bool forced;
    bool dont_switch;
    bool dont_recenter;
    bool recording_allowed;
  };
  // 0x0004 stops weapon switching and 0x0020 stops recentering; either one also rules out
  // recording, and 0x0024 does all three. Forcing gives the answers of the first row whatever the
  // bits say. The last row repeats 0xFFFF without forcing, to show that the player's own bits
  // count again after the release.
  const query_case cases[] = {
      {0x0001, false, false, false, true}, // the defaults
      {0x0004, false, true, false, false},
      {0x0020, false, false, true, false},
      {0x0024, false, true, true, false},
      {0x001B, false, false, false, true}, // run, swim, mouse and sounds bits play no part
      {0x0004, true, false, false, true},
      {0x0020, true, false, false, true},
      {0xFFFF, true, false, false, true},
      {0xFFFF, false, true, true, false},
  };
  for (const query_case& c : cases) {
    input_prefs->modifiers = c.modifiers;
    // Forcing is set one way or the other for each row, so no row depends on the one before. The
    // last row releases it, so the loop does not end with it in force.
    if (c.forced)
      force_standard_input_modifiers();
    else
      release_standard_input_modifiers();
    // The modifiers print in decimal: 0x0024 appears as 36.
    SCOPED_TRACE(testing::Message() << "modifiers " << c.modifiers << (c.forced ? " forced" : ""));
    EXPECT_EQ(input_modifier_dont_switch_weapons(), c.dont_switch);
    EXPECT_EQ(input_modifier_dont_auto_recenter(), c.dont_recenter);
    EXPECT_EQ(single_player_film_recording_allowed(), c.recording_allowed);
  }
}

// Changes one field in each of four records, in memory only, then loads again. A load that merely
// kept existing records would leave the changed values standing.
TEST_F(PreferencesTest, EveryReadingStartsFromTheDefaults)
{
  load();
  // Each new value differs from its default, for example 99 against a kill limit of 10, so a field
  // that was not reset cannot pass by chance.
  player_prefs->color = 5;
  network_prefs->kill_limit = 99;
  input_prefs->modifiers = 0x24;
  environment_prefs->non_vantro_warning = false;
  load();
  EXPECT_EQ(player_prefs->color, 0);
  EXPECT_EQ(network_prefs->kill_limit, 10);
  EXPECT_EQ(input_prefs->modifiers, 0x0001);
  EXPECT_TRUE(environment_prefs->non_vantro_warning);
}
