// The level script's instructions on the local player, the map's tags,
// lights and platforms, the interface and sound, each run as a compiled line
// with its operands as numbers or variables; the queues of Player_Control
// as the world tick reads them, and a game steered by them played twice
// from the same flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "action_flags.h"
#include "log_capture.h"
#include "map_geometry.h"
#include "script_world_fixture.h"
#include "weapons.h"
#include "world_hash.h"

namespace {

// A value no instruction writes, to see that one wrote nothing.
const float UNTOUCHED = -7.0f;

using WorldInstructions = ScriptWorld;

// Takes services without arguments or result, such as the redraw flags. The result is an int so
// that it compares with the signed counts in the case tables.
int heard_calls(const world_call_recorder& heard, void (*world_services::*member)())
{
  return int(heard.calls_of(member).size());
}

// ---- The local player ----

struct player_case {
  const char* line;
  // The values v0, v1 and so on hold when the line runs, in that order; empty where the line names
  // no variable.
  std::vector<float> variables;
  // Both are given in each case, so that a line for one also shows that it left the other at its
  // starting value.
  int16 energy_after, oxygen_after;
  int energy_redraws, oxygen_redraws;
};

// Rounding goes down and not towards zero: -2.5 becomes -3 and -0.5 becomes -1. 1e10 is held to
// INT16_MAX instead of wrapping. A mode adds 1, 2 and 4 for a variable as first, second and third
// operand, so a number followed by v0 is mode 2.
TEST_F(WorldInstructions, LifeAndOxygenAreSetRoundedDownAndTheirDisplaysMarkedInEveryMode)
{
  const player_case cases[] = {
      {"Set_Life 150", {}, 150, 600, 1, 0},
      {"Set_Life v0", {75.7f}, 75, 600, 1, 0},
      {"Set_Life -2.5", {}, -3, 600, 1, 0},
      {"Set_Life 1e10", {}, INT16_MAX, 600, 1, 0},
      // Mode 2 reads nothing, but the display is marked all the same.
      {"Set_Life 50 v0", {20}, 100, 600, 1, 0},
      {"Set_Oxygen 400.9", {}, 100, 400, 0, 1},
      {"Set_Oxygen v0", {-0.5f}, 100, -1, 0, 1},
      {"Set_Oxygen 3 v0", {20}, 100, 600, 0, 1},
  };
  for (const player_case& c : cases) {
    // Each case starts from 100 and 600, so a line that sets nothing is seen by these values
    // coming back.
    player()->suit_energy = 100;
    player()->suit_oxygen = 600;
    // Cleared per case, or the redraws of earlier lines would be counted too.
    heard->clear();
    run(c.line, c.variables);
    EXPECT_EQ(player()->suit_energy, c.energy_after) << c.line;
    EXPECT_EQ(player()->suit_oxygen, c.oxygen_after) << c.line;
    EXPECT_EQ(heard_calls(*heard, &world_services::flag_energy_redraw), c.energy_redraws) << c.line;
    EXPECT_EQ(heard_calls(*heard, &world_services::flag_oxygen_redraw), c.oxygen_redraws) << c.line;
  }

  player()->suit_energy = 321;
  player()->suit_oxygen = 654;
  run("Get_Life v0", {UNTOUCHED});
  EXPECT_EQ(variable(0), 321.0f);
  // Mode 3, and the result goes to the variable named first, number 1; v0 is not written.
  run("Get_Oxygen v1 v0", {UNTOUCHED, UNTOUCHED});
  EXPECT_EQ(variable(1), 654.0f) << "any mode but 0";
  run("Get_Life 0 v0", {UNTOUCHED});
  EXPECT_EQ(variable(0), 321.0f) << "mode 2 names its variable by op1 all the same";
}

TEST_F(WorldInstructions, GetLifeWithANumberDoesNothing)
{
  // Mode 0: op1 is 0, but the line names no variable, so nothing is read.
  std::string text = "v0: Define 0\nGet_Life 0\n";
  // Written out by hand because the line needs a plain 0 as operand while variable 0 exists. The
  // Define is instruction 0 and Get_Life instruction 1.
  ASSERT_EQ(1, load_script_text(text.c_str(), text.size()));
  // The Define has not run, so this takes slot 0 and gives it a value that a write by Get_Life
  // would change.
  define_script_variable(UNTOUCHED);
  ASSERT_EQ(1, execute_script_instruction(1));
  EXPECT_EQ(variable(0), UNTOUCHED);
}

TEST_F(WorldInstructions, DamageAndDisablingSpareADeadPlayer)
{
  player()->suit_energy = 150;
  run("Inflict_Damage 20");
  // Checked as a loss and not as an amount, so the test does not depend on how the damage is
  // reckoned.
  EXPECT_LT(player()->suit_energy, 150);
  const int16 hurt = player()->suit_energy;
  run("Inflict_Damage v0", {10});
  EXPECT_LT(player()->suit_energy, hurt) << "mode 1 reads the amount through the variable";

  run("Disable_Player");
  EXPECT_TRUE(player()->flags & _player_is_zombie);
  run("Enable_Player");
  EXPECT_FALSE(player()->flags & _player_is_zombie);

  // Either mark of death is enough by itself, so each is tried alone; the assignment below clears
  // the other flags with it.
  for (uint16 dead : {_player_is_dead, _player_is_totally_dead}) {
    player()->flags = dead;
    player()->suit_energy = 150;
    run("Inflict_Damage 20");
    run("Disable_Player");
    EXPECT_EQ(player()->suit_energy, 150) << dead;
    EXPECT_FALSE(player()->flags & _player_is_zombie) << dead;
  }
  // Dead and disabled at once: enabling does not ask whether the player lives, unlike the two
  // lines tested above.
  player()->flags = uint16(_player_is_dead | _player_is_zombie);
  run("Enable_Player");
  EXPECT_FALSE(player()->flags & _player_is_zombie) << "enabling spares nobody";
}

TEST_F(WorldInstructions, ItemsAreGivenAndAmmunitionTakenByType)
{
  // The magnum's ammunition, and the magnum itself.
  const int16 clip = get_weapon_definition(_weapon_magnum)->weapons_by_trigger[0].ammunition_type;
  const int16 magnum = get_weapon_definition(_weapon_magnum)->item_type;
  // Remove_Item takes ammunition alone, so with a clip of another kind the checks below would mean
  // nothing.
  ASSERT_EQ(item_type_kind(clip), _ammunition);
  // An item not held is marked NONE. The first one given has to count as 1 from there, and the
  // second as 2.
  player()->items[clip] = NONE;
  player()->items[magnum] = NONE;

  // The type is rounded down: 0.9 above the clip is still the clip.
  run("Add_Item v0", {float(clip) + 0.9f});
  EXPECT_EQ(player()->items[clip], 1);
  run("Add_Item " + std::to_string(clip));
  EXPECT_EQ(player()->items[clip], 2);
  run("Add_Item 2 v0", {float(clip)});
  EXPECT_EQ(player()->items[clip], 2) << "mode 2 gives nothing";
  // Types that name no item, one too high and one negative, have to be turned away before they
  // index the inventory.
  run("Add_Item 500");
  run("Add_Item -1");

  heard->clear();
  run("Remove_Item " + std::to_string(clip));
  EXPECT_EQ(player()->items[clip], 1);
  // The numbers are the player's index, 0, and the item type.
  EXPECT_EQ(heard->numbers_of(&world_services::inventory_item_changed), (std::vector<std::vector<int32>>{{0, clip}}));

  // Only ammunition is taken, but the inventory hears of any type.
  player()->items[magnum] = 1;
  heard->clear();
  run("Remove_Item v0", {float(magnum)});
  // The magnum stays, as it is no ammunition, though the inventory is told of it in the next
  // check.
  EXPECT_EQ(player()->items[magnum], 1);
  EXPECT_EQ(heard->numbers_of(&world_services::inventory_item_changed),
            (std::vector<std::vector<int32>>{{0, magnum}}));
  heard->clear();
  run("Remove_Item 500");
  EXPECT_TRUE(heard->calls_of(&world_services::inventory_item_changed).empty());
}

TEST_F(WorldInstructions, SelectWeaponReadiesTheWeaponOfTheItemType)
{
  // Weapons and ammunition are both given, so that a choice is not refused for want of either.
  for (int16 weapon : {_weapon_fist, _weapon_shotgun, _weapon_magnum}) {
    const weapon_definition* definition = get_weapon_definition(weapon);
    player()->items[definition->item_type] = 1;
    // A trigger may use no ammunition; its NONE must not become an index into the items.
    for (const trigger_definition& trigger : definition->weapons_by_trigger)
      if (trigger.ammunition_type != NONE)
        player()->items[trigger.ammunition_type] = 4;
  }
  player_weapon_data* weapons = get_player_weapon_data(0);

  // Each line here starts from another weapon than the one it should ready, so that every step is
  // a visible change.
  weapons->desired_weapon = _weapon_fist;
  run("Select_Weapon 22");
  EXPECT_EQ(weapons->desired_weapon, _weapon_shotgun);
  run("Select_Weapon 2");
  EXPECT_EQ(weapons->desired_weapon, _weapon_fist) << "a type of no weapon readies the fist";
  // 1.5 is rounded down to 1, the item type of the magnum.
  run("Select_Weapon v0", {1.5f});
  EXPECT_EQ(weapons->desired_weapon, _weapon_magnum);
  // Mode 2 does not read v0, so its 22 does not bring the shotgun back.
  run("Select_Weapon 5 v0", {22});
  EXPECT_EQ(weapons->desired_weapon, _weapon_fist) << "other modes ready weapon 0";
}

TEST_F(WorldInstructions, TeleportingStartsTheFoldToAPolygonOfThisLevelOnly)
{
  const int16 body = player()->monster_index;
  // The level's polygons are 0 to 3, so -1 and 4 lie just outside at either end. The third line
  // reads its -3 through the variable; the other two ignore it.
  for (const char* nowhere : {"Teleport_Player -1", "Teleport_Player 4", "Teleport_Player v0"}) {
    heard->clear();
    run(nowhere, {-3});
    EXPECT_FALSE(player()->flags & _player_is_teleporting) << nowhere;
    EXPECT_TRUE(heard->calls_of(&world_services::begin_fold_effect).empty()) << nowhere;
  }

  // Values left as if from an earlier teleport, to show that both are reset to 0.
  player()->teleporting_phase = 7;
  player()->delay_before_teleport = 3;
  heard->clear();
  // The sound to play is asked from a service. The answer 44 must come back as the one sound
  // played.
  heard->answer(&world_services::teleport_out_sound, 44);
  // 2.7 is rounded down to polygon 2.
  run("Teleport_Player v0", {2.7f});
  EXPECT_TRUE(player()->flags & _player_is_teleporting);
  EXPECT_EQ(get_monster_data(body)->action, _monster_is_teleporting);
  EXPECT_EQ(player()->teleporting_destination, 2);
  EXPECT_EQ(player()->teleporting_phase, 0);
  EXPECT_EQ(player()->delay_before_teleport, 0);
  EXPECT_EQ(heard->numbers_of(&world_services::begin_fold_effect), (std::vector<std::vector<int32>>{{1}}));
  EXPECT_EQ(heard->take_sounds_played(), std::vector<int16>{44});

  // Ends the first teleport, so that the second line starts from a player who is not teleporting.
  player()->flags = 0;
  run("Teleport_Player 3 v0", {2});
  EXPECT_EQ(player()->teleporting_destination, 0) << "other modes go to polygon 0";
}

TEST_F(WorldInstructions, GetPlayerPolyTakesOnlyAVariable)
{
  run("Get_Player_Poly v0", {UNTOUCHED});
  EXPECT_EQ(variable(0), 0.0f);
  // Polygon 2 differs from UNTOUCHED and from the 0 read before, so a write in mode 3 could not go
  // unseen.
  player()->supporting_polygon_index = 2;
  run("Get_Player_Poly v0 v1", {UNTOUCHED, UNTOUCHED});
  EXPECT_EQ(variable(0), UNTOUCHED);
}

// ---- Tags, lights and platforms ----

TEST_F(WorldInstructions, SetTagStateTurnsTheTagsLightsAndPlatformsOnlyPastOneHalf)
{
  struct tag_case {
    const char* line;
    std::vector<float> variables;
    // The state expected afterwards. It follows the size of the second operand without its sign:
    // -0.6 turns on, while 0.5 and -0.4 turn off.
    bool on;
  };
  const tag_case cases[] = {
      {"Set_Tag_State 5 1", {}, true},    {"Set_Tag_State 5 0.4", {}, false}, {"Set_Tag_State 5 -0.6", {}, true},
      {"Set_Tag_State 5 0.5", {}, false}, {"Set_Tag_State v0 v1", {5, 2}, true}, {"Set_Tag_State 5 v0", {-0.4f}, false},
  };
  for (const tag_case& c : cases) {
    // Each case from the other state.
    switch_light(1, !c.on);
    // The platform starts in the opposite state like the light above, since a line that did
    // nothing would otherwise pass.
    door()->dynamic_flags = uint16(c.on ? 0 : _platform_is_active);
    run(c.line, c.variables);
    EXPECT_EQ(light_is_on(1), c.on) << c.line;
    EXPECT_EQ(platform_is_active(0), c.on) << c.line;
  }
  switch_light(1, false);
  // This line and the next would turn the light on if they acted: the first has a variable as
  // third operand, which is mode 4, and the second names tag 6.
  run("Set_Tag_State 5 1 v0", {0});
  run("Set_Tag_State v0 v1", {6, 1});
  EXPECT_FALSE(light_is_on(1)) << "mode 4, and another tag";
}

TEST_F(WorldInstructions, GetTagStateAsksTheLightsThenThePlatformsOfTheTag)
{
  switch_light(1, false);
  door()->dynamic_flags = 0;
  run("Get_Tag_State 5 v0", {UNTOUCHED});
  EXPECT_EQ(variable(0), 0.0f);
  // The light of the tag is still off here, so the 1 can come from the platform alone.
  door()->dynamic_flags = _platform_is_active;
  run("Get_Tag_State 5.9 v0", {UNTOUCHED});
  EXPECT_EQ(variable(0), 1.0f) << "the active platform, tag 5 rounded down";
  door()->dynamic_flags = 0;
  switch_light(1, true);
  run("Get_Tag_State v1 v0", {UNTOUCHED, 5});
  EXPECT_EQ(variable(0), 1.0f) << "mode 3 reads the tag through its variable";
  // Mode 1 takes op1 as written: variable number 1 is tag 1, which nothing
  // has.
  run("Get_Tag_State v1 0", {UNTOUCHED, 5});
  // The plain 0 as second operand still names variable 0 for the result. Tag 5 is on at this
  // point, so reading the tag through v1 would have given 1.
  EXPECT_EQ(variable(0), 0.0f);
}

TEST_F(WorldInstructions, LightsAreSwitchedAndAskedByIndex)
{
  run("Set_Light_State 1 1");
  EXPECT_TRUE(light_is_on(1));
  run("Set_Light_State v0 v1", {1, 0.4f});
  EXPECT_FALSE(light_is_on(1));
  // Indexes outside the map's lights are passed over without an effect.
  run("Set_Light_State -1 1");
  run("Set_Light_State 99 1");

  struct get_case {
    const char* line;
    std::vector<float> variables;
    // What variable 0 holds after the line, UNTOUCHED where the line writes nothing.
    float light0_after;
  };
  // Light 0 is on and light 1 was just switched off, so the first two rows tell the lights apart
  // and the second reads its index through v1.
  const get_case cases[] = {
      {"Get_Light_State 0 v0", {UNTOUCHED}, 1.0f},
      {"Get_Light_State v1 v0", {UNTOUCHED, 1}, 0.0f},
      // Mode 1 does nothing.
      {"Get_Light_State v0 0", {UNTOUCHED}, UNTOUCHED},
      {"Get_Light_State 99 v0", {UNTOUCHED}, UNTOUCHED},
      {"Get_Light_State -1 v0", {UNTOUCHED}, UNTOUCHED},
  };
  for (const get_case& c : cases) {
    run(c.line, c.variables);
    EXPECT_EQ(variable(0), c.light0_after) << c.line;
  }
}

TEST_F(WorldInstructions, PlatformsAreCommandedThroughTheirPolygons)
{
  run("Set_Platform_State 3 1");
  EXPECT_TRUE(platform_is_active(0));
  run("Get_Platform_State 3 v0", {UNTOUCHED});
  EXPECT_EQ(variable(0), 1.0f);
  // The door is platform 0 but stands in polygon 3. If the operand were taken as the platform's
  // index, this line would switch the door off.
  run("Set_Platform_State 0 0");
  run("Set_Platform_State 99 0");
  EXPECT_TRUE(platform_is_active(0)) << "not a platform polygon";
  run("Get_Platform_State 1 v0", {UNTOUCHED});
  EXPECT_EQ(variable(0), UNTOUCHED);
  run("Get_Platform_State v0 0", {3});
  EXPECT_EQ(variable(0), 3.0f) << "mode 1 does nothing";

  struct control_case {
    const char* set_line;
    const char* get_line;
    uint32 flag;
    // The expected state of the flag. 2 and -1 set it, while 0.9 clears it, unlike Set_Tag_State,
    // which takes anything past one half as on.
    bool set;
  };
  const control_case cases[] = {
      {"Set_Platform_Player_Control 3 0", "Get_Platform_Player_Control 3 v0", _platform_is_player_controllable, false},
      {"Set_Platform_Player_Control 3 2", "Get_Platform_Player_Control 3 v0", _platform_is_player_controllable, true},
      {"Set_Platform_Monster_Control 3 0.9", "Get_Platform_Monster_Control 3 v0", _platform_is_monster_controllable,
       false},
      {"Set_Platform_Monster_Control 3 -1", "Get_Platform_Monster_Control 3 v0", _platform_is_monster_controllable,
       true},
  };
  for (const control_case& c : cases) {
    // Starts from no flags when the line should set one and from all flags when it should clear
    // one, so that a change to any other bit shows.
    door()->static_flags = c.set ? 0 : ~uint32(0);
    run(c.set_line);
    EXPECT_EQ((door()->static_flags & c.flag) != 0, c.set) << c.set_line;
    EXPECT_EQ(door()->static_flags, c.set ? c.flag : ~c.flag) << "only its flag changes";
    run(c.get_line, {UNTOUCHED});
    EXPECT_EQ(variable(0), c.set ? 1.0f : 0.0f) << c.get_line;
  }
  // The loop left the flags at a single bit or all but one; the speed lines below work on the door
  // as the fixture built it.
  door()->static_flags = DOOR_FLAGS;

  run("Set_Platform_Speed v0 v1", {3, 77.9f});
  EXPECT_EQ(door()->speed, 77);
  run("Get_Platform_Speed v1 v0", {UNTOUCHED, 3});
  EXPECT_EQ(variable(0), 77.0f);
  // A speed too large for 16 bits is held to the maximum instead of wrapping.
  run("Set_Platform_Speed 3 1e9");
  EXPECT_EQ(door()->speed, INT16_MAX);
  run("Set_Platform_Speed 3 5 v0", {1});
  EXPECT_EQ(door()->speed, INT16_MAX) << "mode 4 does nothing";
}

// A panel of the type on room 0's side of one of its walls: 0 south,
// 1 west; room 0's east side is open to room 1.
int16 panel_on_room_0(int wall, int16 type, int16 permutation)
{
  const world_point2d ends[2][2] = {{{0, 0}, {1024, 0}}, {{0, 1024}, {0, 0}}};
  // The wall is found by the positions of its ends, so the helper does not depend on the order in
  // which the map's lines were made.
  for (int16 line_index = 0; line_index < dynamic_world->line_count; ++line_index) {
    const line_data* line = line_data_at(line_index);
    const world_point2d& a = endpoint_data_at(line->endpoint_indexes[0])->vertex;
    const world_point2d& b = endpoint_data_at(line->endpoint_indexes[1])->vertex;
    const world_point2d& p = ends[wall][0];
    const world_point2d& q = ends[wall][1];
    // A line may have been stored in either direction, so both orders of its ends match.
    const bool forward = a.x == p.x && a.y == p.y && b.x == q.x && b.y == q.y;
    const bool backward = a.x == q.x && a.y == q.y && b.x == p.x && b.y == p.y;
    if (!forward && !backward)
      continue;
    // A line can have a side towards each of two polygons; this asks for the one that belongs to
    // polygon 0.
    const int16 side_index = adjacent_side_of_line(0, line_index);
    side_data* side = side_data_at(side_index);
    // Assigned and not added, so the panel starts with its status bit off.
    side->flags = _side_is_control_panel;
    side->control_panel_type = type;
    // What this means depends on the type: a tag, a light's index or the polygon of a platform.
    side->control_panel_permutation = permutation;
    return side_index;
  }
  // The function returns a value, so it cannot use a fatal assertion; the failure is noted and
  // NONE returned.
  ADD_FAILURE() << "no wall " << wall;
  return NONE;
}
bool panel_is_on(int16 side_index) { return (side_data_at(side_index)->flags & _control_panel_status) != 0; }

// Panel types of the built-in table.
const int16 LIGHT_SWITCH_PANEL = 4;
const int16 PLATFORM_SWITCH_PANEL = 5;
const int16 TAG_SWITCH_PANEL = 6;

TEST_F(WorldInstructions, TheSwitchesOfATagALightAndAPlatformFollowWhatTheScriptSets)
{
  const int16 tag_switch = panel_on_room_0(0, TAG_SWITCH_PANEL, TAG);
  const int16 light_switch = panel_on_room_0(1, LIGHT_SWITCH_PANEL, 0);
  run("Set_Tag_State 5 1");
  EXPECT_TRUE(panel_is_on(tag_switch));
  run("Set_Tag_State 5 0");
  EXPECT_FALSE(panel_is_on(tag_switch));
  run("Set_Light_State 0 1");
  EXPECT_TRUE(panel_is_on(light_switch)) << "light 0 was on already: the switch follows all the same";
  run("Set_Light_State 0 0");
  EXPECT_FALSE(panel_is_on(light_switch));

  // The same side is made a platform switch. It was just switched off and the flags are kept, so
  // the change to on below is the platform line's doing.
  side_data_at(light_switch)->control_panel_type = PLATFORM_SWITCH_PANEL;
  side_data_at(light_switch)->control_panel_permutation = DOOR_POLYGON;
  run("Set_Platform_State 3 1");
  EXPECT_TRUE(panel_is_on(light_switch));
}

// ---- The interface and sound ----

TEST_F(WorldInstructions, HidingAndShowingTheInterfaceKeepTheSizeTheHUDWasHiddenFrom)
{
  // View size 3 is the one without the HUD here, so 1 is a size that Show_Interface has to bring
  // back.
  view_size_now = 1;
  run("Hide_Interface");
  EXPECT_EQ(applied_sizes(), std::vector<int16>{3});
  run("Show_Interface");
  EXPECT_EQ(applied_sizes(), (std::vector<int16>{3, 1}));
  EXPECT_EQ(heard_calls(*heard, &world_services::draw_hud_panels), 1);

  // Shown already: nothing to do.
  run("Show_Interface");
  // Showing again applies no size and draws no panels, so both counts stay as they were.
  EXPECT_EQ(applied_sizes().size(), 2u);
  EXPECT_EQ(heard_calls(*heard, &world_services::draw_hud_panels), 1);

  // The second Hide keeps the size it found, already without the HUD: the
  // HUD stays hidden.
  run("Hide_Interface");
  run("Hide_Interface");
  run("Show_Interface");
  EXPECT_EQ(applied_sizes(), (std::vector<int16>{3, 1, 3, 3}));
  EXPECT_EQ(view_size_now, 3);
}

TEST_F(WorldInstructions, SoundsAndFadesGoToTheirServices)
{
  // The second number reaches the service as fixed point with 16 fraction bits: 1.5 * 65536 =
  // 98304, and 0.25 gives 16384.
  run("Play_Sound 12 1.5");
  run("Play_Sound v0 v1", {7, 0.25f});
  // The variable as third operand makes this mode 4, which plays nothing; hence two sounds from
  // three lines.
  run("Play_Sound 12 1 v0", {1});
  const std::vector<world_call> sounds = heard->calls_of(&world_services::play_sound);
  // Fatal, because the checks below index both entries.
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].numbers, (std::vector<int32>{12, NONE, 98304}));
  EXPECT_FALSE(sounds[0].has_location);
  EXPECT_EQ(sounds[1].numbers, (std::vector<int32>{7, NONE, 16384}));

  run("Start_Fade 3");
  run("Start_Fade v0", {5.8f});
  run("Start_Fade 3 v0", {5});
  EXPECT_EQ(heard->numbers_of(&world_services::start_world_fade), (std::vector<std::vector<int32>>{{3}, {5}}));
}

