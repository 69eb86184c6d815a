// Players and their bodies: creation, the selected players, inventories,
// powerups, level stripping, team statistics, collections and the queues.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "chase_cam_probe.h"
#include "films.h"
#include "input_task.h"
#include "items.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "player.h"
#include "player_fixture.h"
#include "solenari2.h"
#include "standin_records.h"

namespace {

typedef PlayerWorld PlayerLifecycle;
// Both names stand for the same fixture, so tests of either suite get the same SetUp and TearDown.
// The split matters for the name alone: googletest runs suites whose names end in DeathTest before
// the others.
typedef PlayerWorld PlayerLifecycleDeathTest;

TEST_F(PlayerLifecycle, ANewPlayerHasItsRecordBodyWeaponsAndInitialItems)
{
  // Slot 0 is dirtied before any player exists: weapons in use and a terminal open. use_weapons
  // leaves weapon_intensity alone here, since it writes that only for an index below player_count.
  // The checks on weapons and terminal further down mean something only because of these lines.
  use_weapons(0);
  load_test_terminals(1);
  open_terminal(0, 0, 0);
  // The identifier carries more than a number. Of 0xC005 the low bits come back as identifier 5,
  // and the two top bits are gone from it and show up as the two flags checked below.
  const int16 index = player_create(1, 3, int16(uint16(0xC005)));
  ASSERT_EQ(0, index);
  EXPECT_EQ(1, dynamic_world->player_count);

  const player_data* p = player(0);
  EXPECT_EQ(5, p->identifier);
  EXPECT_EQ(_player_no_auto_recenter | _player_identifier_bit_15, p->flags);
  EXPECT_EQ(1, p->team);
  EXPECT_EQ(3, p->color);
  EXPECT_EQ(150, p->suit_energy);
  EXPECT_EQ(10800, p->suit_oxygen);
  EXPECT_EQ(NO_TELEPORTATION_DESTINATION, p->teleporting_destination);
  EXPECT_EQ(NONE, p->control_panel_side_index);
  EXPECT_EQ(12, p->items[_item_knife]);
  EXPECT_EQ(1, p->items[_item_magnum]);
  EXPECT_EQ(3, p->items[_item_magnum_magazine]);
  // An item the player does not hold is stored as NONE, not as 0, so code that counts items has to
  // treat NONE as an empty entry.
  for (int type = 3; type < NUMBER_OF_ITEMS; ++type)
    EXPECT_EQ(NONE, p->items[type]) << type;

  // The body: a monster of type 0 whose object carries the torso, at the
  // start (outside the team games any start does: the level's one, in room 0).
  const monster_data* monster = body(0);
  EXPECT_EQ(0, monster->type);
  EXPECT_EQ(monster->object_index, p->object_index);
  const object_data* legs = body_object(0);
  EXPECT_EQ(_object_is_monster, GET_OBJECT_OWNER(legs));
  EXPECT_EQ(p->monster_index, legs->permutation);
  EXPECT_EQ(0, legs->polygon);
  // This stops the test when there is no torso, because torso() uses parasitic_object as an object
  // index straight away.
  ASSERT_NE(NONE, legs->parasitic_object);
  EXPECT_TRUE(SLOT_IS_USED(torso(0)));

  // The weapons were reset, then heard of the initial items: the fists and
  // the magnum loaded, the magnum wanted.
  const player_weapon_data* weapons = get_player_weapon_data(0);
  // Creation only states which weapon is wanted. No tick has run yet, so nothing has raised the
  // magnum and the current weapon is still NONE.
  EXPECT_EQ(NONE, weapons->current_weapon);
  EXPECT_EQ(_weapon_magnum, weapons->desired_weapon);
  EXPECT_EQ(_weapon_idle, weapons->weapons[_weapon_plasma_pistol].triggers[1].state);
  EXPECT_EQ(0, weapons->weapons[_weapon_plasma_pistol].triggers[1].rounds_loaded);
  EXPECT_EQ(3, weapons->weapons[_weapon_plasma_pistol].triggers[1].shots_fired) << "kept";
  EXPECT_EQ(8, weapons->weapons[_weapon_magnum].triggers[0].rounds_loaded);
  EXPECT_EQ(0, weapons->weapons[_weapon_magnum].triggers[1].rounds_loaded) << "one magnum";
  EXPECT_EQ(1, weapons->weapons[_weapon_fist].triggers[0].rounds_loaded);
  EXPECT_EQ(1, weapons->weapons[_weapon_fist].triggers[1].rounds_loaded);
  EXPECT_EQ(player_settings.PlayerSelfLuminosity, p->weapon_intensity);
  // arguments() gives one value for each recorded call, so comparing with a vector of one element
  // also checks that the call was made exactly once.
  EXPECT_EQ(std::vector<int32>{NONE}, arguments(&world_services::inventory_item_changed, 1));
  EXPECT_EQ(std::vector<int32>{0}, arguments(&world_services::force_inventory_screen, 1));
  EXPECT_FALSE(player_at_terminal(0)) << "a new body leaves any terminal";
  // The movement state taken from the body, at rest.
  const physics_variables& v = p->variables;
  // The object keeps its place in world units and its facing as a whole angle, while the movement
  // state keeps both in fixed point. The comparison therefore converts the object's values first.
  EXPECT_EQ(WORLD_TO_FIXED(legs->location.x), v.position.x);
  EXPECT_EQ(WORLD_TO_FIXED(legs->location.y), v.position.y);
  EXPECT_EQ(WORLD_TO_FIXED(legs->location.z), v.position.z);
  EXPECT_EQ(INTEGER_TO_FIXED(legs->facing), v.direction);
  EXPECT_EQ(get_player_physics_constants(static_world->physics_model, 0)->height, v.actor_height);
  EXPECT_EQ(0, v.velocity);
}

TEST_F(PlayerLifecycle, TeamGamesStartPlayersAtTheirTeamsStarts)
{
  const struct {
    // A start_team of NONE means that any start will do. The kill limit takes part in the choice
    // as well as the game type: type 5 gives the player's team with limit 0 but NONE with 1080,
    // while type 6 gives the team with 1080.
    int16 game_type, kill_limit, team, start_team;
  } cases[] = {
      {0, 0, 1, NONE},   {1, 0, 1, NONE},   {2, 0, 1, 1},      {2, 819, 1, NONE}, {3, 0, 1, NONE},
      {4, 0, 1, NONE},   {5, 0, 1, 1},      {5, 819, 1, NONE}, {5, 1080, 1, NONE}, {6, 1080, 1, 1},
      {6, 819, 1, NONE}, {7, 0, 1, NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "game type " << c.game_type << ", kill limit " << c.kill_limit);
    dynamic_world->game_information.game_type = c.game_type;
    dynamic_world->game_information.kill_limit = c.kill_limit;
    EXPECT_EQ(c.start_team, start_team_for_game(c.team));
  }

  // Room 1 holds team 1's start.
  map_objects.assign_zeroed(2);
  map_objects[0] = start(0, 0, 512, 512);
  // Rooms are 1024 wide along +x, so x 1536 is the middle of room 1 (1024 to 2048). Game type 2
  // with limit 0 is one of the pairs in the table above that keep to the team's starts.
  map_objects[1] = start(1, 1, 1536, 512);
  dynamic_world->game_information.game_type = 2;
  dynamic_world->game_information.kill_limit = 0;
  add_player(1, 1);
  EXPECT_EQ(1, body_object(0)->polygon) << "team 1 starts in room 1";
  // A team without starts of its own starts anywhere, here where the first
  // player is not standing.
  add_player(5, 5);
  EXPECT_EQ(0, body_object(1)->polygon);
}

TEST_F(PlayerLifecycle, EightPlayersTakeIndexesZeroToSeven)
{
  // Identifiers equal the indexes here, so the lookup by identifier has to give back the same
  // number for each player.
  for (int16 i = 0; i < MAXIMUM_NUMBER_OF_PLAYERS; ++i)
    EXPECT_EQ(i, player_create(int16(i % 2), i, i));
  EXPECT_EQ(MAXIMUM_NUMBER_OF_PLAYERS, dynamic_world->player_count);
  for (int16 i = 0; i < MAXIMUM_NUMBER_OF_PLAYERS; ++i)
    EXPECT_EQ(i, player_of_identifier(i));
}

TEST_F(PlayerLifecycleDeathTest, ANinthPlayerHalts)
{
  for (int16 i = 0; i < MAXIMUM_NUMBER_OF_PLAYERS; ++i)
    ASSERT_EQ(i, player_create(0, 0, i));
  // EXPECT_DEATH runs its statement in a child process, so the halt does not end the test program
  // and the eight players made here are untouched.
  EXPECT_DEATH(player_create(0, 0, 8), "Assertion failed: player_index<MAXIMUM_NUMBER_OF_PLAYERS");
}

// Start data from a network host names teams and colours that index tables.
TEST_F(PlayerLifecycle, TeamsAndColoursOutsideZeroToSevenAreRefused)
{
  const struct {
    // Each pair has one value wrong and the other valid, so neither check can hide behind the
    // other. The values are the first ones outside 0 to 7 on both sides, and the two ends of 16
    // bits.
    int16 team, color;
  } cases[] = {{8, 0}, {0, 8}, {-1, 0}, {0, -1}, {INT16_MAX, 0}, {0, INT16_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "team " << c.team << ", colour " << c.color);
    clear_calls();
    // Counts the monster slots in use. The refusal must come before the body is made, or a monster
    // without a player would stay in the world, so the count is compared before and after each
    // call.
    const auto bodies = [] {
      return std::count_if(monsters.begin(), monsters.end(), [](const monster_data& m) { return SLOT_IS_USED(&m); });
    };
    const auto bodies_before = bodies();
    EXPECT_EQ(NONE, player_create(c.team, c.color, 0));
    EXPECT_EQ(0, dynamic_world->player_count);
    EXPECT_EQ(bodies_before, bodies()) << "no body was made";
  }
  // The highest team and colour still pass, and the player gets index 0, which shows that the
  // refused calls used up no index.
  EXPECT_EQ(0, player_create(7, 7, 0));
}

TEST_F(PlayerLifecycle, NamesFromOutsideKeepAtMost32Characters)
{
  add_player();
  const std::string forty(40, 'n');
  // The length is passed beside the pointer and the name is cut to 32: of 40 characters, indexes 0
  // to 31 are kept and the terminator stands at 32.
  set_player_name(0, forty.c_str(), forty.size());
  EXPECT_EQ(std::string(32, 'n'), player(0)->name);
  // A name that fills its field without a terminator stops at the field.
  const char unterminated[5] = {'a', 'b', 'c', 'd', 'e'};
  set_player_name(0, unterminated, sizeof(unterminated));
  EXPECT_EQ("abcde", std::string(player(0)->name));
  // Index 33 lies past the longest name and its terminator, so neither name may have written
  // there.
  EXPECT_EQ('\0', player(0)->name[33]);
}

TEST_F(PlayerLifecycleDeathTest, AskingForAPlayerBeyondTheCountHalts)
{
  add_player();
  EXPECT_DEATH(player_data_at(1), "asked for player #1/#1");
  // A negative index turned into size_t becomes the largest value there is, and it must halt like
  // any other index beyond the count.
  EXPECT_DEATH(player_data_at(size_t(-1)), "asked for player #");
  // The searches by monster and by identifier treat reaching the player count as an error. They
  // halt instead of returning NONE, so a caller must already know that the player exists.
  EXPECT_DEATH(player_of_monster(77), "Assertion failed: player_index!=dynamic_world->player_count");
  EXPECT_DEATH(player_of_identifier(77), "Assertion failed: player_index!=dynamic_world->player_count");
}

TEST_F(PlayerLifecycle, BodiesNameTheirPlayers)
{
  add_player(0);
  add_player(1);
  EXPECT_EQ(1, player_of_monster(player(1)->monster_index));
  player(1)->supporting_polygon_index = 2;
  EXPECT_EQ(2, supporting_polygon_of_monster(player(1)->monster_index));

  // The answer follows camera_polygon_index, not where the body stands. With both cameras in
  // polygon 2, player 0 is found first; while it lives the result is 0, although player 1 is dead.
  // A dead one gives 256, not 1, so the result should be tested against zero.
  player(0)->camera_polygon_index = 2;
  player(1)->camera_polygon_index = 2;
  player(1)->flags |= _player_is_dead;
  EXPECT_EQ(0, dead_player_in_polygon(2)) << "the first player there decides";
  player(0)->flags |= _player_is_dead;
  EXPECT_EQ(256, dead_player_in_polygon(2));
  EXPECT_EQ(0, dead_player_in_polygon(1));
}

TEST_F(PlayerLifecycle, ALevelThatStripsKeepsOnlyTheFirstItemTypeAndCutsEnergy)
{
  // The flag has to be set before the player is made, since stripping is part of creation; the
  // initial items and full energy are cut there.
  static_world->environment_flags = _environment_stripped;
  add_player();
  const player_data* p = player(0);
  EXPECT_EQ(12, p->items[_item_knife]);
  for (int type = 1; type < NUMBER_OF_ITEMS; ++type)
    EXPECT_EQ(NONE, p->items[type]) << type;
  // Stripping sets a ceiling of 37: the 150 of a new player comes down to it, while the 20 set
  // below is left as it is.
  EXPECT_EQ(37, p->suit_energy);

  // Energy below the stripped level stays.
  player(0)->suit_energy = 20;
  player(0)->items[5] = 2;
  use_weapons(0);
  apply_level_stripping(0);
  EXPECT_EQ(20, p->suit_energy);
  EXPECT_EQ(NONE, p->items[5]);
  EXPECT_TRUE(weapons_were_reset(0));

  // Without the environment flag the same call changes nothing. The item and the weapons are set
  // up again, because the stripping just above took them away.
  static_world->environment_flags = 0;
  player(0)->items[5] = 2;
  use_weapons(0);
  apply_level_stripping(0);
  EXPECT_EQ(2, p->items[5]);
  EXPECT_FALSE(weapons_were_reset(0));
}

TEST_F(PlayerLifecycle, RemovingAnItemTakesOneUnit)
{
  add_player();
  // Two units go 2, 1, NONE. A count of 0 is never left behind, and a further removal returns
  // false with nothing taken.
  player(0)->items[24] = 2;
  EXPECT_TRUE(remove_item_from_player(0, 24));
  EXPECT_EQ(1, player(0)->items[24]);
  EXPECT_TRUE(remove_item_from_player(0, 24));
  EXPECT_EQ(NONE, player(0)->items[24]);
  EXPECT_FALSE(remove_item_from_player(0, 24));
  // A restored count below one goes the same way.
  player(0)->items[25] = -5;
  EXPECT_TRUE(remove_item_from_player(0, 25));
  EXPECT_EQ(NONE, player(0)->items[25]);
}

TEST_F(PlayerLifecycleDeathTest, InventoryIndexesOutsideTheItemsHalt)
{
  add_player();
  EXPECT_DEATH(remove_item_from_player(0, NUMBER_OF_ITEMS), "Assertion failed: item_type>=0 && item_type<NUMBER_OF_ITEMS");
  // The table may be written freely, as the fixture puts it back in TearDown. The expected message
  // is a regular expression, so its square brackets are escaped.
  player_initial_items[3].item_type = NUMBER_OF_ITEMS;
  EXPECT_DEATH(give_initial_items(0), "player_initial_items\\[loop\\]<NUMBER_OF_ITEMS");
}

TEST_F(PlayerLifecycle, PowerupsAreTakenOnlyWhenTheyHelp)
{
  add_player();
  // Every case works on the same player, so before() first sets the field under test. The value in
  // after is checked whether or not the item is taken: for a refused item it equals the starting
  // value.
  struct powerup_case {
    const char* name;
    int16 item;
    void (*before)(player_data*);
    bool taken;
    int16 player_data::*field;
    int16 after;
  };
  // Energy is raised to its level, not added: triple energy turns 10 into 450, not 460. Oxygen is
  // added and capped: 1000 + 5400 = 6400, but 8999 + 5400 = 14399 stops at 10800, and from 9000 up
  // the item is refused. Invisibility is accepted with at most one duration of 2100 left and then
  // adds another, 2100 + 2100 = 4200, while the other timers are refused as soon as anything is
  // left.
  const powerup_case cases[] = {
      {"energy at 149", _item_energy_powerup, [](player_data* p) { p->suit_energy = 149; }, true,
       &player_data::suit_energy, 150},
      {"energy at 150", _item_energy_powerup, [](player_data* p) { p->suit_energy = 150; }, false,
       &player_data::suit_energy, 150},
      {"double energy at 299", _item_double_energy_powerup, [](player_data* p) { p->suit_energy = 299; }, true,
       &player_data::suit_energy, 300},
      {"double energy at 300", _item_double_energy_powerup, [](player_data* p) { p->suit_energy = 300; }, false,
       &player_data::suit_energy, 300},
      {"triple energy at 10", _item_triple_energy_powerup, [](player_data* p) { p->suit_energy = 10; }, true,
       &player_data::suit_energy, 450},
      {"oxygen at 9000", _item_oxygen_powerup, [](player_data* p) { p->suit_oxygen = 9000; }, false,
       &player_data::suit_oxygen, 9000},
      {"oxygen at 8999", _item_oxygen_powerup, [](player_data* p) { p->suit_oxygen = 8999; }, true,
       &player_data::suit_oxygen, 10800},
      {"oxygen at 1000", _item_oxygen_powerup, [](player_data* p) { p->suit_oxygen = 1000; }, true,
       &player_data::suit_oxygen, 6400},
      {"invincibility at 0", _item_invincibility_powerup, [](player_data* p) { p->invincibility_duration = 0; },
       true, &player_data::invincibility_duration, 1500},
      {"invincibility at 1", _item_invincibility_powerup, [](player_data* p) { p->invincibility_duration = 1; },
       false, &player_data::invincibility_duration, 1},
      {"invisibility with one duration left", _item_invisibility_powerup,
       [](player_data* p) { p->invisibility_duration = 2100; }, true, &player_data::invisibility_duration, 4200},
      {"invisibility with more left", _item_invisibility_powerup,
       [](player_data* p) { p->invisibility_duration = 2101; }, false, &player_data::invisibility_duration, 2101},
      {"infravision at 0", _item_infravision_powerup, [](player_data* p) { p->infravision_duration = 0; }, true,
       &player_data::infravision_duration, 5400},
      {"infravision at 3", _item_infravision_powerup, [](player_data* p) { p->infravision_duration = 3; }, false,
       &player_data::infravision_duration, 3},
      {"extravision at 0", _item_extravision_powerup, [](player_data* p) { p->extravision_duration = 0; }, true,
       &player_data::extravision_duration, 5400},
      {"a knife is no powerup", _item_knife, [](player_data* p) { p->suit_energy = 1; }, true,
       &player_data::suit_energy, 1},
  };
  for (const powerup_case& c : cases) {
    SCOPED_TRACE(c.name);
    player_data* p = player(0);
    c.before(p);
    EXPECT_EQ(c.taken, player_can_take_powerup(0, c.item));
    if (c.taken)
      grant_powerup(0, c.item);
    EXPECT_EQ(c.after, p->*c.field);
  }
}

TEST_F(PlayerLifecycle, PowerupsTellTheViewedPlayersHud)
{
  add_player();
  add_player();
  clear_calls();
  grant_powerup(0, _item_extravision_powerup);
  EXPECT_EQ(extra_fov_setting(), screen_fov_target());
  player(0)->suit_oxygen = 100;
  grant_powerup(0, _item_oxygen_powerup);
  EXPECT_EQ(1u, calls(&world_services::flag_oxygen_redraw));
  player(0)->suit_energy = 1;
  grant_powerup(0, _item_energy_powerup);
  EXPECT_EQ(1u, calls(&world_services::flag_energy_redraw));

  // Clearing the records lets the second half start from the probe's own field of view. Player 1
  // is neither local nor viewed, since add_player selects only index 0, so its powerups must leave
  // screen and HUD alone.
  clear_calls();
  grant_powerup(1, _item_extravision_powerup);
  player(1)->suit_energy = 1;
  grant_powerup(1, _item_energy_powerup);
  EXPECT_EQ(SCREEN_PROBE_FOV, screen_fov_target()) << "not the viewed player";
  EXPECT_EQ(0u, calls(&world_services::flag_energy_redraw));
}

TEST_F(PlayerLifecycle, PowerupTimersStopAtTheTopOf16Bits)
{
  add_player();
  player_powerup_durations.InvincibilityDuration = 30000;
  player(0)->invisibility_duration = 0;
  grant_powerup(0, _item_invincibility_powerup);
  player(0)->invincibility_duration = 30000;
  // 30000 + 30000 = 60000 does not fit in 16 bits and would wrap to a negative time. The sum is
  // held at 32767 instead.
  grant_powerup(0, _item_invincibility_powerup);
  EXPECT_EQ(INT16_MAX, player(0)->invincibility_duration);
}

TEST_F(PlayerLifecycle, ConfiguredPowerupItemsAndSettingsApply)
{
  add_player();
  player_powerups.Powerup_Energy = 24; // the door key heals
  player_settings.SingleEnergy = 200;
  player(0)->suit_energy = 10;
  EXPECT_TRUE(player_can_take_powerup(0, 24));
  grant_powerup(0, 24);
  EXPECT_EQ(200, player(0)->suit_energy);
  player(0)->suit_energy = 10;
  // Each powerup setting names one item type, so giving energy to item 24 takes it away from the
  // usual item, and granting that one now leaves the 10 as it was.
  grant_powerup(0, _item_energy_powerup);
  EXPECT_EQ(10, player(0)->suit_energy) << "no longer a powerup";
}

TEST_F(PlayerLifecycle, CyclingTheViewStaysWithinTheLocalTeam)
{
  add_player(0);
  clear_calls();
  cycle_viewed_player();
  EXPECT_EQ(0, current_player_index);
  EXPECT_EQ(0u, calls(&world_services::update_hud));

  add_player(1);
  add_player(0);
  load_test_terminals(1);
  open_terminal(2, 0, 0);
  // The flags are zeroed after opening, so the dirty flag checked below can only come from the
  // change of view.
  get_player_terminal_data(2)->flags = 0;
  clear_calls();
  cycle_viewed_player();
  EXPECT_EQ(2, current_player_index) << "player 1 is of another team";
  EXPECT_EQ(std::vector<int32>{-1}, arguments(&world_services::update_hud, 0));
  EXPECT_EQ(_terminal_is_dirty, get_player_terminal_data(2)->flags) << "the newly viewed terminal is redrawn";
  cycle_viewed_player();
  EXPECT_EQ(0, current_player_index) << "wrapping to 0";

  dynamic_world->game_information.game_options = _any_team_may_be_viewed;
  cycle_viewed_player();
  EXPECT_EQ(1, current_player_index);
  // The index and the pointer to the viewed player have to move together, since code may use
  // either one.
  EXPECT_EQ(current_player, player(1));
}

TEST_F(PlayerLifecycle, TeamStatisticsAreAddedUpFromThePlayers)
{
  add_player(0);
  add_player(1);
  add_player(0);
  player(0)->total_damage_given = {100, 1};
  player(0)->monster_damage_given = {7, 2};
  player(0)->monster_damage_taken = {9, 3};
  // damage_taken is indexed by the player who did the damage. Team 0 is players 0 and 2, so it
  // took 20 + 30 + 5 = 55 with 1 + 2 + 1 = 4 kills. Friendly fire leaves out the 20 from player 1:
  // 30 + 5 = 35 with 3 kills, a suicide included.
  player(0)->damage_taken[1] = {20, 1}; // from the other team
  player(0)->damage_taken[2] = {30, 2}; // from a team mate
  player(1)->damage_taken[0] = {40, 4};
  player(2)->damage_taken[2] = {5, 1}; // a suicide
  team_damage_given[0] = {1, 1};       // added to, not replaced

  // The sums go on top of what the team tables hold, as 1 + 100 = 101 shows, so a second call
  // without clearing would count everything twice. initialize_players is what clears them.
  recompute_team_statistics();
  EXPECT_EQ(101, team_damage_given[0].damage);
  EXPECT_EQ(2, team_damage_given[0].kills);
  EXPECT_EQ(7, team_monster_damage_given[0].damage);
  EXPECT_EQ(9, team_monster_damage_taken[0].damage);
  EXPECT_EQ(55, team_damage_taken[0].damage);
  EXPECT_EQ(4, team_damage_taken[0].kills);
  EXPECT_EQ(35, team_friendly_fire[0].damage);
  EXPECT_EQ(3, team_friendly_fire[0].kills);
  EXPECT_EQ(40, team_damage_taken[1].damage);
  EXPECT_EQ(0, team_friendly_fire[1].damage);

  initialize_players();
  EXPECT_EQ(0, team_damage_given[0].damage);
  EXPECT_EQ(0, team_damage_taken[0].damage);
  EXPECT_EQ(0, dynamic_world->player_count);
}

TEST_F(PlayerLifecycle, TheRealQueuesAreEmptiedWithTheOthers)
{
  // The world's own queues exist once the world's modules are started; the
  // fixture's world is built again after that.
  start_world_subsystems();
  // TearDown has to come first: it puts the saved settings tables back before SetUp saves them
  // again, so the fixture's own final TearDown still restores the original values.
  TearDown();
  SetUp();
  add_player();
  add_player();
  const action_flags word = 77;
  real_action_queues()->enqueue(0, &word, 1);
  ASSERT_EQ(1u, real_action_queues()->count_available(0));
  // The film queues are emptied and the input side's count follows the
  // world's.
  allocate_recording_queues();
  recording_queue* film_queue = get_player_recording_queue(1);
  // Moving the write index by hand makes player 1's film queue look filled. The input count is
  // likewise pushed away from the world's 41, so that the reset has something to correct in both.
  film_queue->write_index = 3;
  dynamic_world->tick_count = 41;
  advance_input_tick_count(5);
  clear_calls();
  reset_all_action_queues();
  EXPECT_EQ(0u, real_action_queues()->count_available(0));
  EXPECT_EQ(0, get_recording_queue_size(1));
  EXPECT_EQ(41, get_input_tick_count());
  dynamic_world->tick_count = 0;
  sync_input_tick_count();

  // The world's queues go too: the predicted ticks of the local player's
  // flags are forgotten, and a flag that had moved into the world's queues
  // while the clock held is dropped.
  set_world_prediction(true);
  const action_flags ahead[3] = {_af_move_forward, _af_move_forward, _af_turn_left};
  // Only player 0 has flags. Player 1's queue is empty, so the world cannot take a real tick and
  // runs the three flags ahead as predicted ticks.
  real_action_queues()->enqueue(0, ahead, 3);
  world_tick();
  ASSERT_EQ(3u, world_predicted_tick_count());
  reset_all_action_queues();
  EXPECT_EQ(0u, world_predicted_tick_count());
  set_world_prediction(false);
  for (int16 i = 0; i < 2; ++i)
    real_action_queues()->enqueue(i, &word, 1);
  // With the input clock level with the world's, no tick is due, yet world_tick still moves the
  // waiting flags into its own queues. The two ASSERTs make sure of that state before the reset.
  set_pending_input_tick_count(dynamic_world->tick_count);
  ASSERT_EQ(0, world_tick().ticks);
  ASSERT_EQ(0u, real_action_queues()->count_available(0)) << "the flags moved into the world's queues";
  reset_all_action_queues();
  // Now the clock would allow one tick. It still does not happen, because the flags that would
  // have fed it were dropped by the reset.
  set_pending_input_tick_count(dynamic_world->tick_count + 1);
  EXPECT_EQ(0, world_tick().ticks);
  set_pending_input_tick_count(0);

  // Zombies wait for nobody in the real queues.
  player(0)->flags |= _player_is_zombie;
  // The queue holds nothing at this point, so 1024 is an answer given for zombies and not a count
  // of stored flags.
  EXPECT_EQ(1024u, real_action_queues()->count_available(0));
}

TEST_F(PlayerLifecycle, CollectionsFollowTheLevel)
{
  add_player();
  // The fixture does not put the chase camera's settings back, so the test keeps the flags and
  // restores them at its end.
  const int16 kept_flags = get_chase_cam_settings()->flags;
  get_chase_cam_settings()->flags = CHASE_CAM_FORBIDDEN;
  clear_calls();
  mark_player_collections(true);
  ASSERT_FALSE(collections_asked().empty());
  EXPECT_EQ(6, collections_asked()[0].first);
  EXPECT_TRUE(collections_asked()[0].second);
  // The strip request is made only when loading with the chase camera forbidden. The two later
  // passes show that allowing the camera, or unloading, makes no such request.
  EXPECT_EQ(std::vector<int32>{6}, arguments(&world_services::request_collection_strip, 0)) << "single player, no chase camera";
  // The weapons' with them.
  bool weapons_asked = false;
  for (const std::pair<int16, bool>& r : collections_asked())
    weapons_asked = weapons_asked || (r.first == get_weapon_definition(_weapon_magnum)->collection && r.second);
  EXPECT_TRUE(weapons_asked);
  EXPECT_EQ(std::vector<int32>{1}, arguments(&world_services::request_interface_collection, 0));

  get_chase_cam_settings()->flags = 0;
  clear_calls();
  mark_player_collections(true);
  EXPECT_EQ(0u, calls(&world_services::request_collection_strip));
  clear_calls();
  mark_player_collections(false);
  ASSERT_FALSE(collections_asked().empty());
  EXPECT_FALSE(collections_asked()[0].second);
  EXPECT_EQ(0u, calls(&world_services::request_collection_strip));
  EXPECT_EQ(std::vector<int32>{0}, arguments(&world_services::request_interface_collection, 0));
  get_chase_cam_settings()->flags = kept_flags;
}

TEST_F(PlayerLifecycle, APlayerWhoEnteredTheLevelDeadStaysDead)
{
  add_player();
  // Of the three flags set here only teleporting lies in the kept mask. Totally dead and the
  // overhead map are dropped, and the new body is then killed, which sets the dead flag anew.
  player(0)->flags |= _player_is_totally_dead | _player_is_teleporting | _player_shows_overhead_map;
  const int16 old_monster = player(0)->monster_index;
  use_weapons(0);
  // clear_calls also notes which projectile slots are in use, so discharged_shots counts only what
  // the new body fires. The charged trigger set by use_weapons accounts for the one bolt.
  clear_calls();
  chase_cam_probe probe;
  create_player_body(0);
  EXPECT_NE(old_monster, player(0)->monster_index);
  EXPECT_EQ(_player_is_teleporting | _player_is_dead, player(0)->flags) << "0x7C0 kept, dead again";
  EXPECT_EQ(_monster_is_dying_soft, body(0)->action);
  EXPECT_EQ(30, player(0)->reincarnation_delay);
  EXPECT_EQ(1u, discharged_shots());
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(torso(0)));
  EXPECT_TRUE(probe.placed_afresh()) << "the viewed player";
}

