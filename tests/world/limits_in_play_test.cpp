// Games at the least dynamic limits the configuration accepts: every
// player's body fits whatever the level places before the players come, the
// dead rise again with every object slot taken, and every other limit at its
// least still plays a game, as do the largest limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "dynamic_limits.h"
#include "effects.h"
#include "input_task.h"
#include "items.h"
#include "monsters.h"
#include "objects.h"
#include "projectiles.h"
#include "sample_game_fixture.h"
#include "weapons.h"

namespace {

const uint16 BUILT_IN[NUMBER_OF_DYNAMIC_LIMITS] = {1024, 512, 128, 128, 128, 1024, 64, 256};

class LimitsInPlay : public SampleGame {
protected:
  void TearDown() override
  {
    SampleGame::TearDown();
    set_limits(BUILT_IN);
  }

  // Limits that apply at once, between games: nothing is in use.
  static void set_limits(const uint16 values[NUMBER_OF_DYNAMIC_LIMITS])
  {
    objects.zero_all();
    monsters.zero_all();
    projectiles.zero_all();
    effects.zero_all();
    request_dynamic_limits(values);
    ASSERT_FALSE(dynamic_limits_pending());
  }
  // The built-in limits with some at the least the configuration accepts.
  static void set_least(std::initializer_list<size_t> which)
  {
    uint16 values[NUMBER_OF_DYNAMIC_LIMITS];
    std::copy(std::begin(BUILT_IN), std::end(BUILT_IN), values);
    for (size_t limit : which)
      values[limit] = minimum_dynamic_limit_value(limit);
    set_limits(values);
  }

  // A room of eight player starts, twelve fighters and twelve magazines the
  // level places at the start, and six pieces of scenery; its floor burns
  // when asked.
  static level_records crowded_room(bool burning)
  {
    level_records room = single_room_level();
    if (burning)
      room.polygons[0].type = _polygon_is_minor_ouch;
    for (int16 i = 0; i < 8; ++i)
      room.objects.push_back(player_start(0, 0, world_distance(100 + 100 * i), 100));
    for (int16 i = 0; i < 12; ++i) {
      room.objects.push_back(placed(_saved_monster, _monster_minor_fighter, world_distance(80 + 70 * i), 500));
      room.objects.push_back(placed(_saved_item, _item_magnum_magazine, world_distance(80 + 70 * i), 800));
    }
    for (int16 i = 0; i < 6; ++i)
      room.objects.push_back(placed(_saved_object, 2, world_distance(150 + 120 * i), 950));
    room.placement.assign(2 * MAXIMUM_OBJECT_TYPES, object_frequency_definition());
    room.placement[_item_magnum_magazine].initial_count = 12;
    room.placement[MAXIMUM_OBJECT_TYPES + _monster_minor_fighter].initial_count = 12;
    return room;
  }
  static map_object placed(int16 kind, int16 type, world_distance x, world_distance y)
  {
    map_object o = map_object();
    o.type = kind;
    o.index = type;
    o.polygon_index = 0;
    o.location = {x, y, 0};
    return o;
  }

