// The set-up's tests: a map of the test's own levels chosen in the data
// directory of the preferences, the preferences the set-up is filled from,
// and the map, the script and the texts put back afterwards.
#ifndef CORVANE_TEST_SETUP_PREFERENCES_FIXTURE_H
#define CORVANE_TEST_SETUP_PREFERENCES_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextStrings.h"
#include "csstrings.h"
#include "game_wad.h"
#include "level_fixtures.h"
#include "map.h"
#include "network_dialogs.h"
#include "network_private.h"
#include "preferences_fixture.h"

// A level of the map, with the entry flags of the game types it suits.
struct map_level {
  const char* name;
  uint32 flags;
};

class SetupPreferencesTest : public PreferencesTest {
protected:
  // The map at map_path, chosen as the environment's; the player "Tester"
  // of colour 3 and team 5; a game of type 0 at difficulty 2 of ten minutes
  // and ten kills, no options, entry point 0, no microphone, script or
  // cheats, not advertised; two players in the world.
  void set_up_map_and_preferences(const map_level* levels, size_t count)
  {
    allocate_world_records();
    map_path = write_map("Arena Map", levels, count);
    copy_string_to_cstring(map_path, environment_prefs->map_file);
    FileSpecifier map(map_path);
    select_map_file(map);

    copy_string_to_pstring("Tester", player_prefs->name, PREFERENCES_NAME_LENGTH);
    player_prefs->color = 3;
    player_prefs->team = 5;
    network_preferences_data& n = *network_prefs;
    n.game_type = 0;
    n.difficulty_level = 2;
    n.game_options = 0;
    n.time_limit = 10 * 1800;
    n.game_is_untimed = false;
    n.kill_limit = 10;
    n.entry_point = 0;
    n.allow_microphone = false;
    n.use_netscript = false;
    n.netscript_file[0] = 0;
    n.cheat_flags = 0;
    n.advertise_on_metaserver = false;
    net_set_use_netscript(false);
    net_set_netscript(nullptr, 0);
    dynamic_world->player_count = 2;
  }

  void TearDown() override
  {
    net_set_use_netscript(false);
    net_set_netscript(nullptr, 0);
    unset_map_file();
    install_builtin_string_sets();
    PreferencesTest::TearDown();
  }

  // A map file of the levels, named name in the data directory; its path.
  std::string write_map(const std::string& name, const map_level* levels, size_t count)
  {
    std::vector<level_records> records;
    for (size_t i = 0; i < count; ++i) {
      level_records level = single_room_level();
      level.info = level_information(levels[i].name, levels[i].flags);
      level.entry_point_flags = levels[i].flags;
      records.push_back(level);
    }
    const std::string path = scratch.file(name);
    std::string why;
    EXPECT_TRUE(write_map_file(path, records, 4, 1, &why)) << why;
    return path;
  }

  std::string map_path;
};

#endif
