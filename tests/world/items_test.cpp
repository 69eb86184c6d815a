// Items: the built-in definitions, item objects, giving items to players
// (counted items, full inventories, powerups with their durations, balls),
// picking them up within reach, the item animation, revealing hidden items,
// the inventory lists and names, and the "items" element (with the
// "control_panels" element, through the whole configuration tree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "XML_ElementParser.h"
#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "csstrings.h"
#include "devices.h"
#include "effects.h"
#include "fade_watch.h"
#include "fades.h"
#include "items.h"
#include "map_constructors.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "placement.h"
#include "platforms.h"
#include "player.h"
#include "standin_records.h"
#include "weapons.h"
#include "script_state.h"
#include "script_watch.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"
#include "zml_fixtures.h"

namespace {

// One shape serves for the legs as well as for the object attached to them in make_body. The tests
// tell a body from an item by the object's owner, so its value only has to differ from nothing
// they check.
const shape_ref BODY_SHAPE = 0x0101;
// Counted items and powerups are told apart by their sound. A ball sent home by its own team also
// expects the item sound, while a ball that is carried expects none.
const int16 GOT_ITEM_SOUND = 20, GOT_POWERUP_SOUND = 19;

// Placement rules of nothing, so that no pick-up places a replacement.
void clear_placement_rules()
{
  // placement_from_map receives two bare pointers and no length, so the buffer has to be the full
  // table size: MAXIMUM_OBJECT_TYPES records of SIZEOF_object_frequency_definition bytes. The same
  // zeros serve for both arguments.
  const std::vector<uint8> none(MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition, 0);
  placement_from_map(none.data(), none.data());
}

// A player with a body standing in a map the test builds.
class ItemsWorld : public testing::Test {
protected:
  // Defined further down, beside the animation tests that use it. It adds the room and calls
  // install itself, so a test that uses it must do neither.
  void one_room_with_a_still_and_a_moving_item();
  void SetUp() override
  {
    // The rules, records and animations live outside the fixture and outlast a test, so they are
    // emptied before as well as after each one. A test of another suite may have run in between.
    clear_placement_rules();
    heard.clear();
    clear_interface_and_screen_records();
    clear_shape_animations();
    load_script_watch();
  }
  void TearDown() override
  {
    // Counterpart of load_script_watch in SetUp: an empty text takes the place of the script that
    // notes the events.
    load_script_text(nullptr, 0);
    // Undoes what a parse changed, but only for parsers a test attached to root. A test that
    // writes to a definition directly has to put the old value back itself.
    root.reset_descendant_values();
    clear_placement_rules();
    clear_shape_animations();
    monsters.zero_all();
    platforms.release();
    initialize_players();
    // The viewed player is forgotten together with the player records, so that current_player does
    // not go on pointing at a slot of a finished test.
    current_player_index = NONE;
    current_player = nullptr;
    if (static_world)
      static_world->environment_flags = 0;
  }

  // The map the builder holds, with player 0 (and more) at location.
  void install(world_coord3d location = point3d(512, 512, 0), int16 polygon_index = 0, int16 player_count = 1)
  {
    // The order matters: the map comes first because new_object_in_polygon needs its polygons,
    // then the monster and player slots are emptied, and the bodies are made last, as they write
    // into those slots. Rooms must be added to the builder before this call.
    builder.install();
    static_world->physics_model = 0;
    monsters.zero_all();
    initialize_players();
    // The count also decides what kind of game it is: with 1, balls and network-only items are
    // held back, with 2 or more the game counts as a network game.
    dynamic_world->player_count = player_count;
    for (int16 p = 0; p < player_count; ++p)
      make_body(p, location, polygon_index);
    // Player 0 is the one viewed, hence the only one whose pick-ups are heard and seen as a fade.
    // Tests give items to player 1 to show the silent case.
    current_player_index = 0;
    current_player = &players[0];
    // Room for four platforms, all zero. A test with a lift sets platform_count and the
    // polygon_index of its record by hand.
    platforms.assign_zeroed(4);
  }

  // Player p gets monster slot p, so the two indexes can be used for one another in these tests. A
  // failing ASSERT_NE leaves only this function; the test that called install goes on.
  static void make_body(int16 player_index, world_coord3d location, int16 polygon_index)
  {
    monster_data& monster = monsters[size_t(player_index)];
    MARK_SLOT_AS_USED(&monster);
    monster.type = 0;
    const int16 legs = new_object_in_polygon(location, polygon_index, BODY_SHAPE, 0);
    ASSERT_NE(NONE, legs);
    object_data* object = get_object_data(legs);
    // Owner and permutation together say what an object stands for: here a monster and its index,
    // for an item the item type. exists relies on the owner to tell them apart.
    SET_OBJECT_OWNER(object, _object_is_monster);
    object->permutation = player_index;
    attach_parasitic_object(legs, BODY_SHAPE, 0);
    monster.object_index = legs;
    player_data& player = players[player_index];
    player.monster_index = player_index;
    player.object_index = legs;
    // NONE, not 0, is how the inventory says that nothing of a type is carried. The first unit
    // then makes the count 1, and taking the last one away makes it NONE again.
    for (int16& item : player.items)
      item = NONE;
    // Both are full: at 150 the plain energy powerup is refused, and 10800 is the most that an
    // oxygen powerup fills up to.
    player.suit_energy = 150;
    player.suit_oxygen = 10800;
    // Comes after the body's indexes are stored in the player. Nothing else in the fixture sets
    // players[].location, which the reach test checks against the point it gave to install.
    initialize_player_physics_variables(player_index);
  }

  // An item object on the floor of the polygon.
  static int16 place(int16 type, world_distance x, world_distance y, int16 polygon_index, uint16 flags = 0,
                     world_distance z = 0)
  {
    // Zeroed first, so that the fields not set below have a known value. The result is NONE when
    // the item does not belong in the current game, and a test must check that before using it as
    // an index.
    object_location location = object_location();
    location.location = point3d(x, y, z);
    location.polygon_index = polygon_index;
    location.flags = flags;
    return new_item(location, type);
  }