// ---- Player_Control ----

TEST_F(WorldInstructions, PlayerControlQueuesTheFlagOfItsCodeForTheLocalPlayer)
{
  // Code 13 empties the queue. The queues outlive a test, so flags left by another one would spoil
  // the counts.
  run("Player_Control v0 0", {13});
  ActionQueues* queues = get_script_action_queues();
  ASSERT_NE(queues, nullptr);
  EXPECT_EQ(queues->count_available(0), 0u);

  // Codes 0 to 10 name one flag each, and 10.9 is rounded down to 10. The code has to come from a
  // variable, so each row is handed over as v0.
  const struct {
    float code;
    action_flags flag;
  } codes[] = {{0, _af_move_forward},   {1, _af_move_backward}, {2, _af_sidestep_left}, {3, _af_sidestep_right},
               {4, _af_turn_left},      {5, _af_turn_right},    {6, _af_look_up},       {7, _af_look_down},
               {8, _af_action},         {9, _af_trigger},       {10, _af_second_trigger}, {10.9f, _af_second_trigger}};
  for (const auto& c : codes) {
    run("Player_Control v0 2", {c.code});
    // Fatal, so that nothing is taken from a queue that holds fewer than the two flags asked for.
    ASSERT_EQ(queues->count_available(0), 2u) << c.code;
    EXPECT_EQ(queues->dequeue(0), c.flag) << c.code;
    EXPECT_EQ(queues->dequeue(0), c.flag) << c.code;
  }

  run("Player_Control v0 v1", {4, 3});
  EXPECT_EQ(queues->count_available(0), 3u) << "mode 3 reads the count through its variable";
  run("Player_Control 4 3");
  // Variables as first and third operand add up to mode 5. The code itself is valid, so it is the
  // mode that stops it.
  run("Player_Control v0 3 v1", {4, 0});
  run("Player_Control v0 3", {14});
  EXPECT_EQ(queues->count_available(0), 3u) << "a numeric code, mode 5 and an unknown code queue nothing";

  run("Player_Control v0 0", {13});
  EXPECT_EQ(queues->count_available(0), 0u);
}

