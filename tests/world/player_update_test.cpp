// One tick of the players at a time: input screening, timers, oxygen, the
// microphone, the living and the dead, revival, teleporting and liquids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "XML_ParseTreeRoot.h"
#include "chase_cam_probe.h"
#include "configuration_tree.h"
#include "effects.h"
#include "input_task.h"
#include "interface.h"
#include "items.h"
#include "monsters.h"
#include "physics.h"
#include "projectiles.h"
#include "player_fixture.h"
#include "script_state.h"
#include "script_watch.h"
#include "solenari2.h"
#include "world_hash.h"
#include "zml_fixtures.h"

namespace {

// Runs the players of a small test world tick by tick and checks what changes in them, in their
// bodies and in the calls made to the rest of the program. A test adds players, puts them into a
// state, calls clear_calls() and then tick(), so that the recorded sounds, messages and calls
// belong to that tick. tick() takes one word of action flags per player in index order, and a
// second argument of true makes the tick a predicted one. Table tests that need a fresh world for
// each row call TearDown() and SetUp() themselves, which leaves the last world to the framework's
// own TearDown().
typedef PlayerWorld PlayerTick;

// The movement step shows in the body what it was handed.  A body at rest
// stays still when its flags count as 0: no speed, turn, look, glance or
// rise.
bool stood_still(int16 player_index)
{
  // Of the external velocity only z is looked at, because a sideways push from outside is no
  // movement of the player's own. The body must have been at rest before the tick, or its old
  // speed would count as a step.
  const physics_variables& v = player_data_at(size_t(player_index))->variables;
  return v.velocity == 0 && v.perpendicular_velocity == 0 && v.angular_velocity == 0 &&
         v.vertical_angular_velocity == 0 && v.head_direction == 0 && v.direction == v.last_direction &&
         v.external_velocity.z == 0;
}

// The model the flags choose: running with _af_run_swim, else walking.
const physics_constants* model(uint32 flags)
{
  // Reads the level's physics model, so the expected speeds follow the tables and are not written
  // out as numbers in the tests.
  return get_player_physics_constants(static_world->physics_model, flags);
}

// The effects of the type showing at the place.
size_t blasts_of(int16 type, world_coord3d at)
{
  // The place must match in all three coordinates, so an effect that has drifted is not counted.
  // Unused slots are passed over, since their old contents may still name a type.
  size_t count = 0;
  for (const effect_data& effect : effects)
    if (SLOT_IS_USED(&effect) && effect.type == type) {
      const world_coord3d place = get_object_data(effect.object_index)->location;
      count += place.x == at.x && place.y == at.y && place.z == at.z;
    }
  return count;
}

// ---- Input ----

TEST_F(PlayerTick, AMachineThatLeftIsAnnouncedOnceAndGivesEmptyFlags)
{
  add_player();
  add_player(0, 1);
  // The name is part of the message expected below.
  std::strcpy(player(1)->name, "Orin");
  // Starts the count of blasts from nothing; the slots are cleared again at the end of the test.
  effects.zero_all();
  // The bodies shrug the blast off, so that a kick cannot pass for a walk.
  uint32& immunities = monster_definition_at(_monster_marine)->immunities;
  // The definition is shared by the whole process, so the old bits are kept and put back at the
  // end. The checks in between are EXPECTs, which do not return early.
  const uint32 kept_immunities = immunities;
  immunities |= uint32(1) << _damage_fusion;
  clear_calls();
  // One special word from the second machine marks it as gone. It sets netdead, sends the message
  // and makes the blast in this one tick.
  tick({0, NET_DEAD_ACTION_FLAG});
  EXPECT_TRUE(player(1)->netdead);
  EXPECT_EQ(std::vector<std::string>{"Orin has become disconnected"}, messages());
  // The blast of a minor fusion dispersal where the body stood.
  const int16 burst = projectile_definition_at(_projectile_minor_fusion_dispersal)->detonation_effect;
  EXPECT_EQ(1u, blasts_of(burst, point3d(512, 512, 0)));
  EXPECT_TRUE(stood_still(1));

  clear_calls();
  // The same word again, then an ordinary forward step: neither may announce the player a second
  // time, and the step must not move the body.
  tick({0, NET_DEAD_ACTION_FLAG});
  EXPECT_TRUE(stood_still(1));
  tick({0, _af_move_forward});
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(1u, blasts_of(burst, point3d(512, 512, 0))) << "announced and blown up once";
  EXPECT_TRUE(stood_still(1)) << "from then on the word counts as 0";
  immunities = kept_immunities;
  effects.zero_all();
}

TEST_F(PlayerTick, ADeadPlayersMachineLeavingBlowsNothingUpAndPredictionsTellNobody)
{
  add_player();
  add_player();
  // Only the flag is set, which is enough to tell the tick that there is no living body to blow
  // up. The message still goes out once.
  player(1)->flags |= _player_is_dead;
  effects.zero_all();
  clear_calls();
  tick({0, NET_DEAD_ACTION_FLAG});
  EXPECT_EQ(1u, messages().size());
  EXPECT_EQ(0u, blasts_of(projectile_definition_at(_projectile_minor_fusion_dispersal)->detonation_effect,
                          point3d(512, 512, 0)));

  clear_calls();
  // The word is used for movement but not acted on, since a prediction may be taken back. The
  // player counts as connected until a real tick sees the word.
  tick({NET_DEAD_ACTION_FLAG}, true);
  EXPECT_FALSE(player(0)->netdead);
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(stood_still(0));
}

TEST_F(PlayerTick, TeleportingAndTerminalsTakeTheFlagsAway)
{
  add_player();
  player(0)->flags |= _player_is_teleporting;
  // Any phase under way would do; the forward key must not reach the movement step while the flag
  // is set.
  player(0)->teleporting_phase = 1;
  clear_calls();
  tick({_af_move_forward});
  EXPECT_TRUE(stood_still(0));
  player(0)->flags &= uint16(~_player_is_teleporting);

  // At a terminal the flags are its keys: a page down here, and the
  // player stands.
  load_test_terminals(1);
  open_terminal(0, 0, 0);
  // Leaves room below the first page, so that a page down is not stopped by the end of the text.
  get_player_terminal_data(0)->maximum_line = 40;
  clear_calls();
  tick({_af_move_forward | 0x4});
  EXPECT_TRUE(stood_still(0));
  EXPECT_TRUE(player_at_terminal(0));
  // The line goes from the top by exactly one page.
  EXPECT_EQ(get_indexed_terminal_data(0)->lines_per_page, get_player_terminal_data(0)->current_line);
  // The counter is held at 0 for as long as the local player reads.
  EXPECT_EQ(0, local_player_ticks_since_terminal);

  clear_calls();
  // A copy, because the data behind the pointer is what the predicted tick might change.
  const player_terminal_data before = *get_player_terminal_data(0);
  tick({_af_move_forward | 0x4}, true);
  EXPECT_EQ(before.current_line, get_player_terminal_data(0)->current_line)
      << "predicted ticks leave the terminal alone";
  EXPECT_TRUE(stood_still(0));

  // The action key is the terminal's leave key.
  tick({_af_move_forward | _af_action});
  // The tick that leaves the terminal still leaves the counter at 0, so the two empty ticks after
  // it make 2.
  EXPECT_FALSE(player_at_terminal(0));
  EXPECT_TRUE(stood_still(0));
  tick();
  tick();
  EXPECT_EQ(2, local_player_ticks_since_terminal);
}

// Covers the three things that can take running away: a liquid to swim in, a carried ball and
// being the target player. From rest, one tick adds exactly one acceleration, so the speed tells
// which model was used.
TEST_F(PlayerTick, SwimmingTurnsRunningIntoSwimmingUpAndBallCarriersMayNotRun)
{
  add_player();
  add_player(1, 1);
  flood_room(3, 1000); // sewage over both heads in room 0
  tick();              // the bodies notice the liquid
  clear_calls();
  tick({_af_run_swim | _af_move_forward});
  // Swimming up, at the walking model's pace.
  EXPECT_EQ(model(0)->acceleration, player(0)->variables.velocity);
  EXPECT_EQ(model(0)->climbing_acceleration, player(0)->variables.external_velocity.z);

  player_settings.CanSwim = false;
  // The speed from the swimming tick would otherwise be added to the next one and hide which model
  // was used.
  come_to_rest(0);
  clear_calls();
  tick({_af_run_swim | _af_move_forward});
  EXPECT_EQ(model(_af_run_swim)->acceleration, player(0)->variables.velocity) << "running";
  EXPECT_EQ(0, player(0)->variables.external_velocity.z) << "not swimming up";
  player_settings.CanSwim = true;

  // Takes the liquid away for the rest of the test. The polygon has to stop naming it as well, and
  // the tick after that lets the bodies notice that they are dry.
  medias.release();
  polygon_data_at(0)->media_index = NONE;
  tick();
  // The ball is an offset from BALL_ITEM_BASE and the target a player index. The same ball slows
  // its carrier in game types 2 and 6 but not in 0, and in type 4 being the target is what counts.
  const struct {
    const char* name;
    int16 game_type;
    int16 ball;
    int16 target_player;
    bool runs;
  } cases[] = {
      {"no ball", 2, NONE, NONE, true},
      {"a ball in a team game", 2, 3, NONE, false},
      {"a ball in a team ball game", 6, 0, NONE, false},
      {"a ball where balls do not slow", 0, 0, NONE, true},
      {"the target player", 4, NONE, 0, false},
      {"another target player", 4, NONE, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dynamic_world->game_information.game_type = c.game_type;
    // In game type 4 this slot of the rule state names the target; player 0 is the one being
    // measured.
    dynamic_world->game_rule_state[2] = c.target_player;
    // Takes away the ball of the row before. The end of the range is one past the green ball, as
    // std::fill leaves its end out.
    std::fill(player(0)->items + BALL_ITEM_BASE, player(0)->items + _item_green_ball + 1, NONE);
    if (c.ball != NONE)
      player(0)->items[BALL_ITEM_BASE + c.ball] = 1;
    come_to_rest(0);
    clear_calls();
    tick({_af_run_swim | _af_move_forward});
    EXPECT_EQ(model(c.runs ? _af_run_swim : 0)->acceleration, player(0)->variables.velocity);
  }
}

// ---- Timers and oxygen ----

TEST_F(PlayerTick, PowerupTimersRunDownAndExtravisionEndsForTheViewer)
{
  add_player();
  add_player();
  // Three cases at once: a timer in the middle, timers on their last tick, and one that is already
  // 0 and must not go below it.
  for (int16 i = 0; i < 2; ++i) {
    player(i)->invisibility_duration = 5;
    player(i)->invincibility_duration = 1;
    player(i)->infravision_duration = 0;
    player(i)->extravision_duration = 1;
  }
  clear_calls();
  tick();
  EXPECT_EQ(4, player(0)->invisibility_duration);
  EXPECT_EQ(0, player(0)->invincibility_duration);
  EXPECT_EQ(0, player(0)->infravision_duration);
  EXPECT_EQ(0, player(0)->extravision_duration);
  EXPECT_EQ(0, player(1)->extravision_duration);
  // The view returns to the normal angle in the same tick that takes extravision from 1 to 0.
  EXPECT_EQ(normal_fov_setting(), screen_fov_target()) << "the viewed player's view";

  clear_calls();
  tick({}, true);
  EXPECT_EQ(4, player(0)->invisibility_duration) << "predicted ticks change only the movement";
}

TEST_F(PlayerTick, ThePenalizedLocalPlayerHearsTheLastSecondsOfTheWait)
{
  // The second player is there for the last row, where the wait belongs to somebody other than the
  // local player.
  add_player();
  add_player();
  // The message depends on the delay after it has been lowered. At 30 ticks to the second, 91
  // becomes 90 and gives "3...", 61 becomes 60 and gives "2...". 121 becomes 120, which is too
  // early, and 45 becomes 44, which is no whole second.
  const struct {
    int16 options;
    int16 player_index;
    int16 delay;
    const char* message; // nullptr: none
  } cases[] = {
      {_dying_is_penalized, 0, 1, "You may rise to fight again"},
      {_suicide_is_penalized, 0, 91, "3..."},
      {_dying_is_penalized, 0, 61, "2..."},
      {_dying_is_penalized, 0, 31, "1..."},
      {_dying_is_penalized, 0, 121, nullptr},
      {_dying_is_penalized, 0, 45, nullptr},
      {0, 0, 1, nullptr},
      {_dying_is_penalized, 1, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " of player " << c.player_index);
    // Either penalty option turns the countdown on; with none set a running delay is silent.
    dynamic_world->game_information.game_options = c.options;
    player(c.player_index)->reincarnation_delay = c.delay;
    clear_calls();
    tick();
    EXPECT_EQ(c.delay - 1, player(c.player_index)->reincarnation_delay);
    EXPECT_EQ(c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}, messages());
    // The next row may use the other player, and a delay still running here would add its own
    // message.
    player(c.player_index)->reincarnation_delay = 0;
  }
}

TEST_F(PlayerTick, OxygenOneTickAtATime)
{
  add_player();
  // Sounds follow the air before the tick. 10800 and 9900 are multiples of 900 and breathe; 1050,
  // 600 and 150 lie 450 apart and warn, but 1500, one step higher, does not. The effort adds to
  // the loss: at difficulty 4 running and a trigger take 1 + 1 + 1, from 5000 to 4997. The huge
  // values check the arithmetic: 10000 + 32767 does not fit 16 bits and must end at 10800.
  const struct {
    const char* name;
    bool vacuum;
    int16 difficulty;
    uint32 flags;
    int16 depletion, replenishment;
    int16 before, after;
    std::vector<int16> sounds;
    bool dies;
  } cases[] = {
      {"breathing at full air", true, 2, 0, 1, 0, 10800, 10799, {6}, false},
      {"breathing every 900", true, 2, 0, 1, 0, 9900, 9899, {6}, false},
      {"quiet in between", true, 2, 0, 1, 0, 9899, 9898, {}, false},
      {"warning at 1050", true, 2, 0, 1, 0, 1050, 1049, {7}, false},
      {"warning at 600", true, 2, 0, 1, 0, 600, 599, {7}, false},
      {"warning at 150", true, 2, 0, 1, 0, 150, 149, {7}, false},
      {"no warning at 1500", true, 2, 0, 1, 0, 1500, 1499, {}, false},
      {"the last breath suffocates", true, 2, 0, 1, 0, 1, 0, {8}, true},
      {"no air, nothing more", true, 2, 0, 1, 0, 0, 0, {}, false},
      {"a deep loss past zero", true, 2, 0, 3, 0, 2, 0, {8}, true},
      {"difficulty 2 ignores effort", true, 2, _af_run_swim | _af_trigger, 1, 0, 5000, 4999, {}, false},
      {"difficulty 3 counts a trigger", true, 3, _af_second_trigger, 1, 0, 5000, 4998, {}, false},
      {"difficulty 3 ignores running", true, 3, _af_run_swim, 1, 0, 5000, 4999, {}, false},
      {"difficulty 4 counts running", true, 4, _af_run_swim, 1, 0, 5000, 4998, {}, false},
      {"difficulty 4 counts running and a trigger", true, 4, _af_run_swim | _af_trigger, 1, 0, 5000, 4997, {},
       false},
      {"air without replenishment", false, 2, 0, 1, 0, 5000, 5000, {}, false},
      {"air replenishing", false, 2, 0, 1, 5, 5000, 5005, {}, false},
      {"air replenishing to the top", false, 2, 0, 1, 5, 10798, 10800, {}, false},
      {"air above the top stays", false, 2, 0, 1, 5, 10829, 10829, {}, false},
      {"a huge replenishment", false, 2, 0, 1, INT16_MAX, 10000, 10800, {}, false},
      {"a huge depletion", true, 2, 0, INT16_MAX, 0, 10000, 0, {8}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A row may have killed the player or flooded nothing but its lungs, so the next one gets a
    // new world and a new player.
    TearDown();
    SetUp();
    add_player();
    static_world->environment_flags = c.vacuum ? _environment_vacuum : 0;
    dynamic_world->game_information.difficulty_level = c.difficulty;
    // Set after SetUp, so that the row's rates are the ones in force during its tick.
    player_settings.OxygenDepletion = c.depletion;
    player_settings.OxygenReplenishment = c.replenishment;
    player(0)->suit_oxygen = c.before;
    clear_calls();
    tick({c.flags});
    EXPECT_EQ(c.after, player(0)->suit_oxygen);
    EXPECT_EQ(c.sounds, sounds());
    EXPECT_EQ(c.dies, PLAYER_IS_DEAD(player(0)));
    // Holds the plain rate with its sign and leaves the effort out: with a trigger pulled at
    // difficulty 3 the player loses 2 while this says -1.
    EXPECT_EQ(c.vacuum ? -c.depletion : c.replenishment, player_settings.OxygenChange);
    if (c.dies) {
      // Suffocating goes the way of any other death: the body falls softly and the energy is 0,
      // not merely the air.
      EXPECT_EQ(_monster_is_dying_soft, body(0)->action);
      EXPECT_EQ(0, player(0)->suit_energy);
    }
  }
}

TEST_F(PlayerTick, AHeadUnderLiquidLosesAirOutsideAVacuumToo)
{
  add_player();
  // No vacuum is set here, so the loss of 1 comes from the liquid over the head alone.
  flood_room(0, 1000);
  tick();
  EXPECT_EQ(10799, player(0)->suit_oxygen);
  flood_room(0, 300); // feet only
  tick();
  // The air neither falls nor comes back, which agrees with a built-in replenishment of 0.
  EXPECT_EQ(10799, player(0)->suit_oxygen);
}

TEST_F(PlayerTick, TheMicrophoneGoesToTheFirstSpeaker)
{
  add_player();
  add_player();
  clear_calls();
  // Players are handled in index order, so of two who press in the same tick the lower index gets
  // the channel. The indicator is for the local player, who is player 0.
  tick({_af_microphone, _af_microphone});
  EXPECT_EQ(0, dynamic_world->speaking_player_index);
  EXPECT_EQ(std::vector<int32>{1}, arguments(&world_services::set_microphone_indicator, 0));
  clear_calls();
  tick({0, _af_microphone});
  // Player 0 gives the channel up on its turn, and player 1, who comes after it, finds it free.
  // One tick is enough for the change.
  EXPECT_EQ(1, dynamic_world->speaking_player_index) << "player 0 let go first in the tick";
  EXPECT_EQ(std::vector<int32>{0}, arguments(&world_services::set_microphone_indicator, 0));
  clear_calls();
  tick({_af_microphone, 0});
  // The same order now works against player 0: on its turn player 1 still holds the channel, and
  // when player 1 lets go nobody is left to take it.
  EXPECT_EQ(NONE, dynamic_world->speaking_player_index);
  EXPECT_EQ(0u, calls(&world_services::set_microphone_indicator)) << "player 0 came too early, player 1 is not local";
}

// ---- The living and the dead ----

TEST_F(PlayerTick, ALivingPlayerPicksUpShootsUsesAndStandsOnItsFloor)
{
  add_player();
  // Puts a switch within reach of the action key and returns its side, which is checked after the
  // tick.
  const int16 side = tag_switch_ahead(0);
  ASSERT_NE(NONE, item_at(_item_magnum_magazine, 600, 600));
  // The floor harms whoever stands on it on this tick.
  polygon_data_at(0)->type = _polygon_is_major_ouch;
  dynamic_world->tick_count = 0;
  magnum_in_hand(0);
  clear_calls();
  tick({_af_action | _af_auto_map | _af_trigger});
  EXPECT_EQ(0, items_lying(_item_magnum_magazine)) << "the magazine at its feet is picked up";
  // Three magazines were carried and one is picked up. The dead player in the next test has the
  // same three and keeps to them.
  EXPECT_EQ(4, player(0)->items[_item_magnum_magazine]);
  EXPECT_EQ(1u, made_projectiles().size()) << "the magnum fires";
  // One round of the eight loaded has been fired.
  EXPECT_EQ(7, get_trigger(0, _weapon_magnum, 0)->rounds_loaded);
  EXPECT_TRUE(switched_on(side)) << "the action key uses the switch it faces";
  EXPECT_EQ(std::vector<int32>{0}, arguments(&world_services::script_hook_player_damaged, 0)) << "the floor it stands on";
  EXPECT_EQ(std::vector<int32>{_damage_goo}, arguments(&world_services::script_hook_player_damaged, 3));
  EXPECT_NE(0, player(0)->flags & _player_shows_overhead_map);
  // The map key toggles on every tick it is down: the first press showed the map and this one
  // hides it again.
  tick({_af_auto_map});
  EXPECT_EQ(0, player(0)->flags & _player_shows_overhead_map);
}

TEST_F(PlayerTick, TheDeadPressNothingAndSeeNoMap)
{
  add_player();
  const int16 side = tag_switch_ahead(0);
  ASSERT_NE(NONE, item_at(_item_magnum_magazine, 600, 600));
  // The same scene as for the living, with the map already showing. The map must be off
  // afterwards, although pressing the key would have toggled it.
  player(0)->flags |= _player_is_dead | _player_shows_overhead_map;
  polygon_data_at(0)->type = _polygon_is_major_ouch;
  dynamic_world->tick_count = 0;
  magnum_in_hand(0);
  clear_calls();
  tick({_af_action | _af_trigger | _af_auto_map});
  EXPECT_EQ(0, player(0)->flags & _player_shows_overhead_map);
  EXPECT_EQ(0u, made_projectiles().size()) << "the weapons are handed no fire";
  EXPECT_EQ(8, get_trigger(0, _weapon_magnum, 0)->rounds_loaded);
  EXPECT_FALSE(switched_on(side)) << "the action key is not pressed";
  EXPECT_EQ(1, items_lying(_item_magnum_magazine)) << "nothing is picked up";
  EXPECT_EQ(3, player(0)->items[_item_magnum_magazine]);
  EXPECT_EQ(0u, calls(&world_services::script_hook_player_damaged)) << "the floor harms no dead body";
  // The action key asks for the saved game only from a player who is totally dead, a flag that
  // comes when the death animation has ended.
  EXPECT_EQ(0u, calls(&world_services::request_game_state)) << "not totally dead yet";
}

TEST_F(PlayerTick, ASinglePlayerRisingAfterDeathRevertsTheGame)
{
  add_player();
  // Both flags are needed: dead, and done with dying.
  player(0)->flags |= _player_is_dead | _player_is_totally_dead;
  player(0)->variables.action = _player_airborne; // one player need not stand still
  clear_calls();
  tick({_af_action});
  EXPECT_EQ(std::vector<int32>{_revert_game}, arguments(&world_services::request_game_state, 0));
  clear_calls();
  // Being totally dead asks for nothing by itself; the request comes from the key.
  tick();
  EXPECT_EQ(0u, calls(&world_services::request_game_state));
}

TEST_F(PlayerTick, TheDeadOfANetworkGameRiseWhenTheirDelayIsOver)
{
  add_player();
  add_player();
  // The delay is lowered before it is tested, so 151 is 150 when the key is looked at, and 150 /
  // 30 gives the 5 in the message. With 90 left the key is refused without a word.
  const struct {
    const char* name;
    int16 action;
    int16 delay;
    bool revives;
    const char* message;
  } cases[] = {
      {"still, delay over", _player_stationary, 0, true, nullptr},
      {"falling", _player_airborne, 0, false, nullptr},
      {"five seconds to wait", _player_stationary, 151, false, "5 penalty seconds remain"},
      {"three seconds to wait", _player_stationary, 91, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed in each row, because the row before may have brought the player back to life.
    lay_dead(0);
    if (c.action == _player_airborne) // high enough to be in the air still after this tick
      player(0)->variables.position.z += WORLD_TO_FIXED(640);
    // Set after lay_dead(), so that the row's own delay is the one that counts.
    player(0)->reincarnation_delay = c.delay;
    clear_calls();
    tick({_af_action});
    // Makes sure the row tested what its name says: a body that had landed within the tick would
    // no longer be falling.
    EXPECT_EQ(c.action, player(0)->variables.action);
    EXPECT_EQ(!c.revives, PLAYER_IS_DEAD(player(0)));
    EXPECT_EQ(c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}, messages());
    EXPECT_EQ(0u, calls(&world_services::request_game_state));
  }
}

TEST_F(PlayerTick, ARevivedPlayerGetsANewBodyAtAStartWithFixedEnergyAndAir)
{
  add_player();
  add_player();
  // Unlike the fixed values on purpose, so that a revival that used the settings would show 200
  // and 50.
  player_settings.InitialEnergy = 200;
  player_settings.InitialOxygen = 50;
  player_data* p = player(1);
  // The monster slot must survive the revival, while the object is replaced by a new one. Both are
  // noted before the death so that they can be compared.
  const int16 monster_index = p->monster_index;
  const int16 old_object = p->object_index;
  // Away from the start, or coming back to it could not be seen.
  move_body(1, point3d(2500, 500, 0));
  // The chase camera is on before the body comes to rest: it changes how a
  // dead body lies on the floor.
  select_viewed_player(1);
  chase_cam_probe probe;
  lay_dead(1);
  // Each of these is given a value other than 0, so that finding 0 below means that the revival
  // cleared them.
  p->invisibility_duration = p->invincibility_duration = p->infravision_duration = p->extravision_duration = 9;
  p->weapon_intensity_decay = 4;
  p->suit_energy = p->suit_oxygen = 0;
  std::fill(p->items, p->items + NUMBER_OF_ITEMS, NONE);
  clear_calls();
  tick({0, _af_action});

  EXPECT_EQ(0, p->flags & (_player_is_dead | _player_is_totally_dead));
  EXPECT_EQ(150, p->suit_energy) << "not the configured initial energy";
  EXPECT_EQ(10800, p->suit_oxygen);
  EXPECT_EQ(0, p->invisibility_duration + p->invincibility_duration + p->infravision_duration +
                   p->extravision_duration + p->weapon_intensity_decay);
  // The initial item table has twelve entries of this type, and each of them adds one.
  EXPECT_EQ(12, p->items[_item_knife]);
  EXPECT_EQ(monster_index, p->monster_index);
  EXPECT_EQ(_monster_is_moving, body(1)->action);
  EXPECT_NE(old_object, p->object_index);
  EXPECT_EQ(p->object_index, body(1)->object_index);
  // The old body stays behind as garbage without its torso, so that removing it later cannot take
  // the new player's torso along.
  EXPECT_EQ(_object_is_garbage, GET_OBJECT_OWNER(get_object_data(old_object)));
  EXPECT_EQ(NONE, get_object_data(old_object)->parasitic_object);
  const object_data* legs = body_object(1);
  EXPECT_EQ(_object_is_monster, GET_OBJECT_OWNER(legs));
  EXPECT_NE(0, legs->flags & 0x0010) << "solid";
  // The link runs both ways: the monster names its object, and the object names its monster in the
  // permutation.
  EXPECT_EQ(monster_index, legs->permutation);
  EXPECT_EQ(0, legs->polygon) << "back at the start";
  EXPECT_TRUE(SLOT_IS_USED(torso(1)));
  EXPECT_EQ(std::vector<int32>{1}, arguments(&world_services::script_hook_player_revived, 0));
  EXPECT_EQ(std::vector<int32>{-1}, arguments(&world_services::update_hud, 0));
  EXPECT_TRUE(screen_fov_restored());
  EXPECT_TRUE(probe.placed_afresh());
}

// ---- Damage ----

damage_definition hit(int16 type, int16 base)
{
  // Starting from an all-zero value leaves the fields not named here at 0. With a scale of one,
  // the damage done is then exactly the base.
  damage_definition d = damage_definition();
  d.type = type;
  d.base = base;
  d.scale = FIXED_ONE;
  return d;
}

// Each row is one hit on a fresh player, with what it does to the energy, the kind of death, the
// sounds and the fades.
TEST_F(PlayerTick, DamageResponsesOneHitAtATime)
{
  // Being above the threshold is what matters, not reaching it: a bullet of 75 kills softly and
  // one of 76 hard, a blast of 100 shows fade 10 and one of 101 fade 11. The rows that kill bring
  // the energy below zero. An energy drain stops at 0 and leaves the player alive, and 32000 +
  // 2000 stops at 32767.
  const struct {
    const char* name;
    int16 type, amount, energy_before, invincibility;
    int16 energy_after;
    bool dies;
    int16 death_action;
    std::vector<int16> sounds;
    std::vector<int32> fades;
  } cases[] = {
      {"a bullet of 75 kills softly", _damage_projectile, 75, 74, 0, 0, true, _monster_is_dying_soft, {79}, {5}},
      {"a bullet of 76 kills hard", _damage_projectile, 76, 75, 0, 0, true, _monster_is_dying_hard, {79}, {5}},
      {"a blast kills as its response says", _damage_explosion, 10, 5, 0, 0, true, _monster_is_dying_hard, {79},
       {10}},
      {"a blast above its threshold fades the next fade", _damage_explosion, 101, 500, 0, 399, false, 0, {},
       {11}},
      {"a blast at its threshold", _damage_explosion, 100, 500, 0, 400, false, 0, {}, {10}},
      {"flames burn", _damage_flame, 200, 150, 0, 0, true, _monster_is_dying_flaming, {78}, {16}},
      {"the invincible absorb", _damage_projectile, 30, 150, 100, 150, false, 0, {5}, {14}},
      {"the invincible absorb a big hit too", _damage_projectile, 150, 150, 100, 150, false, 0, {5}, {15}},
      {"the one damage that hurts the invincible", _damage_fusion, 30, 150, 100, 120, false, 0, {}, {21}},
      {"an energy drain leaves the player alive", _damage_energy_drain, 200, 150, 0, 0, false, 0, {}, {}},
      {"a heal stops at the top of 16 bits", _damage_projectile, -2000, 32000, 0, 32767, false, 0, {}, {5}},
      {"suffocation", _damage_suffocation, 151, 150, 0, 0, true, _monster_is_dying_soft, {8}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A dead player cannot be hit again in the same way, so the rows do not share a world.
    TearDown();
    SetUp();
    add_player();
    player(0)->suit_energy = c.energy_before;
    player(0)->invincibility_duration = c.invincibility;
    clear_calls();
    player_take_damage(player(0)->monster_index, NONE, NONE, hit(c.type, c.amount), NONE);
    EXPECT_EQ(c.energy_after, player(0)->suit_energy);
    EXPECT_EQ(c.dies, PLAYER_IS_DEAD(player(0)));
    if (c.dies) {
      EXPECT_EQ(c.death_action, body(0)->action);
      // A death empties the air as well, whatever the damage was.
      EXPECT_EQ(0, player(0)->suit_oxygen);
      EXPECT_EQ(1u, calls(&world_services::script_hook_player_killed));
    }
    EXPECT_EQ(c.sounds, sounds());
    EXPECT_EQ(c.fades, started_world_fades());
    // The display is told once per hit, also when an invincible player has lost nothing.
    EXPECT_EQ(c.amount != 0 ? 1u : 0u, calls(&world_services::flag_energy_redraw));
  }
}

TEST_F(PlayerTick, AHealToTheTopThenAHitDoesNotWrapAround)
{
  add_player();
  player(0)->suit_energy = 32000;
  // A negative base heals. 32000 + 32768 is 64768, which would turn into -768 in 16 bits, so the
  // sum has to be made in a wider type and then limited.
  player_take_damage(player(0)->monster_index, NONE, NONE, hit(_damage_projectile, -32768), NONE);
  EXPECT_EQ(INT16_MAX, player(0)->suit_energy);
  player_take_damage(player(0)->monster_index, NONE, NONE, hit(_damage_projectile, 10), NONE);
  EXPECT_EQ(32757, player(0)->suit_energy);
  // The other end: -32000 - 32767 is -64767, which would wrap round to 769 and leave the player
  // alive with energy.
  player(0)->suit_energy = -32000;
  player_take_damage(player(0)->monster_index, NONE, NONE, hit(_damage_projectile, 32767), NONE);
  EXPECT_TRUE(PLAYER_IS_DEAD(player(0)));
  EXPECT_EQ(0, player(0)->suit_energy);
}

TEST_F(PlayerTick, OxygenDrainTakesAirAndNeverKills)
{
  add_player();
  // 100 - 500 stops at 0, and 10800 + 30000 stops at the top of 16 bits. The last row takes
  // nothing and still has to be reported.
  const struct {
    int16 before, amount, after;
  } cases[] = {{100, 30, 70}, {100, 500, 0}, {10800, -30000, INT16_MAX}, {10, 0, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " - " << c.amount);
    player(0)->suit_oxygen = c.before;
    clear_calls();
    player_take_damage(player(0)->monster_index, NONE, NONE, hit(_damage_oxygen_drain, c.amount), NONE);
    EXPECT_EQ(c.after, player(0)->suit_oxygen);
    EXPECT_EQ(150, player(0)->suit_energy);
    EXPECT_FALSE(PLAYER_IS_DEAD(player(0)));
    // The script hears the amount of the hit and not what was really lost: 500 in the second row,
    // although only 100 were there.
    EXPECT_EQ(std::vector<int32>{c.amount}, arguments(&world_services::script_hook_player_damaged, 4));
    EXPECT_EQ(1u, calls(&world_services::flag_oxygen_redraw));
  }
}

TEST_F(PlayerTick, ADamageTypeWithoutAResponseIsReportedAndStillHurts)
{
  add_player();
  clear_calls();
  // No entry of the response table has this type. The damage is taken off, 150 - 20, but there is
  // no entry to take a sound or a fade from.
  player_take_damage(player(0)->monster_index, NONE, NONE, hit(30, 20), NONE);
  EXPECT_EQ(130, player(0)->suit_energy);
  EXPECT_TRUE(sounds().empty());
  EXPECT_TRUE(started_world_fades().empty());
}

TEST_F(PlayerTick, HitsAreCreditedToTheAggressor)
{
  // Players 0 and 2 are on team 0 and player 1 on team 1, which gives an enemy and a team mate to
  // be hit by.
  add_player(0);
  add_player(1);
  add_player(0);
  object_location there = object_location();
  there.location = point3d(2500, 500, 0);
  there.polygon_index = 2;
  const int16 alien = create_monster(there, 5);
  ASSERT_NE(NONE, alien);
  const int16 victim = player(0)->monster_index;

  // Four hits of different size, one from each kind of source, so that a sum tells which of them
  // went into it.
  player_take_damage(victim, player(1)->monster_index, 0, hit(_damage_projectile, 20), NONE);
  player_take_damage(victim, player(2)->monster_index, 0, hit(_damage_projectile, 5), NONE);
  player_take_damage(victim, alien, 5, hit(_damage_claws, 7), NONE);
  player_take_damage(victim, NONE, NONE, hit(_damage_lava, 11), NONE);
  EXPECT_EQ(20, player(0)->damage_taken[1].damage);
  EXPECT_EQ(5, player(0)->damage_taken[2].damage);
  EXPECT_EQ(20, player(1)->total_damage_given.damage);
  EXPECT_EQ(5, player(2)->total_damage_given.damage);
  // 20 from the enemy and 5 from the team mate. The monster's 7 are kept in a count of their own,
  // and friendly fire is counted both as given and as friendly.
  EXPECT_EQ(25, team_damage_taken[0].damage);
  EXPECT_EQ(20, team_damage_given[1].damage);
  EXPECT_EQ(5, team_damage_given[0].damage);
  EXPECT_EQ(5, team_friendly_fire[0].damage);
  EXPECT_EQ(7, player(0)->monster_damage_taken.damage) << "nothing for the lava";
  EXPECT_EQ(7, team_monster_damage_taken[0].damage);
  // 43 is 20 + 5 + 7 + 11: the lava hurts as much as the rest although it is credited to nobody.
  EXPECT_EQ(150 - 43, player(0)->suit_energy);

  // Player 1 kills player 0; nobody is credited with hitting the dead.
  player_take_damage(victim, player(1)->monster_index, 0, hit(_damage_projectile, 200), 17);
  EXPECT_EQ(1, player(0)->damage_taken[1].kills);
  EXPECT_EQ(1, player(1)->total_damage_given.kills);
  EXPECT_EQ(1, team_damage_taken[0].kills);
  EXPECT_EQ(1, team_damage_given[1].kills);
  EXPECT_EQ(0, team_friendly_fire[0].kills);
  EXPECT_EQ((std::vector<std::vector<int32>>{{0, 1, _monster_is_dying_hard, 17}}),
            heard.numbers_of(&world_services::script_hook_player_killed));
  player_take_damage(victim, player(1)->monster_index, 0, hit(_damage_projectile, 50), NONE);
  // 20 + 200: the further 50 on the dead body add neither damage nor a second kill.
  EXPECT_EQ(220, player(0)->damage_taken[1].damage);
  EXPECT_EQ(1, player(0)->damage_taken[1].kills);
}

TEST_F(PlayerTick, KillsCountAsTheNetworkGameRulesSay)
{
  // The aggressor is an index into the three players, where 2 shares the victim's team. A suicide
  // counts as taken and as friendly fire but not as given, and a kill by the world goes to the
  // monsters.
  const struct {
    const char* name;
    int16 aggressor; // a player, or NONE
    bool counts;
    int16 own_kills, given_kills, team_taken_kills, friendly_kills, monster_kills;
  } cases[] = {
      {"by another team", 1, true, 0, 1, 1, 0, 0},
      {"by a team mate", 2, true, 0, 1, 1, 1, 0},
      {"by oneself", 0, true, 1, 0, 1, 1, 0},
      {"refused by the rules", 1, false, 0, 0, 0, 0, 0},
      {"by the world", NONE, true, 0, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    add_player(0);
    add_player(1);
    add_player(0);
    // The rules of the network game are asked and this is their answer. On a refusal the player
    // still dies, but no kill is written down.
    heard.answer(&world_services::net_game_player_killed, c.counts);
    const int16 aggressor = c.aggressor == NONE ? int16(NONE) : player(c.aggressor)->monster_index;
    player_take_damage(player(0)->monster_index, aggressor, 0, hit(_damage_projectile, 500), NONE);
    ASSERT_TRUE(PLAYER_IS_DEAD(player(0)));
    EXPECT_EQ(c.own_kills, player(0)->damage_taken[0].kills);
    // Index 0 is the victim itself and NONE is no player, so for these rows there is nobody whose
    // given kills could be read.
    EXPECT_EQ(c.given_kills, c.aggressor > 0 ? player(c.aggressor)->total_damage_given.kills : int16(0));
    EXPECT_EQ(c.team_taken_kills, team_damage_taken[0].kills);
    EXPECT_EQ(c.friendly_kills, team_friendly_fire[0].kills);
    EXPECT_EQ(c.monster_kills, player(0)->monster_damage_taken.kills);
    EXPECT_EQ(c.monster_kills, team_monster_damage_taken[0].kills);
    EXPECT_EQ(0, player(0)->total_damage_given.kills) << "a suicide gives nothing";
  }
}

TEST_F(PlayerTick, AHurtReaderLeavesTheTerminal)
{
  // Has to be in place before the hit, since it records the events that the script would receive.
  const script_watch_loaded script;
  add_player();
  load_test_terminals(1);
  open_terminal(0, 0, 0);
  ASSERT_TRUE(player_at_terminal(0));
  clear_calls();
  // Even a hit that is absorbed throws the reader out; losing energy is not a condition.
  player(0)->invincibility_duration = 10;
  player_take_damage(player(0)->monster_index, NONE, NONE, hit(_damage_projectile, 1), NONE);
  EXPECT_FALSE(player_at_terminal(0));
  EXPECT_EQ(std::vector<int32>{0}, take_script_event(_trap_terminal_exit)) << "the terminal tells the script it was left";
}

// ---- Death ----

TEST_F(PlayerTick, DeathDelaysFollowThePenalties)
{
  // The penalties add up: 30 at least, 300 more for dying and 450 more for a suicide. The last row
  // has all three, 30 + 300 + 450 = 780, while the suicide option alone adds nothing to a death
  // caused by another.
  const struct {
    int16 options;
    bool suicide;
    int16 delay;
  } cases[] = {{0, false, 30},
               {0, true, 30},
               {_dying_is_penalized, false, 330},
               {_suicide_is_penalized, false, 30},
               {_suicide_is_penalized, true, 480},
               {_suicide_is_penalized | _dying_is_penalized, true, 780}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options << (c.suicide ? ", suicide" : ""));
    TearDown();
    SetUp();
    add_player();
    add_player();
    dynamic_world->game_information.game_options = c.options;
    // The other body, made to hunt this one, is told of the death.
    body(1)->flags = uint16(body(1)->flags | MONSTER_IS_ACTIVE_BIT);
    body(1)->mode = _monster_locked;
    body(1)->target_index = player(0)->monster_index;
    // Gives the weapons something to lose, so that the discharge and the reset below can be seen.
    use_weapons(0);
    clear_calls();
    // The aggressor is a player index here. Naming the victim itself is what makes it a suicide.
    kill_player(0, c.suicide ? int16(0) : int16(1), _monster_is_dying_hard);
    EXPECT_EQ(c.delay, player(0)->reincarnation_delay);
    EXPECT_TRUE(PLAYER_IS_DEAD(player(0)));
    EXPECT_EQ(_monster_is_dying_hard, body(0)->action);
    // The object stops belonging to a monster, although the body still plays its death. The torso
    // is hidden, because the death shapes show the whole figure.
    EXPECT_EQ(_object_is_normal, GET_OBJECT_OWNER(body_object(0)));
    EXPECT_TRUE(OBJECT_IS_INVISIBLE(torso(0)));
    // A hunter must not go on following a dead target, so it loses both the target and its lock.
    EXPECT_EQ(NONE, body(1)->target_index);
    EXPECT_EQ(_monster_unlocked, body(1)->mode);
    EXPECT_EQ(1u, discharged_shots()) << "the charge fired before the reset";
    EXPECT_TRUE(weapons_were_reset(0, 4));
  }
}

// One frame lasts one tick, so the number of frames is the number of ticks until the animation
// ends. The sounds are set to NONE to keep the animation out of the list that sounds() returns.
shape_animation_data sequence(int16 view_kind, int16 frames)
{
  shape_animation_data a{};
  a.number_of_views = view_kind;
  a.frames_per_view = frames;
  a.ticks_per_frame = 1;
  a.key_frame = NONE;
  a.transfer_mode = NONE;
  a.first_frame_sound = a.key_frame_sound = a.last_frame_sound = NONE;
  return a;
}

// Packs a shape as the game does: the frame in the low 8 bits, the player collection 6 above it
// and the colour table from bit 13. Colour table 2 and frame 9 give 9 + 1536 + 16384 = 17929.
inline shape_ref player_shape(int16 clut, int16 frame) { return shape_ref(frame | (6 << 8) | (clut << 13)); }

TEST_F(PlayerTick, DeathShapesByHowThePlayerDied)
{
  install_shape_animation(0x408, sequence(1, 2));
  for (int16 frame : {8, 9})
    install_shape_animation(player_shape(0, frame), sequence(1, 2));
  // The flaming death uses a shape from another collection without the player's colours. The other
  // two take colour table 2, the first number given to add_player(), which is the team.
  const struct {
    int16 action;
    shape_ref dying;
  } cases[] = {{_monster_is_dying_flaming, 0x408},
               {_monster_is_dying_hard, player_shape(2, 9)},
               {_monster_is_dying_soft, player_shape(2, 8)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    TearDown();
    SetUp();
    // Has to follow SetUp, so that the new world has the sequences before its player dies.
    install_shape_animation(0x408, sequence(1, 2));
    for (int16 frame : {8, 9})
      install_shape_animation(player_shape(0, frame), sequence(1, 2));
    add_player(2, 5);
    kill_player(0, NONE, c.action);
    EXPECT_EQ(c.dying, body_object(0)->shape);
  }
}

TEST_F(PlayerTick, WhenTheDeathAnimationEndsItemsDropAndRisingBecomesPossible)
{
  // Two frames, so the first tick after the death is still dying and the second one ends it.
  install_shape_animation(player_shape(0, 8), sequence(1, 2));
  install_shape_animation(player_shape(0, 10), sequence(10, 3));
  add_player();
  player_data* p = player(0);
  // Three kinds that are treated differently when dropped: the weapon and the key lie down for
  // certain, while each unit of ammunition is decided by chance.
  p->items[5] = 1;  // a weapon
  p->items[6] = 4;  // its ammunition
  p->items[24] = 1; // a key
  // Placement's counts of the three types, which drops raise and losses
  // lower.
  for (int16 type : {5, 6, 24})
    dynamic_world->current_item_count[type] = 10;
  kill_player(0, NONE, _monster_is_dying_soft);
  ASSERT_EQ(player_shape(0, 8), body_object(0)->shape);

  tick();
  EXPECT_FALSE(PLAYER_IS_TOTALLY_DEAD(p));
  // Taken just before the tick that ends the animation, so that its random draws can be repeated
  // below.
  const uint16 seed = get_random_seed();
  clear_calls();
  tick();
  ASSERT_TRUE(PLAYER_IS_TOTALLY_DEAD(p));
  EXPECT_EQ(player_shape(0, 10), body_object(0)->shape) << "a still frame of the dead";

  // The draws: the still frame of the dead, one place for the weapon, for each magazine a draw (even:
  // dropped) and a place, a place for the key.
  random_seed_store(seed);
  // Draws must be made in the same order and number as in the tick; one too few and the magazines
  // below would be decided by the wrong numbers.
  next_global_random();
  next_global_random();
  int dropped_magazines = 0;
  for (int unit = 0; unit < 4; ++unit) {
    // A magazine that is dropped costs two draws and one that is kept back a single draw, so the
    // number of draws depends on the results themselves.
    if ((next_global_random() & 1) == 0) {
      ++dropped_magazines;
      next_global_random();
    }
  }
  EXPECT_EQ(1, items_lying(5));
  EXPECT_EQ(dropped_magazines, items_lying(6));
  EXPECT_EQ(1, items_lying(24));
  // The magazines kept back are lost to placement.
  EXPECT_EQ(11, dynamic_world->current_item_count[5]);
  // A dropped magazine raises the count and a lost one lowers it. With 3 of the 4 dropped it is 10
  // + 3 - 1 = 12.
  EXPECT_EQ(10 + dropped_magazines - (4 - dropped_magazines), dynamic_world->current_item_count[6]);
  EXPECT_EQ(11, dynamic_world->current_item_count[24]);
  for (int type = 0; type < NUMBER_OF_ITEMS; ++type)
    EXPECT_EQ(NONE, p->items[type]) << type;
  // One call with NONE stands for the whole inventory, instead of one call per item type.
  EXPECT_EQ(std::vector<int32>{NONE}, arguments(&world_services::inventory_item_changed, 1));

  clear_calls();
  // A further tick with the body still totally dead must not go through the dropping again.
  tick();
  EXPECT_EQ(1, items_lying(5)) << "a death ends once";
  EXPECT_EQ(dropped_magazines, items_lying(6));
  EXPECT_EQ(1, items_lying(24));
}

TEST_F(PlayerTick, DeadPlayersThatKeepTheirItemsDropOnlyKeysAmongOthers)
{
  install_shape_animation(player_shape(0, 8), sequence(1, 1));
  // A player alone drops nothing, and both items are lost to placement. With a second player the
  // key is left for the other one to find, while the weapon is still lost.
  const struct {
    int16 players;
    std::vector<int32> made, removed;
  } cases[] = {{1, {}, {5, 24}}, {2, {24}, {5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.players);
    TearDown();
    SetUp();
    // A single frame, so that one tick after the death is enough to reach its end.
    install_shape_animation(player_shape(0, 8), sequence(1, 1));
    for (int16 i = 0; i < c.players; ++i)
      add_player();
    if (c.players > 1)
      move_body(1, point3d(2560, 512, 0)); // out of reach of what player 0 drops
    dynamic_world->game_information.game_options = _dead_players_keep_items;
    player(0)->items[5] = 1;
    player(0)->items[24] = 1;
    dynamic_world->current_item_count[5] = dynamic_world->current_item_count[24] = 10;
    kill_player(0, NONE, _monster_is_dying_soft);
    clear_calls();
    tick();
    ASSERT_TRUE(PLAYER_IS_TOTALLY_DEAD(player(0)));
    // What is dropped lies in the world and is counted by placement; what
    // is kept back is lost to it.
    for (int16 type : {5, 24}) {
      SCOPED_TRACE(type);
      const int made = int(std::count(c.made.begin(), c.made.end(), type));
      const int removed = int(std::count(c.removed.begin(), c.removed.end(), type));
      EXPECT_EQ(made, items_lying(type));
      // A dropped key gives 10 + 1 = 11, an item that is lost gives 10 - 1 = 9.
      EXPECT_EQ(10 + made - removed, dynamic_world->current_item_count[type]);
    }
  }
}

TEST_F(PlayerTick, ADeadPlayersBallGoesBackOrRollsAway)
{
  // The player is on team 0. On the base of another team the ball goes back instead of rolling,
  // and so it does on a hill, but there only in the game that the kill limit of the row marks as
  // the hill game. Elsewhere it rolls away.
  const struct {
    const char* name;
    int16 game_type, kill_limit, floor_type, floor_team;
    bool rolls;
  } cases[] = {
      {"anywhere in another game", 0, 0, _polygon_is_base, 1, true},
      {"on the own team's base", 2, 0, _polygon_is_base, 0, true},
      {"on another team's base", 2, 0, _polygon_is_base, 1, false},
      {"on another team's base in the ball game", 6, 0, _polygon_is_base, 1, false},
      {"on a hill in the hill game", 6, 819, _polygon_is_hill, 0, false},
      {"on a hill otherwise", 2, 0, _polygon_is_hill, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    install_shape_animation(player_shape(0, 8), sequence(1, 1));
    add_player();
    dynamic_world->game_information.game_type = c.game_type;
    dynamic_world->game_information.kill_limit = c.kill_limit;
    polygon_data_at(0)->type = c.floor_type;
    polygon_data_at(0)->permutation = c.floor_team;
    player(0)->items[BALL_ITEM_BASE + 3] = 1;
    // One such ball is in the level, namely the carried one, so the count has to end at 1 or 0.
    dynamic_world->current_item_count[BALL_ITEM_BASE + 3] = 1;
    kill_player(0, NONE, _monster_is_dying_soft);
    clear_calls();
    tick();
    ASSERT_TRUE(PLAYER_IS_TOTALLY_DEAD(player(0)));
    EXPECT_EQ(NONE, player(0)->items[BALL_ITEM_BASE + 3]);
    std::vector<int32> balls;
    for (const projectile_data& p : projectiles)
      if (SLOT_IS_USED(&p) && p.type == _projectile_ball)
        balls.push_back(p.permutation);
    EXPECT_EQ(c.rolls ? std::vector<int32>{BALL_ITEM_BASE + 3} : std::vector<int32>{}, balls);
    // A ball that rolls is still in the level and stays counted. One that goes back is taken off
    // the count.
    EXPECT_EQ(c.rolls ? 1 : 0, dynamic_world->current_item_count[BALL_ITEM_BASE + 3]);
  }
}

// ---- The body's shapes ----

TEST_F(PlayerTick, TheBodyShowsItsPowerupsTeleportAndPose)
{
  for (int16 clut = 0; clut < 8; ++clut)
    for (int16 frame = 0; frame < 40; ++frame)
      install_shape_animation(player_shape(clut, frame), sequence(1, 1));
  // Teleporting comes before the powerups: the player teleporting out has 500 ticks of
  // invincibility and still shows mode 14. Below phase 15 the body folds out, from 15 on it folds
  // in. More invisibility than one built-in duration of 2100 gives mode 3 instead of 2. Near their
  // end the timers flicker, and invincibility that is off for a moment lets invisibility through.
  const struct {
    const char* name;
    int16 invincibility, invisibility;
    uint16 flags;
    int16 phase;
    int16 mode, period;
  } cases[] = {
      {"nothing", 0, 0, 0, 0, NONE, 1},
      {"invincible", 500, 0, 0, 0, 7, 1},
      {"invisible with more than a duration", 0, 3000, 0, 0, 3, 1},
      {"invisible within one duration", 0, 2100, 0, 0, 2, 1},
      {"invincibility flickering off", 12, 0, 0, 0, NONE, 1},
      {"invincibility flickering to invisibility", 12, 3000, 0, 0, 3, 1},
      {"invincibility between flickers", 15, 0, 0, 0, 7, 1},
      {"invisibility flickering", 0, 230, 0, 0, NONE, 1},
      {"invisibility between flickers", 0, 235, 0, 0, 2, 1},
      {"teleporting out", 500, 0, _player_is_teleporting, 3, 14, 16},
      {"teleporting in", 0, 0, _player_is_teleporting, 15, 13, 16},
      {"pulled along", 0, 0, _player_pulled_by_interlevel_teleport, 20, 13, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (int16 clut = 0; clut < 8; ++clut)
      for (int16 frame = 0; frame < 40; ++frame)
        install_shape_animation(player_shape(clut, frame), sequence(1, 1));
    add_player(3, 6);
    player_data* p = player(0);
    p->invincibility_duration = c.invincibility;
    p->invisibility_duration = c.invisibility;
    p->flags |= c.flags;
    // Both phases are set alike; the flags of the row decide which of them counts.
    p->teleporting_phase = p->interlevel_teleport_phase = c.phase;
    p->variables.action = _player_running;
    // A known weapon in a known state fixes the torso, so that only the transfer mode changes from
    // row to row.
    hold_weapon(0, _weapon_plasma_pistol, _weapon_firing, _weapon_idle);
    update_player_shapes(0, false);
    EXPECT_EQ(c.mode, body_object(0)->transfer_mode);
    // Legs and torso are two objects and have to change together, or half of the body would give
    // an invisible player away.
    EXPECT_EQ(c.mode, torso(0)->transfer_mode);
    if (c.mode != NONE) {
      EXPECT_EQ(c.period, body_object(0)->transfer_period);
    }
    EXPECT_EQ(player_shape(3, 0), body_object(0)->shape) << "running legs in the team's colours";
    EXPECT_EQ(player_shape(6, 22), torso(0)->shape) << "pose 2 firing, in the player's colour";
  }
}

TEST_F(PlayerTick, LegsAndTorsosFollowTheirTables)
{
  for (int16 frame = 0; frame < 40; ++frame)
    install_shape_animation(player_shape(0, frame), sequence(1, 1));
  add_player();
  // The pose and firing level come from the weapon in hand and its triggers.
  const struct {
    int16 action, weapon, state0, state1, pose, level, legs, torso;
  } cases[] = {{_player_stationary, NONE, _weapon_idle, _weapon_idle, 0, 0, 7, 1},
               {_player_walking, _weapon_shotgun, _weapon_idle, _weapon_idle, 11, 0, 0, 18},
               {_player_sliding, _weapon_plasma_pistol, _weapon_idle, _weapon_charging, 2, 1, 24, 21},
               {_player_airborne, _weapon_smg, _weapon_recovering, _weapon_idle, 9, 2, 23, 34},
               {_player_stationary, _weapon_magnum, _weapon_idle, _weapon_firing, 10, 2, 7, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.action << ", pose " << c.pose << ", level " << c.level);
    player(0)->variables.action = c.action;
    hold_weapon(0, c.weapon, c.state0, c.state1);
    // Neither value can be a real pose or level, so an output that was not written would show.
    int16 pose = -1, level = -1;
    player_weapon_pose(0, &pose, &level);
    EXPECT_EQ(c.pose, pose);
    EXPECT_EQ(c.level, level);
    update_player_shapes(0, false);
    EXPECT_EQ(player_shape(0, c.legs), body_object(0)->shape);
    EXPECT_EQ(player_shape(0, c.torso), torso(0)->shape);
  }
}

// A suite of its own, because googletest runs suites whose names end in DeathTest before the
// others.
typedef PlayerWorld PlayerTickDeathTest;

TEST_F(PlayerTickDeathTest, PosesOutsideTheTablesHalt)
{
  add_player();
  // There are five actions, 0 to 4, as there are five legs, so 5 is the first one outside the
  // table.
  player(0)->variables.action = 5;
  // The call runs in a child process, so the halt does not end the test program. The text is a
  // regular expression in which the dots match any character.
  EXPECT_DEATH(update_player_shapes(0, false),
               "player->variables.action>=0 && player->variables.action<NUMBER_OF_PLAYER_ACTIONS");
}

// ---- Teleporting ----

TEST_F(PlayerTick, StandingStillOnATeleporterSendsTheBodyAcrossTheLevel)
{
  add_player();
  polygon_data_at(0)->type = _polygon_is_teleporter;
  // For a teleporter the polygon's permutation is the number of the polygon it leads to.
  polygon_data_at(0)->permutation = 2;
  dynamic_world->game_information.difficulty_level = 2;
  object_location there = object_location();
  // Beside the centre of the target room, close enough to be in the way of the arrival.
  there.location = point3d(polygon_data_at(2)->center.x + 300, polygon_data_at(2)->center.y, 0);
  there.polygon_index = 2;
  const int16 bystander = create_monster(there, _monster_minor_fighter);
  ASSERT_NE(NONE, bystander);
  // High enough that the bystander would survive a harmful blast, so that any loss could be read
  // off.
  monsters[size_t(bystander)].vitality = 1000;
  clear_calls();
  tick();
  player_data* p = player(0);
  ASSERT_TRUE(PLAYER_IS_TELEPORTING(p)) << "a delay of 0 starts at once";
  EXPECT_EQ(_monster_is_teleporting, body(0)->action);
  EXPECT_EQ(2, p->teleporting_destination);
  EXPECT_EQ(0, p->delay_before_teleport);
  EXPECT_EQ(std::vector<int16>{2}, sounds()) << "teleporting out";
  EXPECT_EQ(_render_effect_fold_out, screen_view_effect());

  // The starting tick leaves the phase at 0 and these 14 ticks bring it to 14. The forward key is
  // held down to show that it moves nobody.
  for (int phase = 1; phase < 15; ++phase)
    tick({_af_move_forward});
  EXPECT_EQ(0, body_object(0)->polygon);
  clear_calls();
  std::unique_ptr<chase_cam_probe> probe(new chase_cam_probe);
  // Phase 15 is the one that moves the body, to the centre of the target polygon. Until then it
  // has stood where it started.
  tick();
  EXPECT_EQ(15, p->teleporting_phase);
  EXPECT_EQ(2, body_object(0)->polygon);
  EXPECT_EQ(polygon_data_at(2)->center.x, body_object(0)->location.x);
  // The arrival clears the place: a monster standing there is thrown
  // back by the teleporter's kick, and unhurt.
  EXPECT_EQ(1000, monsters[size_t(bystander)].vitality);
  EXPECT_GT(monsters[size_t(bystander)].external_velocity, 0);
  EXPECT_TRUE(probe->placed_afresh());
  // Dropped here, so that the chase camera is no longer on while the second half of the teleport
  // runs.
  probe.reset();

  clear_calls();
  // Phase 16 begins the arrival: sound, view effect and the clearing of the destination come one
  // tick after the move itself.
  tick();
  EXPECT_EQ(std::vector<int16>{1}, sounds()) << "teleporting in";
  EXPECT_EQ(_render_effect_fold_in, screen_view_effect());
  EXPECT_EQ(NO_TELEPORTATION_DESTINATION, p->teleporting_destination);
  // Brings the phase to 29, the last one of the teleport. The tick after it ends it and gives the
  // body its normal action back.
  for (int phase = 17; phase < 30; ++phase)
    tick();
  EXPECT_TRUE(PLAYER_IS_TELEPORTING(p));
  tick();
  EXPECT_FALSE(PLAYER_IS_TELEPORTING(p));
  EXPECT_EQ(_monster_is_moving, body(0)->action);
}

TEST_F(PlayerTick, TheTeleporterWaitsForItsDelayAndForTheBodyToRest)
{
  add_player();
  polygon_data_at(0)->type = _polygon_is_teleporter;
  polygon_data_at(0)->permutation = 1;
  // The delay goes from 2 to 1 and from 1 to 0 in two ticks, and the teleport starts in the third,
  // which finds it at 0.
  player(0)->delay_before_teleport = 2;
  tick();
  tick();
  EXPECT_FALSE(PLAYER_IS_TELEPORTING(player(0)));
  EXPECT_EQ(0, player(0)->delay_before_teleport);
  tick();
  EXPECT_TRUE(PLAYER_IS_TELEPORTING(player(0)));

  TearDown();
  SetUp();
  add_player();
  polygon_data_at(0)->type = _polygon_is_teleporter;
  // In the air above the teleporter nothing starts, even with no delay left to wait for.
  move_body(0, point3d(512, 512, 100)); // falling, not yet on the floor
  tick();
  EXPECT_FALSE(PLAYER_IS_TELEPORTING(player(0)));
  EXPECT_EQ(0, player(0)->delay_before_teleport);
}

TEST_F(PlayerTick, ADestinationSetByATerminalIsReachedWithoutATeleporter)
{
  add_player();
  // Written straight into the player, as there is no teleporter below. Such a destination waits
  // neither for the floor nor for a delay.
  player(0)->teleporting_destination = 1;
  move_body(0, point3d(512, 512, 100)); // falling, not yet on the floor
  tick();
  EXPECT_TRUE(PLAYER_IS_TELEPORTING(player(0)));
  EXPECT_EQ(1, player(0)->teleporting_destination);
}

TEST_F(PlayerTick, ADestinationOutsideTheLevelGoesNowhere)
{
  add_player();
  player(0)->teleporting_destination = 300; // from a damaged map
  // 31 ticks, one to start and 30 for the phases, so a whole teleport has passed. It ends like any
  // other but leaves the body in its room.
  for (int i = 0; i <= 30; ++i)
    tick();
  EXPECT_FALSE(PLAYER_IS_TELEPORTING(player(0)));
  EXPECT_EQ(0, body_object(0)->polygon);
}

TEST_F(PlayerTick, AnExitOfAFinishedLevelTakesEveryoneToTheNextLevel)
{
  add_player();
  add_player();
  polygon_data_at(0)->type = _polygon_is_automatic_exit;
  polygon_data_at(0)->permutation = 4;
  // The mission: room 2 is to be explored.
  static_world->mission_flags = _mission_exploration;
  polygon_data_at(2)->type = _polygon_must_be_explored;
  tick();
  EXPECT_FALSE(PLAYER_IS_TELEPORTING(player(0))) << "the level is not finished";

  polygon_data_at(2)->type = _polygon_is_normal;
  ASSERT_EQ(_level_finished, level_completion_state());
  clear_calls();
  tick({0, _af_move_forward});
  ASSERT_TRUE(PLAYER_IS_TELEPORTING(player(0)));
  // A level is stored as its complement, which makes it negative and tells it from a polygon: ~4
  // is -5, and taking the complement again gives the 4 that is checked below.
  EXPECT_EQ(~4, player(0)->teleporting_destination);
  EXPECT_TRUE(PLAYER_IS_PULLED_ALONG(player(1)));
  EXPECT_EQ(_monster_is_teleporting, body(1)->action);
  EXPECT_EQ(_render_effect_fold_out, screen_view_effect());

  clear_calls();
  // Phase 15 is again the turning point, but here it asks for the level change instead of moving
  // the body.
  for (int phase = 1; phase <= 15; ++phase)
    tick();
  EXPECT_EQ(std::vector<int32>{_change_level}, arguments(&world_services::request_game_state, 0));
  EXPECT_EQ(std::vector<int32>{4}, arguments(&world_services::set_change_level_destination, 0));
  // Pulled along from the tick the teleport started in.
  EXPECT_EQ(16, player(1)->interlevel_teleport_phase);
  EXPECT_EQ(NO_TELEPORTATION_DESTINATION, player(1)->teleporting_destination);
  // From 16 to 29 in 13 ticks; the next one reaches 30 and sets the player free.
  for (int phase = 17; phase < 30; ++phase)
    tick();
  EXPECT_TRUE(PLAYER_IS_PULLED_ALONG(player(1)));
  tick();
  EXPECT_FALSE(PLAYER_IS_PULLED_ALONG(player(1)));
  EXPECT_EQ(_monster_is_moving, body(1)->action);
}

TEST_F(PlayerTick, TheLastLevelsExitWinsTheGame)
{
  add_player();
  player(0)->teleporting_destination = ~EPILOGUE_LEVEL_NUMBER;
  clear_calls();
  // One tick to start and 15 more for the phases. The epilogue level is recognised at the turning
  // point and asks for another game state, without naming a next level.
  for (int phase = 0; phase <= 15; ++phase)
    tick();
  // Game state 4: the game flow shows the epilogue.
  EXPECT_EQ(std::vector<int32>{4}, arguments(&world_services::request_game_state, 0));
  EXPECT_EQ(0u, calls(&world_services::set_change_level_destination));
}

// ---- Liquids ----

TEST_F(PlayerTick, LiquidsSoundAsTheBodyGoesInAndOut)
{
  setup_configuration_tree();
  RecordingDataBlock block;
  // Gives the four sounds of the liquid numbers of their own, so that each one heard can be told
  // from the others and from the player's own sounds.
  ASSERT_TRUE(parse_block(block, get_configuration_tree_root(),
                          "<solenari><liquids><liquid index=\"3\"><sound type=\"0\" which=\"90\"/>"
                          "<sound type=\"1\" which=\"91\"/><sound type=\"2\" which=\"92\"/>"
                          "<sound type=\"3\" which=\"93\"/></liquid></liquids></solenari>"));
  add_player();
  player(0)->suit_oxygen = 10001; // no breathing under the surface
  // The steps build on each other: what sounds is the change from the last height, so the world is
  // not rebuilt between them. Going under all at once makes the sound of the head alone, not that
  // of the feet as well.
  const struct {
    const char* name;
    world_distance height;
    std::vector<int16> sounds;
  } steps[] = {
      {"feet in", 300, {90}}, {"head in", 1000, {92}}, {"head out", 300, {93}}, {"feet out", 0, {91}},
      {"nothing changes", 0, {}}, {"all at once", 1000, {92}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    flood_room(3, s.height);
    clear_calls();
    tick();
    EXPECT_EQ(s.sounds, sounds());
  }
  reset_configuration_values();
}

TEST_F(PlayerTick, CurrentsPushTheLivingAndLiquidsHurtByDepth)
{
  add_player();
  dynamic_world->game_information.difficulty_level = 2; // lava's damage is not eased
  flood_room(1, 300, 100, 200);                         // lava to the knees
  // A reference, so it shows the new values after each tick.
  const physics_variables& v = player(0)->variables;
  clear_calls();
  tick();
  // The push comes after the movement step, so the body at rest holds it
  // alone: against the current's direction, a quarter of its strength.
  EXPECT_EQ(int32(cosine_table[356]) * 50 / 16, v.external_velocity.x);
  EXPECT_EQ(int32(sine_table[356]) * 50 / 16, v.external_velocity.y);
  EXPECT_EQ(0, v.external_velocity.z);
  EXPECT_EQ(150 - 4, player(0)->suit_energy) << "a quarter of 16 with the head out";

  // Already as fast as the current, which is half as strong with the head
  // out, once the movement step has taken its deceleration off.
  const _fixed current_speed = 100 << 6;
  // One deceleration is added in advance because the movement step takes it off before the current
  // is applied. What is left is exactly 100 << 6, the limit at which the current stops pushing.
  player(0)->variables.external_velocity = {current_speed + model(0)->external_deceleration, 0, 0};
  // The liquid hurts on some ticks only: it does on 16 and 32, and on 33 further down it does not.
  dynamic_world->tick_count = 16;
  clear_calls();
  tick();
  EXPECT_EQ(current_speed, v.external_velocity.x) << "not pushed";
  EXPECT_EQ(0, v.external_velocity.y);
  EXPECT_EQ(150 - 8, player(0)->suit_energy);
  come_to_rest(0);

  flood_room(1, 1000, 100, 200);
  dynamic_world->tick_count = 32;
  clear_calls();
  tick();
  // 4 on each of the first two damage ticks and now 16, which leaves 126.
  EXPECT_EQ(150 - 8 - 16, player(0)->suit_energy) << "the whole damage with the head under";
  EXPECT_EQ(std::vector<int32>{1}, std::vector<int32>{current_liquid_fade_effect()});
  // Between the liquid's damage ticks.
  dynamic_world->tick_count = 33;
  tick();
  EXPECT_EQ(150 - 24, player(0)->suit_energy);

  player(0)->flags |= _player_is_dead;
  // Cleared so that anything found after the tick could have come only from the current.
  player(0)->variables.external_velocity = {0, 0, 0};
  clear_calls();
  tick();
  EXPECT_EQ(0, v.external_velocity.x) << "the dead drift no more";
  EXPECT_EQ(0, v.external_velocity.y);
}

TEST_F(PlayerTick, TheViewedPlayerSeesTheLiquidOnlyWithTheHeadUnder)
{
  add_player();
  add_player();
  // Both players stand in the liquid with their heads out, so neither gives the view a tint.
  flood_room(0, 300);
  clear_calls();
  tick();
  EXPECT_EQ(std::vector<int32>{NONE}, std::vector<int32>{current_liquid_fade_effect()}) << "only the viewed player's";
  flood_room(0, 1000);
  clear_calls();
  tick();
  EXPECT_EQ(std::vector<int32>{0}, std::vector<int32>{current_liquid_fade_effect()});
}

// ---- Determinism ----

TEST_F(PlayerTick, TheSameFlagsGiveTheSameWorld)
{
  // One hash for each run. Anything that depended on addresses, on uninitialised memory or on what
  // the first run left behind would make them differ.
  std::vector<uint64> hashes;
  for (int run = 0; run < 2; ++run) {
    TearDown();
    SetUp();
    add_player(0);
    add_player(1, 2);
    static_world->environment_flags = _environment_vacuum;
    flood_room(1, 300, 30, 100);
    for (int t = 0; t < 60; ++t) {
      // Set by hand, so that both runs see the same clock and the liquid hurts on the same ticks.
      dynamic_world->tick_count = t;
      // Mixes keys with periods of 3 and 5 ticks, so that running, firing, the action key and the
      // microphone meet in changing combinations.
      tick({uint32(t % 3 ? _af_action : _af_run_swim | _af_trigger), uint32(t % 5 ? 0 : _af_microphone)});
    }
    // Ends in a death, which brings the random dropping of items into the compared state. The ten
    // ticks after it let the death run on.
    player_take_damage(player(1)->monster_index, player(0)->monster_index, 0, hit(_damage_projectile, 900), NONE);
    for (int t = 60; t < 70; ++t)
      tick();
    hashes.push_back(world_state_hash());
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(PlayerTick, APredictedTickChangesOnlyTheMovement)
{
  add_player();
  static_world->environment_flags = _environment_vacuum;
  // Timers that are running, so that a prediction which lowered them would be caught.
  player(0)->invisibility_duration = 40;
  player(0)->reincarnation_delay = 5;
  // At full speed at the edge of room 0, so that this tick takes the body
  // into room 1.
  move_body(0, point3d(1020, 512, 0));
  player(0)->variables.velocity = model(0)->maximum_forward_velocity;
  ASSERT_NE(NONE, item_at(_item_magnum_magazine, 900, 512));
  // A copy of the whole player, against which the state after the prediction is compared field by
  // field.
  const player_data before = *player(0);
  const int32 terminal_ticks = local_player_ticks_since_terminal;
  // A second body in the corner of room 0 hunts the first: it is told of
  // each polygon change, and loses sight of the body in room 1.
  add_player();
  move_body(1, point3d(100, 100, 0));
  body(1)->flags = uint16(body(1)->flags | MONSTER_IS_ACTIVE_BIT);
  // Locked on the player with a target set, the hunter changes its mode as soon as it is told that
  // the body is out of sight.
  body(1)->mode = _monster_locked;
  body(1)->target_index = player(0)->monster_index;
  clear_calls();
  // The keys for the map, the action and the microphone are pressed on purpose: each would change
  // something that is checked below if this were a real tick.
  tick({_af_move_forward | _af_action | _af_auto_map | _af_microphone}, true);
  const player_data& after = *player(0);
  EXPECT_EQ(before.suit_oxygen, after.suit_oxygen);
  EXPECT_EQ(before.invisibility_duration, after.invisibility_duration);
  EXPECT_EQ(before.reincarnation_delay, after.reincarnation_delay);
  EXPECT_EQ(before.flags, after.flags);
  EXPECT_EQ(NONE, dynamic_world->speaking_player_index);
  EXPECT_EQ(terminal_ticks, local_player_ticks_since_terminal);
  // The movement step ran, as a predicted one: the body moved on without
  // telling the monsters.
  EXPECT_EQ(1, body_object(0)->polygon);
  EXPECT_EQ(_monster_locked, body(1)->mode) << "the hunter was told nothing";
  // Only questions go outward: no hud, no sound, no hook.
  for (const world_call& call : heard.calls())
    EXPECT_TRUE(call.service == world_call_recorder::place(&world_services::player_at_terminal) ||
                call.service == world_call_recorder::place(&world_services::chase_cam_on))
        << "the entry at " << call.service;
  EXPECT_EQ(1, items_lying(_item_magnum_magazine)) << "nothing is picked up";
  EXPECT_EQ(before.items[_item_magnum_magazine], after.items[_item_magnum_magazine]);
  EXPECT_TRUE(sounds().empty());

  // The same move on a real tick is told.
  move_body(0, point3d(1020, 512, 0));
  player(0)->variables.velocity = model(0)->maximum_forward_velocity;
  tick({_af_move_forward});
  EXPECT_EQ(1, body_object(0)->polygon);
  EXPECT_NE(_monster_locked, body(1)->mode) << "the hunter lost sight of it";
}

} // namespace