  // A used slot alone proves little, as a freed one may be taken by another object, so the owner
  // is checked too. A newer item in the same slot would still count, so ask before placing more.
  static bool exists(int16 object_index)
  {
    return SLOT_IS_USED(&objects[size_t(object_index)]) &&
           GET_OBJECT_OWNER(&objects[size_t(object_index)]) == _object_is_item;
  }

  bool parse(const std::string& text)
  {
    // The block lives only as long as this call, so its errors are copied out to the fixture. Each
    // parse replaces the errors of the one before.
    RecordingDataBlock block;
    const bool ok = parse_block(block, &root, text);
    errors = block.interpret_errors;
    return ok;
  }

  // Each test describes its rooms here first. Polygon indexes follow the order in which the rooms
  // are added, and the tests count on that.
  world_map_builder builder;
  XML_ElementParser root{""};
  std::vector<std::string> errors;
  // The sounds the world played since the last take or clear.
  std::vector<int16> take_sounds_played() { return heard.take_sounds_played(); }
  // What the world calls through its table during the test.
  world_call_recorder heard;
};

// ---- Definitions ----

TEST(ItemDefinitions, BuiltInRowsAsTheGameDefinesThem)
{
  // At least one row for each of the five kinds. Singular and plural hold the same id where the
  // name does not change. The two ball shapes, 0x061D and 0xE61D, agree in the low 13 bits and
  // differ only in the top three.
  struct row {
    int16 type, kind, singular, plural;
    shape_ref shape;
    int16 maximum;
    uint16 invalid;
  } rows[] = {
      {_item_knife, _weapon, 0, 0, NONE_SHAPE, 1, 0},
      {_item_magnum, _weapon, 1, 2, 0x0700, 2, 0},
      {_item_magnum_magazine, _ammunition, 3, 4, 0x0703, 50, 0},
      {_item_assault_rifle, _weapon, 8, 8, 0x0702, 1, 0x1},
      {_item_missile_launcher, _weapon, 13, 13, 0x070C, 1, 0x1},
      {_item_invisibility_powerup, _powerup, NONE, NONE, 0x0708, 1, 0},
      {_item_alien_weapon_magazine, _ammunition, 17, 18, NONE_SHAPE, 999, 0},
      {_item_oxygen_powerup, _powerup, NONE, NONE, 0x0717, 1, 0},
      {_item_shotgun, _weapon, 27, 28, 0x0712, 2, 0},
      {_item_qeth_door_key, _item, 29, 30, 0x0711, 8, 0},
      {_item_uplink_chip, _item, 31, 32, 0x0710, 1, 0},
      {_item_light_blue_ball, _ball, 33, 33, 0x061D, 1, 0x4000},
      {_item_green_ball, _ball, 40, 40, 0xE61D, 1, 0x4000},
      {_item_smg_ammo, _ammunition, 42, 43, 0x0718, 8, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    // Must be fatal: the lines below read through the pointer.
    const item_definition* d = item_definition_at(r.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->item_kind, r.kind);
    EXPECT_EQ(d->singular_name_id, r.singular);
    EXPECT_EQ(d->plural_name_id, r.plural);
    EXPECT_EQ(d->base_shape, r.shape);
    EXPECT_EQ(d->maximum_count_per_player, r.maximum);
    EXPECT_EQ(d->invalid_environments, r.invalid);
    EXPECT_EQ(item_type_kind(r.type), r.kind);
    EXPECT_EQ(item_shape(r.type), r.shape);
  }
  // One below the table, the first past its end and one well beyond it. A type without a
  // definition has to give null, NONE and NONE_SHAPE rather than whatever lies next to the table.
  for (int16 outside : {int16(-1), int16(NUMBER_OF_DEFINED_ITEMS), int16(63)}) {
    EXPECT_EQ(item_definition_at(outside), nullptr);
    EXPECT_EQ(item_type_kind(outside), NONE);
    EXPECT_EQ(item_shape(outside), NONE_SHAPE);
  }
}

TEST_F(ItemsWorld, EnvironmentBitsBarItemsFromALevel)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  // The rifle's invalid_environments is 0x1 in the built-in table and the magnum's is 0. An item
  // is barred when one of its bits is also set in the level's flags, so with no flags set even the
  // rifle is allowed.
  static_world->environment_flags = 0;
  EXPECT_TRUE(item_allowed_in_environment(_item_assault_rifle));
  static_world->environment_flags = _environment_vacuum;
  EXPECT_FALSE(item_allowed_in_environment(_item_assault_rifle));
  EXPECT_FALSE(item_allowed_in_environment(_item_flamethrower_canister));
  EXPECT_TRUE(item_allowed_in_environment(_item_magnum));
  // A type without a definition is not allowed anywhere, although it has no bits that could bar
  // it.
  EXPECT_FALSE(item_allowed_in_environment(NUMBER_OF_DEFINED_ITEMS));
}

// ---- Giving ----

TEST_F(ItemsWorld, CountedItemsUpToTheirMaximumWithAmmunitionUnlimitedAtTheHighestDifficulty)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  // carried is written straight into the inventory and after is what must stand there once the
  // item was offered. NONE and 0 both lead to 1. The 51st magazine is refused at difficulty 3 and
  // taken at 4, yet a third shotgun is refused even at 4, and INT16_MAX stops magazines before the
  // count could wrap.
  struct row {
    const char* what;
    int16 type, carried, difficulty;
    bool taken;
    int16 after;
  } rows[] = {
      {"a first magnum", _item_magnum, NONE, 2, true, 1},
      {"a second magnum", _item_magnum, 1, 2, true, 2},
      {"a third magnum", _item_magnum, 2, 2, false, 2},
      {"the 50th magazine", _item_magnum_magazine, 49, 3, true, 50},
      {"a 51st magazine at difficulty 3", _item_magnum_magazine, 50, 3, false, 50},
      {"a 51st magazine at difficulty 4", _item_magnum_magazine, 50, 4, true, 51},
      {"no count past 16 bits", _item_magnum_magazine, INT16_MAX, 4, false, INT16_MAX},
      {"weapons keep their maximum at difficulty 4", _item_shotgun, 2, 4, false, 2},
      {"a second uplink chip", _item_uplink_chip, 1, 4, false, 1},
      {"a count of none left by others", _item_qeth_door_key, 0, 2, true, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    players[0].items[r.type] = r.carried;
    dynamic_world->game_information.difficulty_level = r.difficulty;
    clear_interface_and_screen_records();
    forget_screen_fades();
    // Rounds from the row before would blur the result. The first row leaves 8 in the first gun,
    // while the second row expects 0 there and 8 in the second gun, to show that only the newly
    // taken gun is loaded.
    for (int16 t = 0; t < NUMBER_OF_TRIGGERS; ++t)
      get_trigger(0, _weapon_magnum, t)->rounds_loaded = 0;
    EXPECT_EQ(give_item_to_player(0, r.type), r.taken);
    EXPECT_EQ(players[0].items[r.type], r.after);
    EXPECT_EQ(take_sounds_played(), r.taken ? std::vector<int16>{GOT_ITEM_SOUND} : std::vector<int16>{});
    // The weapons hear of a magnum taken: the first loads the first gun, a
    // second the second.
    const bool magnum = r.taken && r.type == _item_magnum;
    EXPECT_EQ(magnum && r.after == 1 ? 8 : 0, get_trigger(0, _weapon_magnum, 0)->rounds_loaded);
    EXPECT_EQ(magnum && r.after == 2 ? 8 : 0, get_trigger(0, _weapon_magnum, 1)->rounds_loaded);
    EXPECT_EQ(take_script_event(_trap_got_item).size(), r.taken ? 1u : 0u);
    EXPECT_EQ(started_world_fades(), r.taken ? std::vector<int32>{_fade_bonus} : std::vector<int32>{});
  }
  // Neither value names a defined item. NONE is -1 and would reach in front of the inventory if it
  // were used as an index.
  EXPECT_FALSE(give_item_to_player(0, NUMBER_OF_DEFINED_ITEMS));
  EXPECT_FALSE(give_item_to_player(0, NONE));
}

TEST_F(ItemsWorld, OnlyTheViewedPlayerHearsAndSeesTheBonus)
{
  builder.add_rectangle(0, 0, 4096, 1024);
  install(point3d(512, 512, 0), 0, 2);
  clear_interface_and_screen_records();
  forget_screen_fades();
  // Player 1 is not the viewed player. The pick-up itself, the script event and the loaded gun
  // must all happen as usual, and only the sound and the fade stay away.
  ASSERT_TRUE(give_item_to_player(1, _item_magnum));
  EXPECT_TRUE(take_sounds_played().empty());
  EXPECT_TRUE(started_world_fades().empty());
  EXPECT_EQ(take_script_event(_trap_got_item), std::vector<int32>{_item_magnum});
  // The weapons of the player who took it hear of it.
  EXPECT_EQ(8, get_trigger(1, _weapon_magnum, 0)->rounds_loaded);
  // Has to be checked before player 0 takes a magnum below, which loads this very gun.
  EXPECT_EQ(0, get_trigger(0, _weapon_magnum, 0)->rounds_loaded);

  ASSERT_TRUE(give_item_to_player(0, _item_magnum));
  const std::vector<world_call> calls = heard.calls_of(&world_services::play_sound);
  ASSERT_EQ(calls.size(), 1u);
  // The sound has no place in the world, as the viewed player picks the item up himself.
  EXPECT_FALSE(calls[0].has_location);
  EXPECT_EQ(calls[0].numbers.at(2), FIXED_ONE);
  EXPECT_EQ(started_world_fades(), std::vector<int32>{_fade_bonus});
}

TEST_F(ItemsWorld, TheViewedPlayersPickUpPlaysItsSoundBeforeItsFade)
{
  builder.add_rectangle(0, 0, 4096, 1024);
  install(point3d(512, 512, 0), 0, 2);
  // Drops whatever install made the world call, so the lists below hold calls of this one pick-up
  // only.
  heard.clear();
  ASSERT_TRUE(give_item_to_player(1, _item_magnum));
  EXPECT_TRUE(heard.calls_of(&world_services::play_sound).empty());
  EXPECT_TRUE(heard.calls_of(&world_services::start_world_fade).empty());
  // The hook receives the item type and then the player's index, and it is called for players who
  // are not viewed too.
  EXPECT_EQ(heard.numbers_of(&world_services::script_hook_item_gained),
            (std::vector<std::vector<int32>>{{_item_magnum, 1}}));

  heard.clear();
  ASSERT_TRUE(give_item_to_player(0, _item_magnum));
  const std::vector<world_call> sounds = heard.calls_of(&world_services::play_sound);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].numbers, (std::vector<int32>{GOT_ITEM_SOUND, NONE, FIXED_ONE}));
  EXPECT_FALSE(sounds[0].has_location);
  EXPECT_EQ(heard.numbers_of(&world_services::start_world_fade), (std::vector<std::vector<int32>>{{_fade_bonus}}));
  // The whole order of a viewed pick-up is script hook, sound, fade, with the inventory change
  // also ahead of the sound.
  EXPECT_TRUE(heard.heard_in_order(&world_services::script_hook_item_gained, &world_services::play_sound));
  EXPECT_TRUE(heard.heard_in_order(&world_services::play_sound, &world_services::start_world_fade));
  // The reverse question must fail. Without it, a heard_in_order that merely looked for both calls
  // would pass the lines above.
  EXPECT_FALSE(heard.heard_in_order(&world_services::start_world_fade, &world_services::play_sound));
  // The inventory shows the new item before the sound is heard.
  const std::vector<std::vector<int32>> changed = heard.numbers_of(&world_services::inventory_item_changed);
  // Looked up among all the reports instead of compared with the whole list, so that other
  // inventory entries reported by the same pick-up do not fail the test.
  EXPECT_NE(std::find(changed.begin(), changed.end(), std::vector<int32>{0, _item_magnum}), changed.end());
  EXPECT_TRUE(heard.heard_in_order(&world_services::inventory_item_changed, &world_services::play_sound));
}

