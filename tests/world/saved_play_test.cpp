// Games played tick by tick with the sample scenario's shapes loaded, saved
// in play and loaded again: whatever state play leaves the world in, the
// saved game loads, into the world that was saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_task.h"
#include "monsters.h"
#include "objects.h"
#include "sample_game_fixture.h"
#include "weapons.h"

namespace {

class SavedPlay : public SampleGame {};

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