TEST_F(WorldInstructions, PlayerControlCountsAreHeldToWhatTheQueueCanTake)
{
  run("Player_Control v0 0", {13});
  ActionQueues* queues = get_script_action_queues();
  run("Player_Control v0 -5", {0});
  EXPECT_EQ(queues->count_available(0), 0u);
  // Ten flags of another kind go in first, to tell a queue filled up behind them from one that was
  // overwritten.
  run("Player_Control v0 10", {1});
  // More than the queue holds would wrap it round and lose every flag.
  run("Player_Control v0 1e9", {0});
  // The queue can hold one flag fewer than its size, so the count is cut to the room left: the
  // size less 1, less the ten already there.
  EXPECT_EQ(queues->count_available(0), queues->queue_size() - 1);
  EXPECT_EQ(queues->peek(0, 0), _af_move_backward) << "the flags queued before are kept";
  run("Player_Control v0 0", {13});
}

TEST_F(WorldInstructions, PlayerControlMarksScriptControl)
{
  // Codes 11 and 12 set and clear the flag 0x8000 on the player. Their count of 0 does not matter,
  // and they queue nothing.
  run("Player_Control v0 0", {11});
  EXPECT_TRUE(player()->flags & 0x8000);
  run("Player_Control v0 30", {0});
  EXPECT_EQ(get_script_action_queues()->count_available(0), 30u);
  EXPECT_TRUE(heard->calls().empty()) << "nothing outside the world hears of it";
  run("Player_Control v0 0", {12});
  EXPECT_FALSE(player()->flags & 0x8000);
  run("Player_Control v0 0", {13});
}