TEST_F(ItemsWorld, PowerupsTakenWhenTheyHelpWithTheirDurations)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  struct row {
    const char* what;
    int16 type;
    // Names the player field a powerup acts on, so one loop can serve all of them. Energy fills to
    // a level: 20 becomes 450 with the triple one. Oxygen adds 5400 up to 10800: 1000 gives 6400,
    // 8999 gives 10800, and from 9000 it is refused. Invisibility adds 2100 as long as no more
    // than 2100 is left, while invincibility and extravision are refused while even one tick
    // remains.
    int16 player_data::*field;
    int16 before;
    bool taken;
    int16 after;
  } rows[] = {
      {"energy at 149", _item_energy_powerup, &player_data::suit_energy, 149, true, 150},
      {"energy at 150", _item_energy_powerup, &player_data::suit_energy, 150, false, 150},
      {"double energy at 299", _item_double_energy_powerup, &player_data::suit_energy, 299, true, 300},
      {"double energy at 300", _item_double_energy_powerup, &player_data::suit_energy, 300, false, 300},
      {"triple energy at 20", _item_triple_energy_powerup, &player_data::suit_energy, 20, true, 450},
      {"triple energy at 450", _item_triple_energy_powerup, &player_data::suit_energy, 450, false, 450},
      {"oxygen at 1000", _item_oxygen_powerup, &player_data::suit_oxygen, 1000, true, 6400},
      {"oxygen at 8999", _item_oxygen_powerup, &player_data::suit_oxygen, 8999, true, 10800},
      {"oxygen at 9000", _item_oxygen_powerup, &player_data::suit_oxygen, 9000, false, 9000},
      {"invisibility from nothing", _item_invisibility_powerup, &player_data::invisibility_duration, 0, true, 2100},
      {"invisibility extended", _item_invisibility_powerup, &player_data::invisibility_duration, 2100, true, 4200},
      {"invisibility with more than one left", _item_invisibility_powerup, &player_data::invisibility_duration,
       2101, false, 2101},
      {"invincibility from nothing", _item_invincibility_powerup, &player_data::invincibility_duration, 0, true,
       1500},
      {"invincibility while it lasts", _item_invincibility_powerup, &player_data::invincibility_duration, 1, false,
       1},
      {"infravision", _item_infravision_powerup, &player_data::infravision_duration, 0, true, 5400},
      {"extravision", _item_extravision_powerup, &player_data::extravision_duration, 0, true, 5400},
      {"extravision while it lasts", _item_extravision_powerup, &player_data::extravision_duration, 9, false, 9},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    players[0].*r.field = r.before;
    // The object only serves to raise the item count to 1, so that its fall to 0 can be seen.
    // give_item_to_player works from the type and leaves the object alone, which is why it is
    // removed by hand below.
    const int16 object = place(r.type, 100, 100, 0);
    ASSERT_NE(object, NONE);
    ASSERT_EQ(dynamic_world->current_item_count[r.type], 1);
    EXPECT_EQ(give_item_to_player(0, r.type), r.taken);
    EXPECT_EQ(players[0].*r.field, r.after);
    // A powerup is used up, not carried: placement may bring it back.
    EXPECT_EQ(players[0].items[r.type], NONE);
    EXPECT_EQ(dynamic_world->current_item_count[r.type], r.taken ? 0 : 1);
    EXPECT_EQ(take_sounds_played(), r.taken ? std::vector<int16>{GOT_POWERUP_SOUND} : std::vector<int16>{});
    remove_object(object);
    // A refused powerup leaves the count at 1. Without this line the next row of the same type
    // would count 2 and stop at the ASSERT_EQ.
    dynamic_world->current_item_count[r.type] = 0;
  }
}

