// The sample scenario's map files as the engine's file kinds know them, and
// a game saved on the sample "Map" finding that map again by its checksum.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "csalerts.h"
#include "dynamic_limits.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "map.h"
#include "player.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "standin_records.h"
#include "wad.h"
#include "wad_fixtures.h"
#include "world.h"

namespace {

TEST(SampleSavedGame, EveryMapFileOfTheScenarioIsAMapAndASavedGameFindsItByChecksum)
{
  wadfx::scratch_dir dir;
  std::string error;
  ASSERT_TRUE(scenario::write_sample_scenario(dir.path(), error)) << error;
  const std::string map_path = dir.file(scenario::SAMPLE_MAP_FILE_NAME);
  for (const char* name : {scenario::SAMPLE_MAP_FILE_NAME, scenario::SAMPLE_MAP_VERSION_1_FILE_NAME}) {
    FileSpecifier file(dir.file(name));
    EXPECT_EQ(_file_type_map, file.get_file_type()) << name;
  }

  build_trig_tables();
  allocate_world_records();
  resize_dynamic_limit_arrays();
  reset_world_for_new_game();
  reset_level_loader_state();
  unset_map_file();
  FileSpecifier saved_games(dir.path());
  saved_games_dir = saved_games;

  FileSpecifier map(map_path);
  select_map_file(map);
  game_setup_data setup = game_setup_data();
  setup.initial_random_seed = 5;
  player_start_data start = player_start_data();
  snprintf(start.name, sizeof(start.name), "Sampler");
  entry_point entry = entry_point();
  entry.level_number = 0;
  ASSERT_TRUE(new_game(1, false, &setup, &start, &entry));

  const std::string save_path = dir.file("Saved on the sample");
  FileSpecifier save(save_path);
  ASSERT_TRUE(write_saved_game(save));
  EXPECT_EQ(wad_file_checksum(map), wad_file_parent_checksum(save));
  // A saved game is no map, though it holds levels' tags.
  EXPECT_EQ(_file_type_none, save.get_file_type());

  // From another map, on a search path of the scenario's folder.
  const std::vector<FileSpecifier> kept_path = data_search_path;
  data_search_path = {FileSpecifier(dir.path())};
  FileSpecifier other(dir.file(scenario::SAMPLE_MAP_VERSION_1_FILE_NAME));
  select_map_file(other);
  EXPECT_TRUE(restore_saved_game(save));
  EXPECT_EQ(map_path, current_map_file().get_path_string());
  data_search_path = kept_path;

  unset_map_file();
  initialize_players();
  saved_games_dir = FileSpecifier();
}

} // namespace
