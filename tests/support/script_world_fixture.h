// A small world for the level script's instructions on the player, the map
// and the monsters: rooms 0, 1 and 2 of 1024 along +x and room 3 beyond them
// a door (platform 0, tag 5), lights 0 (on, untagged) and 1 (off, tag 5),
// one player made through player_create and selected as local and viewed,
// and the world's services heard, with a screen whose view size the tests
// set (sizes 0 to 2 show the HUD, 3 is the same view without it).
//
// An instruction runs as a line of a compiled script:
//   run("Set_Life v0", {150})
// compiles "v0: Define 0" (one such line per variable, v0, v1, ...) and the
// line, gives the variables the values, and runs the line's instruction.
#ifndef CORVANE_TESTS_SCRIPT_WORLD_FIXTURE_H
#define CORVANE_TESTS_SCRIPT_WORLD_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionQueues.h"
#include "devices.h"
#include "effects.h"
#include "items.h"
#include "level_fixtures.h"
#include "lightsource.h"
#include "map.h"
#include "media.h"
#include "monsters.h"
#include "objects.h"
#include "pathfinding.h"
#include "platforms.h"
#include "player.h"
#include "projectiles.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "solenari2.h"
#include "world.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"

class ScriptWorld : public testing::Test {
public:
  static constexpr int16 DOOR_POLYGON = 3;
  static constexpr int16 TAG = 5;
  // A door (platform type 0) closed at creation and controlled by players.
  static constexpr uint32 DOOR_FLAGS = 0x400E0AA;

  static void SetUpTestSuite() { start_world_subsystems(); }

  void SetUp() override
  {
    start_world_subsystems();
    build_world();
    view_size_now = 1;
    applied_sizes().clear();
    heard.reset(new world_call_recorder(screen_table()));
  }
  void TearDown() override
  {
    heard.reset();
    discard_script();
    reset_all_action_queues();
    monsters.zero_all();
    platforms.release();
    lights.release();
    initialize_players();
    local_player_index = current_player_index = NONE;
    local_player = current_player = nullptr;
    dynamic_world->player_count = 0;
  }

  // The world as SetUp builds it, from scratch.
  static void build_world()
  {
    build_trig_tables();
    allocate_world_records();
    world_map_builder map;
    map.add_corridor(3, 0, 0, 1024, 1024);
    map.add_rectangle(3072, 0, 4096, 1024);
    map.install();
    monsters.zero_all();
    projectiles.zero_all();
    effects.zero_all();
    medias.release();
    free_all_paths();
    random_seed_store(1234);
    dynamic_world->tick_count = 0;
    dynamic_world->game_information.difficulty_level = 2;

    lights.assign_zeroed(4);
    EXPECT_EQ(new_light(steady_light(FIXED_ONE)), 0);
    static_light_data tagged = steady_light(FIXED_ONE, false);
    tagged.tag = TAG;
    EXPECT_EQ(new_light(tagged), 1);
    platforms.assign_zeroed(4);
    EXPECT_EQ(new_platform(platform_description(0, DOOR_FLAGS, 100, 30, NONE, NONE, TAG), DOOR_POLYGON), 0);

    map_objects.assign_zeroed(1);
    map_object start = map_object();
    start.type = _saved_player;
    start.polygon_index = 0;
    start.location = {512, 512, 0};
    map_objects[0] = start;
    initialize_players();
    EXPECT_EQ(player_create(0, 0, 0), 0);
    select_local_player(0);
    select_viewed_player(0);
  }

  // Compiles the variables' Define lines and the line, gives the variables
  // their values and runs the line.
  static void run(const std::string& line, const std::vector<float>& variables = {})
  {
    std::string text;
    for (size_t i = 0; i < variables.size(); ++i)
      text += "v" + std::to_string(i) + ": Define 0\n";
    text += line + "\n";
    ASSERT_EQ(1, load_script_text(text.c_str(), text.size()));
    for (float value : variables)
      define_script_variable(value);
    int32 count = 0;
    script_instruction_list(&count);
    ASSERT_EQ(int32(variables.size()) + 1, count) << line;
    ASSERT_EQ(1, execute_script_instruction(count - 1));
  }
  static float variable(int32 index) { return get_script_variable(index); }

  static player_data* player() { return player_data_at(0); }
  static platform_data* door() { return platform_data_at(0); }

  // ---- The screen the tests set ----

  static int16 view_size_now;
  static std::vector<int16>& applied_sizes()
  {
    static std::vector<int16> sizes;
    return sizes;
  }
  // The world's own table, with a view size of the test's own.
  static const world_services& screen_table()
  {
    static world_services table = [] {
      world_services t = empty_world_services();
      t.view_size = []() { return view_size_now; };
      t.view_size_without_hud = [](int16 size) { return size < 3 ? int16(3) : size; };
      t.apply_view_size = [](int16 size) {
        view_size_now = size;
        applied_sizes().push_back(size);
      };
      return t;
    }();
    return table;
  }

  std::unique_ptr<world_call_recorder> heard;
};

inline int16 ScriptWorld::view_size_now = 1;

#endif