TEST_F(ItemsWorld, BallsOneAtATimeAndTheOwnTeamsGoesHomeOutsideABase)
{
  polygon_options base;
  base.type = _polygon_is_base;
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, base);
  install(point3d(512, 512, 0), 0, 2);
  // In game type 2 a team's own ball is sent home when touched. The last part of the test switches
  // to type 4, where the same ball is simply carried.
  dynamic_world->game_information.game_type = 2;
  players[0].team = 3; // the yellow ball's colour
  // No ball object is placed, so the count is set as if one lay in the map. Sending the ball home
  // must bring it back to 0.
  dynamic_world->current_item_count[_item_yellow_ball] = 1;

  // The own team's ball outside a base: returned, not carried.
  clear_interface_and_screen_records();
  EXPECT_TRUE(give_item_to_player(0, _item_yellow_ball));
  EXPECT_EQ(players[0].items[_item_yellow_ball], NONE);
  EXPECT_EQ(dynamic_world->current_item_count[_item_yellow_ball], 0);
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{GOT_ITEM_SOUND});
  EXPECT_EQ(carried_ball_color(0), NONE);

  // In a base it stays where it is.
  players[0].supporting_polygon_index = 1;
  EXPECT_FALSE(give_item_to_player(0, _item_yellow_ball));

  // Another team's ball is carried, silently, and the ball weapon told.
  clear_interface_and_screen_records();
  EXPECT_TRUE(give_item_to_player(0, _item_violet_ball));
  EXPECT_EQ(players[0].items[_item_violet_ball], 1);
  EXPECT_EQ(carried_ball_color(0), 2);
  EXPECT_TRUE(take_sounds_played().empty());
  EXPECT_EQ(1, get_trigger(0, _weapon_ball, 0)->rounds_loaded) << "the ball weapon told";
  EXPECT_EQ(_weapon_ball, get_player_weapon_data(0)->desired_weapon);

  // One ball at a time.
  EXPECT_FALSE(give_item_to_player(0, _item_green_ball));
  EXPECT_EQ(players[0].items[_item_green_ball], NONE);

  // In other game types even the own colour is carried.
  dynamic_world->game_information.game_type = 4;
  // Player 1 carries no ball and stands outside the base, and his team is the yellow one as well.
  // Compared with the first case only the game type differs, so the carried ball is due to it.
  players[1].team = 3;
  EXPECT_TRUE(give_item_to_player(1, _item_yellow_ball));
  EXPECT_EQ(carried_ball_color(1), 3);
}

// ---- Items in the world ----