TEST_F(PlayerLifecycle, GuidedShotsGiveBodiesTheSeersVision)
{
  monster_definition* seer = monster_definition_at(45);
  monster_definition* marine = monster_definition_at(0);
  // Monster definitions are shared tables that the fixture does not restore, so both are copied
  // here and written back by the test itself.
  const monster_definition kept = *seer, kept_marine = *marine;
  auto marine_vision = [marine] {
    return std::vector<int32>(
        {marine->half_visual_arc, marine->half_vertical_visual_arc, marine->visual_range, marine->dark_visual_range});
  };
  seer->half_visual_arc = 30;
  seer->half_vertical_visual_arc = 31;
  seer->visual_range = 20000;
  seer->dark_visual_range = 700;
  // The setting and the seer's numbers must be in place before add_player, because the vision is
  // taken over when the body is made.
  player_settings.PlayerShotsGuided = true;
  add_player();
  *seer = kept;
  EXPECT_NE(0, body(0)->flags & 0x1000);
  // The bodies' definition takes the vision.
  EXPECT_EQ(std::vector<int32>({30, 10, INT16_MAX, 1400}), marine_vision()) << "range doubled, held to 16 bits";

  *marine = kept_marine;
  // Read after the marine's definition is put back, so this is the plain vision. With guided shots
  // off, making another body must leave it unchanged and the 0x1000 flag unset.
  const std::vector<int32> unguided = marine_vision();
  player_settings.PlayerShotsGuided = false;
  clear_calls();
  add_player();
  const std::vector<int32> after = marine_vision();
  *marine = kept_marine;
  EXPECT_EQ(0, body(1)->flags & 0x1000);
  EXPECT_EQ(unguided, after);
}

} // namespace