// In a game of several players each machine has another local player.
TEST_F(WorldInstructions, InAGameOfSeveralPlayersNoPlayerIsActedOn)
{
  // Whatever game came before, this one is noted.
  run("Get_Life v0", {UNTOUCHED});
  // A second player is enough to stop the script from acting on anyone, even the first.
  ASSERT_EQ(player_create(0, 1, 1), 1);
  LogCapture log;
  // The first line run in the larger game, and after the log capture began, so the one note is
  // caught here.
  run("Player_Control v0 0", {13});
  // A copy, not a reference, to compare with after the lines have run.
  const player_data before = *player();
  const std::vector<std::pair<const char*, std::vector<float>>> lines = {
      {"Set_Life 3", {}},         {"Set_Oxygen 3", {}},     {"Inflict_Damage 30", {}}, {"Disable_Player", {}},
      {"Teleport_Player 2", {}},  {"Add_Item 2", {}},        {"Player_Control v0 9", {0}},
      {"Player_Control v0 0", {11}},
  };
  for (const auto& line : lines)
    run(line.first, line.second);
  EXPECT_EQ(player()->suit_energy, before.suit_energy);
  EXPECT_EQ(player()->suit_oxygen, before.suit_oxygen);
  EXPECT_EQ(player()->flags, before.flags);
  EXPECT_EQ(player()->items[2], before.items[2]);
  ActionQueues* queues = get_script_action_queues();
  // The script's queues need not exist in such a game; if they do, they must be empty.
  EXPECT_TRUE(!queues || queues->count_available(0) == 0u);

  run("Get_Life v0", {UNTOUCHED});
  EXPECT_EQ(variable(0), UNTOUCHED);
  int notes = 0;
  for (const std::string& line : log.lines())
    notes += line.find("the level script acts on no player in a game of 2 players") != std::string::npos ? 1 : 0;
  // Ten lines were run in this game but the note is written once, so a script cannot fill the log
  // with it tick after tick.
  EXPECT_EQ(notes, 1) << log.body();
}