TEST_F(ItemsWorld, NewItemsAreCountedItemObjectsOfTheGamesTheyBelongTo)
{
  builder.add_rectangle(0, 0, 2048, 1024);
  install();
  // A new item is known by its owner, keeps its type in permutation and takes its shape from the
  // definition. It also adds one to the count of its type.
  const int16 magnum = place(_item_magnum, 700, 300, 0);
  ASSERT_NE(magnum, NONE);
  const object_data* object = get_object_data(magnum);
  EXPECT_EQ(GET_OBJECT_OWNER(object), _object_is_item);
  EXPECT_EQ(object->permutation, _item_magnum);
  EXPECT_EQ(object->shape, 0x0700);
  EXPECT_EQ(dynamic_world->current_item_count[_item_magnum], 1);

  // Balls only in network games, and then only in game types with a ball.
  EXPECT_EQ(place(_item_red_ball, 700, 300, 0), NONE);
  EXPECT_EQ(place(NUMBER_OF_DEFINED_ITEMS, 700, 300, 0), NONE);
  // Raising the count is enough to make this a network game. install made a body for player 0
  // only, so player 1 gets his here.
  dynamic_world->player_count = 2;
  make_body(1, point3d(1500, 500, 0), 0);
  // Game type 1 has no ball, so the ball is still refused with two players. Type 2 has one, and
  // the same call then succeeds.
  dynamic_world->game_information.game_type = 1;
  EXPECT_EQ(place(_item_red_ball, 700, 300, 0), NONE);
  dynamic_world->game_information.game_type = 2;
  EXPECT_NE(place(_item_red_ball, 700, 300, 0), NONE);
  EXPECT_EQ(dynamic_world->current_item_count[_item_red_ball], 1);

  // Items for one player only stay out of network games.
  item_definition_at(_item_magnum)->invalid_environments = _environment_single_player;
  EXPECT_EQ(place(_item_magnum, 700, 300, 0), NONE);
  item_definition_at(_item_magnum)->invalid_environments = 0;
}

TEST_F(ItemsWorld, ANetworkOnlyItemInASinglePlayerGameIsInertForEver)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install(point3d(100, 100, 0));
  // Only 50 units from the player and thus well within reach, so nothing but its being inert keeps
  // it on the floor. The object is still made and counted, but its permutation is NONE instead of
  // a type.
  const int16 inert = place(_item_magnum, 150, 100, 0, _object_location_network_only);
  ASSERT_NE(inert, NONE);
  object_data* object = get_object_data(inert);
  EXPECT_EQ(object->permutation, NONE);
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(object));
  EXPECT_EQ(dynamic_world->current_item_count[_item_magnum], 1);

  // One view of four frames at one tick each: a live item with this animation steps on every call,
  // as the plasma magazine does in the animation tests below. An unchanged sequence after five
  // ticks therefore means the item was skipped.
  shape_animation_data animation = shape_animation_data();
  animation.number_of_views = 1;
  animation.frames_per_view = 4;
  animation.ticks_per_frame = 1;
  install_shape_animation(0x0700, animation);
  const uint16 sequence = object->sequence;
  for (int tick = 0; tick < 5; ++tick) {
    animate_items();
    swipe_nearby_items(0);
  }
  EXPECT_TRUE(exists(inert));
  EXPECT_EQ(object->sequence, sequence);
  EXPECT_EQ(players[0].items[_item_magnum], NONE);
  // Nor does an item trigger reveal it: it has no type.
  trigger_nearby_items(0);
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(object));
}

TEST_F(ItemsWorld, PickUpWithinArmsReachAlongAnOpenWay)
{
  // Room 0 and room 1 open to each other; room 2 behind a solid wall of
  // room 1; room 3 a platform beside room 0.
  polygon_options lift;
  lift.type = _polygon_is_platform;
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024);
  builder.add_rectangle(0, 1024, 1024, 2048, lift);
  builder.add_rectangle(1024, 1024, 2048, 2048);
  // Closes the line between polygon 1 and polygon 3. The lift is polygon 2, by the order of the
  // calls above.
  builder.set_solid(point2d(1024, 1024), point2d(2048, 1024));
  install(point3d(700, 500, 0));
  // Ties platform record 0 to the lift's polygon, so that the flags set at the end of the test
  // apply to it.
  dynamic_world->platform_count = 1;
  platform_data_at(0)->polygon_index = 2;
  // The distances in the rows are reckoned from this point, so they would mean nothing if the
  // player stood elsewhere.
  ASSERT_EQ(players[0].location.x, 700);
  ASSERT_EQ(players[0].location.y, 500);

  // Reach is 768, with 768 itself still inside. The item at (1100, 1050) is some 680 away and thus
  // near enough, but the way to it crosses the solid line at y 1024 near x 1081. Height counts as
  // well: 819 is taken and 820 is not.
  struct row {
    const char* what;
    world_distance x, y, z;
    int16 polygon;
    bool taken;
  } rows[] = {
      {"at the feet", 700, 500, 0, 0, true},
      {"768 away, across an open line", 700 + 768, 500, 0, 1, true},
      {"769 away", 700 + 769, 500, 0, 1, false},
      {"about as far, behind a solid line", 1100, 1050, 0, 3, false},
      {"at the height of the body's head", 700, 400, 819, 0, true},
      {"above the body's head", 700, 400, 820, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Three of the rows take a magnum and the maximum is 2, so without emptying the slot the last
    // of them would be refused for its count and not its distance.
    players[0].items[_item_magnum] = NONE;
    const int16 item = place(_item_magnum, r.x, r.y, r.polygon, 0, r.z);
    ASSERT_NE(item, NONE);
    swipe_nearby_items(0);
    EXPECT_EQ(exists(item), !r.taken);
    EXPECT_EQ(players[0].items[_item_magnum], r.taken ? 1 : NONE);
    // An item that was refused is cleared away, so that each swipe has just the row's own item to
    // deal with.
    if (exists(item))
      remove_object(item);
  }

  // A moving platform closes the way; a still one does not.
  players[0].items[_item_magnum] = NONE;
  // 600 units straight across the border of the lift, so within reach. The same item is swiped for
  // twice and only the moving flag changes between the two.
  const int16 on_lift = place(_item_magnum, 700, 1100, 2);
  ASSERT_NE(on_lift, NONE);
  platform_data_at(0)->dynamic_flags = _platform_is_moving;
  swipe_nearby_items(0);
  EXPECT_TRUE(exists(on_lift));
  platform_data_at(0)->dynamic_flags = 0;
  swipe_nearby_items(0);
  EXPECT_FALSE(exists(on_lift));
}

