// Games on the sample scenario's files, its shapes loaded as the program
// loads them, played tick by tick from flags as the shell feeds the game's
// queues, and saved and loaded again as the shell saves and loads them.  The
// scenario is written once for a test suite; a test may also play a map
// file of its own with the sample shapes.
#ifndef CORVANE_TESTS_SAMPLE_GAME_FIXTURE_H
#define CORVANE_TESTS_SAMPLE_GAME_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"
#include "interface.h"
#include "log_capture.h"
#include "scenario_writer.h"
#include "shapes.h"
#include "solenari2.h"
#include "wad_fixtures.h"
#include "world_hash.h"

class SampleGame : public GameFixture {
protected:
  static void SetUpTestSuite()
  {
    scenario = new wadfx::scratch_dir;
    std::string error;
    ASSERT_TRUE(scenario::write_sample_scenario(scenario->path(), error)) << error;
  }
  static void TearDownTestSuite()
  {
    delete scenario;
    scenario = nullptr;
  }

  void SetUp() override
  {
    GameFixture::SetUp();
    start_world_subsystems();
    kept_search_path = data_search_path;
    data_search_path = {FileSpecifier(dir.path()), FileSpecifier(scenario->path())};
    FileSpecifier shapes(scenario->file("Shapes"));
    ASSERT_TRUE(read_collection_headers(shapes));
  }
  void TearDown() override
  {
    set_world_prediction(false);
    forget_shapes_file();
    data_search_path = kept_search_path;
    GameFixture::TearDown();
  }

  // A new game of the players on the level of the map file, fed tick by tick
  // as the shell feeds it.
  static void start(const std::string& map, int16 level, int16 players, int16 seed)
  {
    FileSpecifier file(map);
    select_map_file(file);
    const game_setup_data setup = setup_with_seed(seed);
    std::vector<player_start_data> starts;
    for (int16 i = 0; i < players; ++i)
      starts.push_back(start_for(i, i, i, i == 0 ? "Ripley" : "Hicks"));
    const entry_point entry = entry_for(level);
    ASSERT_TRUE(new_game(players, false, &setup, starts.data(), &entry));
    // The world then runs one tick for each round of flags, whatever the
    // clock says.
    set_world_prediction(true);
    set_game_state(_game_in_progress);
  }
  // Ticks with the flags for every player.
  static void play(int ticks, uint32 flags = 0)
  {
    for (int t = 0; t < ticks; ++t) {
      for (int16 i = 0; i < dynamic_world->player_count; ++i)
        real_action_queues()->enqueue(i, &flags, 1);
      ASSERT_EQ(1, world_tick().ticks) << "at tick " << dynamic_world->tick_count;
      ASSERT_EQ(_game_in_progress, get_game_state());
    }
  }
  // Saves the game, loads it and resumes it; the loaded world is the one
  // that was saved.
  void save_and_load(const std::string& why)
  {
    SCOPED_TRACE(why + " at tick " + std::to_string(dynamic_world->tick_count));
    const std::string path = dir.file("Saved in play");
    FileSpecifier file(path);
    ASSERT_TRUE(write_saved_game(file));
    const std::vector<world_hash_part> saved = world_state_hash_parts();
    LogCapture log;
    ASSERT_TRUE(restore_saved_game(file)) << log.body();
    EXPECT_FALSE(game_error_pending());
    EXPECT_EQ("", differing_world_hash_parts(saved, world_state_hash_parts()));
    select_local_player(0);
    select_viewed_player(0);
    ASSERT_TRUE(enter_level(true));
    set_world_prediction(true);
    ++loads;
  }

  static inline wadfx::scratch_dir* scenario = nullptr;
  std::vector<FileSpecifier> kept_search_path;
  int loads = 0;
};


#endif