// ---- The world tick ----

// The world's game, fed one real flag a tick as the shell feeds it (or a
// film replays it), with a script whose init procedure steers the player.
class ScriptedGame : public ScriptWorld {
protected:
  uint64 play(const std::string& script, const std::vector<action_flags>& real_flags, world_distance* x_at_end)
  {
    set_world_prediction(false);
    // Has to come before the level events, where the init procedure queues its flags.
    reset_all_action_queues();
    EXPECT_EQ(1, load_script_text(script.c_str(), script.size()));
    run_script_level_events(false);
    for (action_flags flags : real_flags) {
      real_action_queues()->enqueue(0, &flags, 1);
      // The input clock is put one tick ahead of the world, so that world_tick has exactly one
      // tick to run and takes the flag just queued.
      heard->answer(&world_services::get_input_tick_count, dynamic_world->tick_count + 1);
      EXPECT_EQ(world_tick().ticks, 1);
    }
    *x_at_end = player()->location.x;
    return world_state_hash();
  }
};

// Code 11 first puts the player under script control. The variable is then set to 0, move forward,
// since a code is read through a variable alone, and 40 such flags are queued.
const char WALK_FORWARD[] = "_procedure init\n"
                            "code: Define 11\n"
                            "Player_Control code 0\n"
                            "Set code 0\n"
                            "Player_Control code 40\n"
                            "End\n";