TEST_F(ItemsWorld, EveryItemOfAPolygonIsTakenButWhatDoesNotFit)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install(point3d(500, 500, 0));
  // All five items lie within 20 units of the player, so distance decides nothing. The search has
  // to go on both after an item it removed and after one that was refused.
  const int16 first = place(_item_magnum, 480, 500, 0);
  const int16 second = place(_item_magnum, 500, 480, 0);
  const int16 third = place(_item_magnum, 520, 500, 0);
  const int16 hidden = place(_item_shotgun, 500, 520, 0, _object_location_is_invisible);
  const int16 chip = place(_item_uplink_chip, 500, 500, 0);
  swipe_nearby_items(0);
  EXPECT_EQ(players[0].items[_item_magnum], 2);
  // The test does not say which of the three magnums stays behind, since that depends on the order
  // in which the polygon's objects are visited. It asks only that exactly one is left.
  EXPECT_EQ(int(exists(first)) + int(exists(second)) + int(exists(third)), 1) << "the third does not fit";
  EXPECT_TRUE(exists(hidden));
  EXPECT_EQ(players[0].items[_item_shotgun], NONE);
  EXPECT_FALSE(exists(chip));
  EXPECT_EQ(players[0].items[_item_uplink_chip], 1);
}

TEST_F(ItemsWorld, DetachedPolygonsAreNotSearched)
{
  polygon_options detached;
  detached.flags = POLYGON_IS_DETACHED;
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, detached);
  install(point3d(900, 500, 0));
  // 200 units away across an open line, a case that succeeds in the reach test. The detached flag
  // of polygon 1 is what makes the difference.
  const int16 item = place(_item_magnum, 1100, 500, 1);
  swipe_nearby_items(0);
  EXPECT_TRUE(exists(item));
}

// A room with the player; magnum magazines animate as random stills (ten
// views of eight frames), plasma magazines step through four frames.
void ItemsWorld::one_room_with_a_still_and_a_moving_item()
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install(point3d(100, 100, 0));
  shape_animation_data still = shape_animation_data();
  still.number_of_views = 10;
  still.frames_per_view = 8;
  still.ticks_per_frame = 1;
  install_shape_animation(item_shape(_item_magnum_magazine), still);
  shape_animation_data moving = still;
  // Copied from the still, so ticks_per_frame stays 1 and each call of animate_items moves it one
  // frame on. Only the views and the frames are replaced.
  moving.number_of_views = 1;
  moving.frames_per_view = 4;
  install_shape_animation(item_shape(_item_plasma_magazine), moving);
}

TEST_F(ItemsWorld, AnimationRandomStillsChooseOnceOthersStepEveryTick)
{
  one_room_with_a_still_and_a_moving_item();

  const int16 magazine = place(_item_magnum_magazine, 600, 600, 0);
  const int16 battery = place(_item_plasma_magazine, 600, 700, 0);
  const int16 hidden = place(_item_plasma_magazine, 600, 800, 0, _object_location_is_invisible);
  const uint16 hidden_sequence = get_object_data(hidden)->sequence;

  // A known seed makes a draw visible: the seed moves when a random number is taken and stays put
  // when none is.
  random_seed_store(77);
  animate_items();
  const uint16 first_draw = get_random_seed();
  EXPECT_NE(first_draw, 77) << "the still's frame is drawn";
  // Facing NONE marks a still whose frame has been chosen. The second call finds the mark, so it
  // neither draws again nor changes the sequence.
  EXPECT_EQ(get_object_data(magazine)->facing, NONE);
  const uint16 chosen = get_object_data(magazine)->sequence;
  const uint16 stepped = get_object_data(battery)->sequence;
  EXPECT_EQ(GET_SEQUENCE_FRAME(stepped), 1);

  animate_items();
  // The generator is shared, so a needless draw on each tick would also alter every random result
  // that follows.
  EXPECT_EQ(get_random_seed(), first_draw) << "no second draw";
  EXPECT_EQ(get_object_data(magazine)->sequence, chosen);
  EXPECT_EQ(GET_SEQUENCE_FRAME(get_object_data(battery)->sequence), 2);
  EXPECT_EQ(get_object_data(hidden)->sequence, hidden_sequence);
}

TEST_F(ItemsWorld, AHiddenItemIsNeitherAnimatedNorGivenItsRandomFrameUntilItShows)
{
  one_room_with_a_still_and_a_moving_item();

  const int16 magazine = place(_item_magnum_magazine, 600, 600, 0, _object_location_is_invisible);
  const int16 battery = place(_item_plasma_magazine, 600, 700, 0, _object_location_is_invisible);
  object_data* hidden_still = get_object_data(magazine);
  object_data* hidden_moving = get_object_data(battery);
  ASSERT_TRUE(OBJECT_IS_INVISIBLE(hidden_still) && OBJECT_IS_INVISIBLE(hidden_moving));
  const angle facing = hidden_still->facing;
  // The still must start without the mark. Otherwise the check for NONE at the end would hold even
  // if animate_items never touched it.
  ASSERT_NE(NONE, facing);
  const uint16 still_sequence = hidden_still->sequence;
  const uint16 moving_sequence = hidden_moving->sequence;

  // Three ticks would take a visible plasma magazine three frames on and make the still draw once.
  // Seed, facing and both sequences must all be as before.
  random_seed_store(77);
  for (int tick = 0; tick < 3; ++tick)
    animate_items();
  EXPECT_EQ(77, get_random_seed()) << "no frame drawn for a hidden still";
  EXPECT_EQ(facing, hidden_still->facing);
  EXPECT_EQ(still_sequence, hidden_still->sequence);
  EXPECT_EQ(moving_sequence, hidden_moving->sequence);

  // Shown, the still draws its one frame and the other steps.
  random_seed_store(77);
  // Works out the expected frame beforehand by making the same draw from the same seed, modulo the
  // eight frames of a view. The seed after that draw is kept, and the seed is then set back so
  // that animate_items makes the draw anew.
  const int frame = next_global_random() % 8;
  const uint16 after_one_draw = get_random_seed();
  random_seed_store(77);
  // Clears just the one bit and keeps the other flags. The cast is needed because the operators
  // widen the value to int.
  hidden_still->flags = uint16(hidden_still->flags & ~_object_is_invisible);
  hidden_moving->flags = uint16(hidden_moving->flags & ~_object_is_invisible);
  animate_items();
  EXPECT_EQ(after_one_draw, get_random_seed());
  EXPECT_EQ(NONE, hidden_still->facing);
  EXPECT_EQ(frame, GET_SEQUENCE_FRAME(hidden_still->sequence));
  EXPECT_EQ(GET_SEQUENCE_FRAME(moving_sequence) + 1, GET_SEQUENCE_FRAME(hidden_moving->sequence));
}