  // Every player has a body: a player's monster whose object carries its
  // torso.
  static void expect_bodies()
  {
    for (int16 i = 0; i < dynamic_world->player_count; ++i) {
      SCOPED_TRACE("player " + std::to_string(i));
      const player_data* player = player_data_at(size_t(i));
      const monster_data* body = get_monster_data(player->monster_index);
      EXPECT_EQ(_monster_marine, body->type);
      EXPECT_EQ(player->object_index, body->object_index);
      EXPECT_NE(NONE, get_object_data(player->object_index)->parasitic_object);
    }
  }
  static int16 living_monsters_of_type(int16 type)
  {
    int16 count = 0;
    for (const monster_data& m : monsters)
      if (SLOT_IS_USED(&m) && m.type == type)
        ++count;
    return count;
  }
};

TEST_F(LimitsInPlay, EveryPlayersBodyFitsWhateverTheLevelPlacesFirst)
{
  set_least({_dynamic_limit_objects, _dynamic_limit_monsters});
  const std::string map = write_map({crowded_room(false), crowded_room(false)});

  // Eight players: the level's fighters, magazines and scenery would fill
  // both arrays before the players get their bodies; they make way.
  start(map, 0, 8, 3);
  expect_bodies();
  EXPECT_EQ(0, living_monsters_of_type(_monster_minor_fighter));
  play(60);

  // The level change makes the bodies before the fighters, but after the
  // scenery.
  const entry_point next = entry_for(1);
  ASSERT_TRUE(change_level(&next, false));
  expect_bodies();
  EXPECT_EQ(0, player_bodies_with_room_kept());
  play(60);

  // One player leaves room for seven fighters.
  start(map, 0, 1, 3);
  expect_bodies();
  EXPECT_EQ(7, living_monsters_of_type(_monster_minor_fighter));
  EXPECT_EQ(0, player_bodies_with_room_kept());
  play(60, _af_trigger);
}

TEST_F(LimitsInPlay, TheDeadRiseAgainWithEveryObjectSlotTaken)
{
  set_least({_dynamic_limit_objects, _dynamic_limit_monsters});
  start(write_map({crowded_room(true)}), 0, 8, 3);
  // Sixteen objects: the eight bodies and their torsos.
  EXPECT_EQ(0u, free_object_slot_count());

  player_data* player = player_data_at(0);
  for (int t = 0; t < 900 && !PLAYER_IS_TOTALLY_DEAD(player); ++t)
    play(1);
  ASSERT_TRUE(PLAYER_IS_TOTALLY_DEAD(player));
  for (int t = 0; t < 300 && (player->flags & _player_is_dead); ++t)
    play(1, _af_action);
  ASSERT_FALSE(player->flags & _player_is_dead);
  expect_bodies();
  // No room for a corpse: the old body made way for the new.
  EXPECT_EQ(0u, free_object_slot_count());
  for (const object_data& object : objects)
    EXPECT_NE(_object_is_garbage, GET_OBJECT_OWNER(&object));
  play(120, _af_action);
  expect_bodies();
}

TEST_F(LimitsInPlay, EachLimitAtItsLeastAndAllAtTheirLargestPlayTheSampleLevels)
{
  for (size_t limit = 0; limit <= NUMBER_OF_DYNAMIC_LIMITS; ++limit) {
    SCOPED_TRACE(limit < NUMBER_OF_DYNAMIC_LIMITS ? "limit " + std::to_string(limit) + " at its least"
                                                  : std::string("every limit at its largest"));
    if (limit < NUMBER_OF_DYNAMIC_LIMITS) {
      set_least({limit});
    } else {
      // The room the world makes for its per-tick lists stays within
      // bounds (the area damage of nested explosions above all).
      uint16 largest[NUMBER_OF_DYNAMIC_LIMITS];
      std::fill(std::begin(largest), std::end(largest), MAXIMUM_DYNAMIC_LIMIT_VALUE);
      set_limits(largest);
    }
    // The largest arrays are slow to go through: one level is enough.
    const int16 levels = limit < NUMBER_OF_DYNAMIC_LIMITS ? 3 : 1;
    for (int16 level = 0; level < levels; ++level) {
      SCOPED_TRACE("level " + std::to_string(level));
      start(scenario->file("Map"), level, 2, int16(7 + level));
      for (int16 p = 0; p < 2; ++p)
        for (int16 type = 0; type < NUMBER_OF_DEFINED_ITEMS; ++type)
          give_item_to_player(p, type);
      // Every weapon in turn, fired all round.
      for (int w = 0; w < NUMBER_OF_WEAPONS; ++w) {
        play(25, _af_turn_left);
        play(15, _af_trigger);
        play(10, _af_second_trigger | _af_turn_right);
        play(1, _af_next_weapon);
        play(20);
      }
      save_and_load("at the least limit");
      play(60, _af_trigger | _af_turn_right);
    }
    set_limits(BUILT_IN);
  }
}

} // namespace
