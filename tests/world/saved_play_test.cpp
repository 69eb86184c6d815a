// Games played tick by tick with the sample scenario's shapes loaded, saved
// in play and loaded again: whatever state play leaves the world in, the
// saved game loads, into the world that was saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"
#include "input_task.h"
#include "log_capture.h"
#include "monsters.h"
#include "objects.h"
#include "scenario_writer.h"
#include "shapes.h"
#include "solenari2.h"
#include "wad_fixtures.h"
#include "weapons.h"
#include "world_hash.h"

namespace {

class SavedPlay : public GameFixture {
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
    FileSpecifier none;
    read_collection_headers(none);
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

  static wadfx::scratch_dir* scenario;
  std::vector<FileSpecifier> kept_search_path;
  int loads = 0;
};

wadfx::scratch_dir* SavedPlay::scenario = nullptr;

TEST_F(SavedPlay, EverySampleLevelSavedInPlayLoadsAsItWasSaved)
{
  for (int16 level = 0; level < 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    start(scenario->file("Map"), level, 1, int16(11 + level));
    // The fists' cycles come from their firing sequence, which has no key
    // frame: 0 ticks of firing, then the whole sequence of recovery.
    EXPECT_EQ(0, get_trigger_definition(_weapon_fist, _primary_weapon)->ticks_per_round);
    save_and_load("just begun");
    play(30, _af_move_forward);
    play(12, _af_trigger);
    save_and_load("punching");
    play(1, _af_next_weapon);
    play(25);
    play(8, _af_trigger | _af_turn_left);
    save_and_load("shooting");
    play(40, _af_trigger);
    save_and_load("reloading");
    play(6, _af_second_trigger);
    play(30, _af_move_forward | _af_turn_right);
    save_and_load("walking on");
    play(60);
  }
  EXPECT_EQ(15, loads);
}

TEST_F(SavedPlay, APlayerBurnedToDeathIsSavedDyingDeadAndRisenAgain)
{
  // Two players on a floor that burns, in a game where the dead rise.
  level_records room = single_room_level();
  room.polygons[0].type = _polygon_is_minor_ouch;
  room.objects = {player_start(0, 0, 300, 300), player_start(1, 0, 700, 700)};
  start(write_map({room}), 0, 2, 5);

  player_data* player = player_data_at(0);
  for (int t = 0; t < 600 && !(player->flags & _player_is_dead); ++t)
    play(1);
  ASSERT_TRUE(player->flags & _player_is_dead);
  // The body is a plain object now, still naming the player's monster.
  EXPECT_EQ(_object_is_normal, GET_OBJECT_OWNER(get_object_data(player->object_index)));
  EXPECT_EQ(player->monster_index, get_object_data(player->object_index)->permutation);
  save_and_load("dying");

  for (int t = 0; t < 300 && !PLAYER_IS_TOTALLY_DEAD(player); ++t)
    play(1);
  ASSERT_TRUE(PLAYER_IS_TOTALLY_DEAD(player));
  save_and_load("dead");

  const int16 fallen = player->object_index;
  for (int t = 0; t < 300 && (player->flags & _player_is_dead); ++t)
    play(1, _af_action);
  ASSERT_FALSE(player->flags & _player_is_dead);
  // Risen in a new body; the old one lies there as a corpse.
  EXPECT_NE(fallen, player->object_index);
  EXPECT_EQ(_object_is_garbage, GET_OBJECT_OWNER(get_object_data(fallen)));
  save_and_load("risen");
  play(30);
  save_and_load("burning again");
}

} // namespace
