// Games on map files for the tests of new games, level changes and saved
// games: map files written in a scratch directory with the level fixtures,
// the world and the loader as at program start, the interface's and the
// screen's records emptied, and a single-player game started the way the
// shell starts one.
#ifndef CORVANE_TESTS_GAME_FIXTURE_H
#define CORVANE_TESTS_GAME_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "FileHandler.h"
#include "csalerts.h"
#include "dynamic_limits.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "interface.h"
#include "level_fixtures.h"
#include "map.h"
#include "monster_fixtures.h"
#include "physics_models.h"
#include "player.h"
#include "preferences.h"
#include "images_fixtures.h"
#include "standin_records.h"
#include "wad_fixtures.h"
#include "world.h"
#include "heard_steps.h"
#include "script_watch.h"
#include "script_state.h"
#include "world_call_recorder.h"

class GameFixture : public ::testing::Test {
public:
  void SetUp() override
  {
    build_trig_tables();
    allocate_world_records();
    resize_dynamic_limit_arrays();
    reset_world_for_new_game();
    // The program's own definitions, whatever an earlier test's world wrote
    // into them (a detonation keeps its damage scale in its definition).
    restore_builtin_tables();
    forget_games();
    saved_games_dir = FileSpecifier(dir.path());
    // The images file start-up opens: the HUD asks it for its panel.
    open_images_file();
    load_script_watch();
    heard.act(&world_services::net_load_next_level, load_level_as_host);
  }
  void TearDown() override
  {
    load_script_text(nullptr, 0);
    forget_games();
    restore_builtin_tables();
    saved_games_dir = FileSpecifier();
  }

  // The network's level transfer as its host does it, whatever network the
  // engine has: the current map file's level through its flat form.
  static bool load_level_as_host(const entry_point* entry)
  {
    uint8* data = flat_map_data_for_level(entry);
    return data && flat_map_to_level(data, flat_map_data_length(data));
  }

  static void restore_builtin_tables()
  {
    restore_builtin_physics_definitions();
    for (int i = 0; i < NUMBER_OF_PHYSICS_MODELS; ++i)
      physics_models[i] = builtin_physics_models[i];
  }

  static void forget_games()
  {
    initialize_players();
    reset_level_loader_state();
    unset_map_file();
    FileSpecifier none;
    select_physics_file(none);
    game_is_networked = false;
    set_pending_game_state(_game_in_progress, true);
    environment_prefs->non_vantro_warning = true;
    clear_interface_and_screen_records();
    game_error_clear();
  }

  // A map file of the scratch directory with the levels (74 bytes of
  // directory data each, wad version 4, data version 1); its level scripts,
  // in a resource fork beside it, load the watching script at every level
  // start.
  std::string write_map(const std::vector<level_records>& levels, const std::string& name = "Map")
  {
    const std::string path = dir.file(name);
    std::string why;
    EXPECT_TRUE(write_map_file(path, levels, 4, 1, &why)) << why;
    write_bytes(path + ".resources", build_resource_fork(script_watch_resources()));
    return path;
  }
  static void choose_map(const std::string& path)
  {
    FileSpecifier file(path);
    select_map_file(file);
  }

  // A player start of the team in the polygon.
  static map_object player_start(int16 team, int16 polygon, world_distance x, world_distance y, int16 facing = 0)
  {
    map_object start = map_object();
    start.type = _saved_player;
    start.index = team;
    start.polygon_index = polygon;
    start.location = {x, y, 0};
    start.facing = facing;
    return start;
  }
  // One room whose floor is an exit to the level (256: the end of the
  // game), with a start of team 0 in its middle.
  static level_records exit_room(const char* name, int16 destination, uint32 entry_point_flags = 1)
  {
    level_records level = single_room_level();
    level.polygons[0].type = _polygon_is_automatic_exit;
    level.polygons[0].permutation = destination;
    level.objects = {player_start(0, 0, 512, 512)};
    level.info = level_information(name, entry_point_flags);
    level.entry_point_flags = entry_point_flags;
    return level;
  }

  static entry_point entry_for(int16 level_number, const char* name = "")
  {
    entry_point entry = entry_point();
    entry.level_number = level_number;
    memcpy(entry.level_name, name, std::min(strlen(name), sizeof(entry.level_name) - 1));
    return entry;
  }
  static game_setup_data setup_with_seed(int16 seed)
  {
    game_setup_data setup = game_setup_data();
    setup.initial_random_seed = seed;
    setup.difficulty_level = 2;
    setup.game_options = 0x10;
    return setup;
  }
  static player_start_data start_for(int16 team, int16 color, int16 identifier, const char* name)
  {
    player_start_data start = player_start_data();
    start.team = team;
    start.color = color;
    start.identifier = identifier;
    memcpy(start.name, name, std::min(strlen(name), sizeof(start.name) - 1));
    return start;
  }
  // A single-player game on the level of the current map file.
  static bool start_single_game(int16 level_number, int16 seed = 7)
  {
    const game_setup_data setup = setup_with_seed(seed);
    const player_start_data start = start_for(0, 2, 5, "Ripley");
    const entry_point entry = entry_for(level_number);
    return new_game(1, false, &setup, &start, &entry);
  }

  // Ticks of every player's update with the flags.
  static void tick_players(int ticks, uint32 flags = 0)
  {
    for (int t = 0; t < ticks; ++t) {
      ActionQueues queues(MAXIMUM_NUMBER_OF_PLAYERS, 4, true);
      for (int16 i = 0; i < dynamic_world->player_count; ++i)
        queues.enqueue(i, &flags, 1);
      update_players(&queues, false);
    }
  }

  // The world's own steps: entering a level runs the level script's load
  // procedure (and its init procedure unless a saved game is resumed), which
  // show their messages; leaving a level runs the level-leaving hook.
  static constexpr auto LEVEL_ENTERED = &world_services::show_screen_message;
  static constexpr auto LEVEL_LEFT = &world_services::script_hook_level_leaving;
  // Whether a saved game was resumed, for each level entry since the last
  // clear.
  std::vector<int32> level_entries() const { return level_entries_heard(heard); }

  // The world's calls, the interface's and the screen's records heard
  // since, none.
  void clear_calls()
  {
    clear_interface_and_screen_records();
    heard.clear();
  }

  // Whether the world's entries come in this order among the calls since
  // the last clear (others between).
  bool called_in_order(const std::vector<heard_step>& steps) const { return heard_in_order(heard, steps); }
  template <typename Entry>
  int count_of(Entry world_services::*member) const
  {
    return int(heard.calls_of(member).size());
  }

  // The world's outward calls.
  world_call_recorder heard;
  MonsterDefinitionsKept kept_definitions;
  wadfx::scratch_dir dir;
};

#endif