// Queues 100 flags, far more than the ten ticks it is played for, so that some are left over.
const char TURN_LEFT[] = "_procedure init\n"
                         "code: Define 4\n"
                         "Player_Control code 100\n"
                         "End\n";

TEST_F(ScriptedGame, TheScriptsFlagReplacesTheRealOneAndTheSameFlagsPlayTheSameWorld)
{
  // The real flags would turn the player right; the script's walk it
  // forward while they last.
  const std::vector<action_flags> recorded(60, _af_turn_right);
  world_distance walked = 0;
  const uint64 first = play(WALK_FORWARD, recorded, &walked);
  EXPECT_GT(walked, 700) << "forward along +x, never turned";
  // The 40 flags of the script were used up within the 60 ticks.
  EXPECT_EQ(get_script_action_queues()->count_available(0), 0u);

  // Another level leaves flags of its script queued...
  build_world();
  world_distance ignored = 0;
  play(TURN_LEFT, std::vector<action_flags>(10, 0), &ignored);
  // Without leftovers the replay below would prove nothing about them.
  ASSERT_GT(get_script_action_queues()->count_available(0), 0u);

  // ...which the next game, replaying the same flags, never sees.
  build_world();
  world_distance replayed = 0;
  // An equal hash covers the whole world state, so turns left over from the other script would
  // show even if the distance agreed.
  EXPECT_EQ(play(WALK_FORWARD, recorded, &replayed), first);
  EXPECT_EQ(replayed, walked);
}

} // namespace