TEST_F(ItemsWorld, ATriggerRevealsHiddenItemsUpToTheZoneBorders)
{
  polygon_options border;
  border.type = _polygon_is_zone_border;
  // The corridor makes rooms 0 and 1, the zone border is polygon 2 and the last room is 3. The
  // search starts from room 0, reaches room 1 and must not get across the border.
  builder.add_corridor(2, 0, 0, 1024, 1024);
  builder.add_rectangle(2048, 0, 3072, 1024, border);
  builder.add_rectangle(3072, 0, 4096, 1024);
  install(point3d(100, 100, 0));
  const int16 near = place(_item_magnum, 1500, 500, 1, _object_location_is_invisible);
  // Already visible, so it must not be given a shimmer. The comparison at the end would show it,
  // as it allows the near item and no other.
  const int16 shown = place(_item_shotgun, 1600, 500, 1);
  const int16 beyond = place(_item_magnum, 3500, 500, 3, _object_location_is_invisible);
  clear_interface_and_screen_records();
  trigger_nearby_items(0);
  // The near one's arrival shimmer is under way: the item shows when it
  // ends.
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(get_object_data(near)));
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(get_object_data(beyond)));
  // An arrival effect keeps the index of its object in data, so the effects under way tell which
  // items were revealed. Comparing the whole list also catches a second effect on the same item.
  std::vector<int16> arriving;
  for (const effect_data& effect : effects)
    if (SLOT_IS_USED(&effect) && effect.type == _effect_teleport_object_in)
      arriving.push_back(effect.data);
  EXPECT_EQ(std::vector<int16>{near}, arriving);
  (void)shown;
}

TEST_F(ItemsWorld, KeyItemsLeftWhileAnItemOfTheItemKindLies)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install(point3d(100, 100, 0));
  EXPECT_FALSE(any_key_items_left());
  // A magnum is of the weapon kind and does not count. The door key is of the _item kind and
  // counts wherever it lies in the map, until its object is removed.
  place(_item_magnum, 600, 600, 0);
  EXPECT_FALSE(any_key_items_left());
  const int16 key = place(_item_qeth_door_key, 900, 900, 0);
  EXPECT_TRUE(any_key_items_left());
  remove_object(key);
  EXPECT_FALSE(any_key_items_left());
}

// ---- Inventories ----

TEST_F(ItemsWorld, InventoryListsLeaveTheKnifeOutAndCountKinds)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  player_data& p = players[0];
  // A count of 12 does not bring the knife in: the weapon list still has two entries, and the line
  // count is 4 types plus 3 headings, 7 rather than 8.
  p.items[_item_knife] = 12;
  p.items[_item_magnum] = 2;
  p.items[_item_shotgun] = 1;
  p.items[_item_magnum_magazine] = 3;
  p.items[_item_uplink_chip] = 1;

  int16 types[NUMBER_OF_DEFINED_ITEMS], counts[NUMBER_OF_DEFINED_ITEMS];
  ASSERT_EQ(list_player_items_of_kind(0, _weapon, types, counts, NUMBER_OF_DEFINED_ITEMS), 2u);
  EXPECT_EQ(types[0], _item_magnum);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(types[1], _item_shotgun);
  // The last argument is the room in both arrays. Two weapons are carried, but the function stops
  // at one and returns the number written, not the number it could have found.
  EXPECT_EQ(list_player_items_of_kind(0, _weapon, types, counts, 1), 1u) << "bounded by the room given";
  EXPECT_EQ(list_player_items_of_kind(0, _powerup, types, counts, NUMBER_OF_DEFINED_ITEMS), 0u);
  // Four types carried, of three kinds.
  EXPECT_EQ(count_inventory_lines(0), 7);
}

TEST(ItemNames, FromTheItemStringsOrTheUnlistedTexts)
{
  char buffer[SHARED_TEXT_BUFFER_SIZE];
  // The flag chooses between the singular and the plural id of the definition, 3 and 4 for this
  // magazine. The text is written to the caller's buffer, which must hold SHARED_TEXT_BUFFER_SIZE
  // characters.
  EXPECT_STREQ(item_display_name(buffer, _item_magnum_magazine, false), ".44 CLIP (x8)");
  EXPECT_STREQ(item_display_name(buffer, _item_magnum_magazine, true), ".44 CLIPS (x8)");
  EXPECT_STREQ(item_display_name(buffer, _item_smg, true), "KKV-7 10MM FLECHETTE SMG");
  EXPECT_STREQ(item_display_name(buffer, _item_energy_powerup, false), "");
  // Neither 40 nor -2 has a definition, so the text is made from the number itself, and the flag
  // still chooses between singular and plural.
  EXPECT_STREQ(item_display_name(buffer, 40, false), "Unlisted item with ID 40");
  EXPECT_STREQ(item_display_name(buffer, -2, true), "Unlisted items with ID -2");
  EXPECT_STREQ(inventory_header_text(buffer, _ammunition), "AMMUNITION");
  EXPECT_STREQ(inventory_header_text(buffer, _network_statistics), "NETWORK STATISTICS");
}

TEST_F(ItemsWorld, SubtractingTakesOneUnitOfWhatIsCarried)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  // Two chips are more than the maximum of 1 allows, which is no matter when written directly. The
  // count goes from 2 to 1 and then to NONE, not 0. A stored 0 is refused just like NONE.
  players[0].items[_item_uplink_chip] = 2;
  EXPECT_TRUE(try_and_subtract_player_item(0, _item_uplink_chip));
  EXPECT_EQ(players[0].items[_item_uplink_chip], 1);
  EXPECT_TRUE(try_and_subtract_player_item(0, _item_uplink_chip));
  EXPECT_EQ(players[0].items[_item_uplink_chip], NONE);
  EXPECT_FALSE(try_and_subtract_player_item(0, _item_uplink_chip));
  players[0].items[_item_uplink_chip] = 0;
  EXPECT_FALSE(try_and_subtract_player_item(0, _item_uplink_chip));
  // Types from a platform's definition may name nothing.
  EXPECT_FALSE(try_and_subtract_player_item(0, NONE));
  EXPECT_FALSE(try_and_subtract_player_item(0, NUMBER_OF_ITEMS));
}

TEST(ItemHelpers, FillShortArrayRepeatsTheByte)
{
  int16 values[5] = {1, 2, 3, 4, 5};
  // The length counts shorts, not bytes: with 4, values[3] is filled and values[4] keeps its 5.
  // Both bytes of a short get the value, so 0xFF gives 0xFFFF, which is NONE, and 0x12 gives
  // 0x1212.
  fill_short_array(values, 0xFF, 4);
  EXPECT_EQ(values[0], NONE);
  EXPECT_EQ(values[3], NONE);
  EXPECT_EQ(values[4], 5);
  fill_short_array(values, 0x12, 1);
  EXPECT_EQ(values[0], 0x1212);
}

// ---- The "items" element ----

TEST_F(ItemsWorld, ElementChangesOnlyGivenFieldsAndRefusesKindsThatCannotBePickedUp)
{
  // Attaching the parser is what lets root.reset_descendant_values, here and in TearDown, restore
  // the item definitions.
  root.attach_child(items_parser_tree());
  ASSERT_TRUE(parse("<items><item index=\"2\" maximum=\"60\" singular=\"9\"><shape coll=\"8\" frame=\"5\"/></item>"
                    "<item index=\"25\" invalid=\"16385\"><shape/></item></items>"));
  // Only what is named changes: the plural id keeps its built-in 4 next to the new singular 9.
  // Collection 8 and frame 5 make the shape 0x0805, 16385 is 0x4001, and a shape element without
  // attributes gives NONE_SHAPE.
  EXPECT_EQ(item_definition_at(2)->maximum_count_per_player, 60);
  EXPECT_EQ(item_definition_at(2)->singular_name_id, 9);
  EXPECT_EQ(item_definition_at(2)->plural_name_id, 4);
  EXPECT_EQ(item_definition_at(2)->base_shape, 0x0805);
  EXPECT_EQ(item_definition_at(25)->invalid_environments, 0x4001);
  EXPECT_EQ(item_definition_at(25)->base_shape, NONE_SHAPE);

  // A refused attribute leaves its field; the element's other attributes
  // still count.
  struct row {
    const char* text;
    const char* error;
    int16 maximum;
  } refusals[] = {
      {"<item index=\"3\" type=\"4\" maximum=\"7\"/>", "out of range", 7},
      {"<item index=\"3\" type=\"6\" maximum=\"7\"/>", "out of range", 7},
      {"<item index=\"3\" type=\"-1\" maximum=\"7\"/>", "out of range", 7},
      {"<item index=\"36\" maximum=\"7\"/>", "out of range", 1},
      {"<item index=\"3\" maximum=\"-1\"/>", "out of range", 1},
      {"<item index=\"3\" colour=\"1\"/>", "unrecognized tag", 1},
      {"<item maximum=\"7\"/>", "attributes missing", 1},
  };
  for (const row& r : refusals) {
    SCOPED_TRACE(r.text);
    // Without the reset, the 7 stored by one of the first rows would still be there when a later
    // row expects 1.
    root.reset_descendant_values();
    EXPECT_FALSE(parse(std::string("<items>") + r.text + "</items>"));
    EXPECT_TRUE(reported_reasons(errors, {r.error}, zml_errors_named::first_ones));
    EXPECT_EQ(item_definition_at(3)->item_kind, _weapon);
    EXPECT_EQ(item_definition_at(3)->maximum_count_per_player, r.maximum);
  }
  root.reset_descendant_values();
  ASSERT_TRUE(parse("<items><item index=\"2\" maximum=\"60\"><shape coll=\"8\" frame=\"5\"/></item>"
                    "<item index=\"3\" type=\"5\"/></items>"));
  // Type 5 lies between the refused 4 and 6 and is accepted, so the refusals above concern single
  // kinds and not everything above a limit.
  EXPECT_EQ(item_definition_at(3)->item_kind, _ball);

  // The reset must bring back every field changed above, including the kind of item 3 and the
  // shape given through the nested element.
  root.reset_descendant_values();
  EXPECT_EQ(item_definition_at(2)->maximum_count_per_player, 50);
  EXPECT_EQ(item_definition_at(2)->base_shape, 0x0703);
  EXPECT_EQ(item_definition_at(25)->invalid_environments, 0);
  EXPECT_EQ(item_definition_at(3)->item_kind, _weapon);
  EXPECT_EQ(item_definition_at(3)->maximum_count_per_player, 1);
}

} // namespace

namespace {

TEST(ItemsAndPanelsZml, BothElementsAreReachedFromSolenariAndUndoneByTheReset)
{
  // This test does without the fixture, so it sets up the configuration tree and the world records
  // itself, and the reset at its end also puts the shared definitions back for other tests.
  setup_configuration_tree();
  allocate_world_records();
  RecordingDataBlock block;
  ASSERT_TRUE(parse_block(block, get_configuration_tree_root(),
                          "<solenari><items><item index=\"24\" maximum=\"3\"/></items>"
                          "<control_panels reach=\"3\"><panel index=\"7\" type=\"8\"/></control_panels></solenari>"))
      << (block.interpret_errors.empty() ? "" : block.interpret_errors[0]);
  EXPECT_EQ(item_definition_at(_item_qeth_door_key)->maximum_count_per_player, 3);
  // The reach is written in world units of 1024: 3 becomes 3072, and the built-in 1536 is one and
  // a half.
  EXPECT_EQ(control_panel_settings().reach, 3072);
  EXPECT_EQ(control_panel_definition_at(7)->panel_class, _panel_is_computer_terminal);
  // A single call has to undo both elements, since items and control panels hang from the same
  // tree.
  reset_configuration_values();
  EXPECT_EQ(item_definition_at(_item_qeth_door_key)->maximum_count_per_player, 8);
  EXPECT_EQ(control_panel_settings().reach, 1536);
  EXPECT_EQ(control_panel_definition_at(7)->panel_class, _panel_is_pattern_buffer);
}

} // namespace
