// Monsters coming into the world and living in it: creation with the
// difficulty's skips, demotions and promotions, waking and sleeping, the
// actions and modes, the per-tick update's rotas, heights and attacks, and
// dying down to the corpse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects.h"
#include "monster_world_fixture.h"

namespace {

using MonsterCreation = MonsterWorld;
using MonsterActivation = MonsterWorld;
using MonsterTick = MonsterWorld;

// ---- Creation ----

TEST_F(MonsterCreation, TheDifficultyLeavesOutOneAlienInFourOrEight)
{
  const struct {
    int16 difficulty;
    uint32 flags;
    int made_of_16;
  } cases[] = {
      {0, _monster_is_alien, 12},
      {1, _monster_is_alien, 14},
      {2, _monster_is_alien, 16},
      {4, _monster_is_alien, 16},
      {0, _monster_is_alien | _monster_is_never_skipped, 16},
      {0, 0, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " flags " << c.flags);
    clear_world();
    definition().flags = c.flags;
    dynamic_world->game_information.difficulty_level = c.difficulty;
    dynamic_world->monster_skip_counter = 5;
    int made = 0;
    std::vector<int16> skipped_at;
    for (int i = 0; i < 16; ++i) {
      if (make(100 + 40 * i, 500) != NONE)
        ++made;
      else
        skipped_at.push_back(dynamic_world->monster_skip_counter);
    }
    EXPECT_EQ(c.made_of_16, made);
    for (int16 counter : skipped_at)
      EXPECT_EQ(0, counter & (c.difficulty == 0 ? 3 : 7)) << "the counter names the ones left out";
  }
}

TEST_F(MonsterCreation, PromotionAndDemotionCountUnderThePlacedType)
{
  const struct {
    const char* name;
    int16 difficulty;
    uint32 flags;
    int16 counter_before;
    int16 made_type;
    uint16 mark;
  } cases[] = {
      {"promoted at difficulty 4, always", 4, _monster_may_be_promoted, 7, TYPE + 1, _monster_was_promoted},
      {"promoted at difficulty 3 on an even count", 3, _monster_may_be_promoted, 1, TYPE + 1, _monster_was_promoted},
      {"not at difficulty 3 on an odd count", 3, _monster_may_be_promoted, 2, TYPE, 0},
      {"demoted at difficulty 0 on an even count", 0, _monster_may_be_demoted, 3, TYPE - 1, _monster_was_demoted},
      {"demotable types never promote", 4, _monster_may_be_demoted | _monster_may_be_promoted, 7, TYPE, 0},
      {"nothing at difficulty 2", 2, _monster_may_be_demoted | _monster_may_be_promoted, 7, TYPE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    no_placement_rules();
    definition().flags = c.flags;
    dynamic_world->game_information.difficulty_level = c.difficulty;
    dynamic_world->monster_demotion_counter = c.counter_before;
    const int16 index = make(500, 500);
    ASSERT_NE(NONE, index);
    EXPECT_EQ(c.made_type, monster(index).type);
    EXPECT_EQ(c.mark | _monster_never_activated | SLOT_IS_USED_BIT, monster(index).flags);
    EXPECT_EQ(1, dynamic_world->current_monster_count[TYPE]) << "counted as placed";
    EXPECT_EQ(0, dynamic_world->current_monster_count[c.made_type == TYPE ? TYPE + 1 : c.made_type]);

    // Its death counts back under the placed type.
    monster_set_active(index);
    monster(index).vitality = 1;
    const damage_definition hit = {_damage_explosion, 0, 10, 0, FIXED_ONE};
    monster_take_damage(index, NONE, NONE, nullptr, &hit, NONE);
    for (int t = 0; t < 3 && SLOT_IS_USED(&monster(index)); ++t)
      move_monsters();
    EXPECT_FALSE(SLOT_IS_USED(&monster(index))) << "gone after its dying frames";
    EXPECT_EQ(0, dynamic_world->current_monster_count[TYPE]);
  }
}

TEST_F(MonsterCreation, NoDemotionMakesAPlayersBodyAndNoPromotionLeavesTheTable)
{
  dynamic_world->game_information.difficulty_level = 0;
  dynamic_world->monster_demotion_counter = 1;
  plain_definition(definition(_monster_minor_tick));
  definition(_monster_minor_tick).flags = _monster_may_be_demoted;
  const int16 tick = make(500, 500, _monster_minor_tick);
  ASSERT_NE(NONE, tick);
  EXPECT_EQ(_monster_minor_tick, monster(tick).type);

  dynamic_world->game_information.difficulty_level = 4;
  const int16 last = NUMBER_OF_MONSTER_TYPES - 1;
  plain_definition(definition(last));
  definition(last).flags = _monster_may_be_promoted;
  const int16 top = make(600, 500, last);
  ASSERT_NE(NONE, top);
  EXPECT_EQ(last, monster(top).type);
}

TEST_F(MonsterCreation, ANewMonsterIsDormantWithItsPlaceAndFlagsAndTheFillElsewhere)
{
  definition().flags = _monster_is_subtly_invisible | _monster_is_invisible | _monster_is_enlarged;
  definition().sound_pitch = FIXED_ONE / 2;
  const uint16 map_flags = 0x0004 | 0x0008 | 0x0010 | (1 << 12);
  const int16 index = make(1500, 300, TYPE, map_flags);
  ASSERT_EQ(0, index) << "the first free slot";
  const monster_data& m = monster(index);
  EXPECT_EQ(SLOT_IS_USED_BIT | _monster_never_activated | _monster_is_blind | _monster_is_deaf |
                _monster_teleports_out_when_deactivated,
            m.flags);
  EXPECT_EQ(1, m.activation_mode);
  EXPECT_EQ(NONE, m.vitality);
  EXPECT_EQ(NONE, m.goal_polygon_index);
  EXPECT_EQ(int16(0x8080), m.path) << "what activation sets keeps the fill until then";
  EXPECT_EQ(int16(0x8080), m.mode);
  EXPECT_EQ(int32(0x80808080), m.last_alert_tick);
  const object_data& o = object_of(index);
  EXPECT_EQ(point3d(1500, 300, 0).x, o.location.x);
  EXPECT_EQ(1, o.polygon);
  EXPECT_EQ(m.sound_location.x, o.location.x);
  EXPECT_EQ(1, m.sound_polygon_index);
  EXPECT_EQ(shape(STATIONARY), o.shape);
  EXPECT_EQ(3, o.transfer_mode) << "subtle invisibility wins";
  EXPECT_EQ(_object_is_monster, GET_OBJECT_OWNER(&o));
  EXPECT_EQ(0x0210, o.flags & 0x0310) << "solid and enlarged";
  EXPECT_EQ(index, o.permutation);
  EXPECT_EQ(FIXED_ONE / 2, o.sound_pitch);
}

TEST_F(MonsterCreation, ActivationModeTwoHeadsForTheNearestGoalInsideItsZone)
{
  const struct {
    const char* name;
    int16 middle_type;
    int16 goal;
  } cases[] = {
      {"through a plain room", _polygon_is_normal, 2},
      {"not across a zone border", _polygon_is_zone_border, NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    polygon_data_at(1)->type = c.middle_type;
    polygon_data_at(2)->type = _polygon_is_goal;
    const int16 index = make(500, 500, TYPE, 2 << 12);
    ASSERT_NE(NONE, index);
    EXPECT_EQ(c.goal, monster(index).goal_polygon_index);
  }
}

TEST_F(MonsterCreation, NoSlotOrABadTypeMakesNothing)
{
  EXPECT_EQ(NONE, make(500, 500, NONE));
  EXPECT_EQ(NONE, make(500, 500, NUMBER_OF_MONSTER_TYPES));
  for (monster_data& m : monsters)
    m.flags = SLOT_IS_USED_BIT;
  EXPECT_EQ(NONE, make(500, 500));
  EXPECT_EQ(0, dynamic_world->current_monster_count[TYPE]);
}

// ---- Activation and deactivation ----

TEST_F(MonsterActivation, VitalityOfAliensFollowsTheDifficulty)
{
  const int16 expected[] = {100 - 50, 100 - 25, 100, 100 + 25, 100 + 50};
  for (int16 difficulty = 0; difficulty < 5; ++difficulty) {
    SCOPED_TRACE(difficulty);
    for (const bool alien : {true, false}) {
      monsters.zero_all();
      objects.zero_all();
      definition().flags = alien ? (_monster_is_alien | _monster_is_never_skipped) : 0;
      dynamic_world->game_information.difficulty_level = difficulty;
      const int16 index = make_active(500, 500);
      EXPECT_EQ(alien ? expected[difficulty] : 100, monster(index).vitality);
    }
  }
}

TEST_F(MonsterActivation, AWokenMonsterStandsUnlockedAndAsksForAPath)
{
  definition().attack_frequency = 0;
  const int16 index = make(500, 500, TYPE, 0x0004 | 0x0008 | 0x0010);
  monster(index).flags |= _monster_target_hurt_it | _monster_is_berserk | _monster_was_blocked;
  monster_set_active(index);
  const monster_data& m = monster(index);
  EXPECT_EQ(1, definition().attack_frequency) << "a frequency of 0 becomes 1 in the definition";
  EXPECT_EQ(0, m.ticks_since_attack);
  EXPECT_EQ(SLOT_IS_USED_BIT | MONSTER_IS_ACTIVE_BIT | _monster_needs_path | _monster_target_hurt_it |
                _monster_teleports_out_when_deactivated,
            m.flags)
      << "blind, deaf, berserk and blocked go";
  EXPECT_EQ(_monster_unlocked, m.mode);
  EXPECT_EQ(NONE, m.target_index);
  EXPECT_EQ(NONE, m.path);
  EXPECT_EQ(_monster_is_stationary, m.action);
  EXPECT_EQ(0x7FFF, m.random_flight_height);
  EXPECT_EQ(0, m.last_alert_tick);
  EXPECT_EQ(0, m.external_velocity);

  // Waiting before the first attack: the whole frequency; otherwise a draw.
  definition().attack_frequency = 60;
  definition().flags = _monster_waits_before_first_attack;
  const int16 waits = make_active(600, 500);
  EXPECT_EQ(60, monster(waits).ticks_since_attack);
  definition().flags = 0;
  random_seed_store(0x4444);
  const int16 expected = int16(next_global_random() % 60);
  random_seed_store(0x4444);
  const int16 drawn = make_active(700, 500);
  EXPECT_EQ(expected, monster(drawn).ticks_since_attack);
}

// The shimmers of the type in the world; for the object's only, unless
// object_index is NONE.
size_t shimmers_of(int16 type, int16 object_index)
{
  size_t count = 0;
  for (const effect_data& effect : effects)
    if (SLOT_IS_USED(&effect) && effect.type == type && (object_index == NONE || effect.data == object_index))
      ++count;
  return count;
}

TEST_F(MonsterActivation, AHiddenMonsterTeleportsInUnlessALiquidCoversIt)
{
  media_data water = media_data();
  water.type = 0;
  water.height = 600;
  water.flags = SLOT_IS_USED_BIT;
  medias[0] = water;
  polygon_data_at(0)->media_index = 0;
  const struct {
    const char* name;
    uint32 flags;
    bool wakes;
  } cases[] = {
      {"under the water", 0, false},
      {"a swimmer wakes under it", _monster_wakes_under_liquids, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_recorders();
    definition().flags = c.flags;
    const int16 index = make(300 + 100 * int(c.wakes), 500, TYPE, 0x0001);
    ASSERT_NE(NONE, index);
    ASSERT_TRUE(OBJECT_IS_INVISIBLE(&object_of(index)));
    monster_set_active(index);
    EXPECT_EQ(c.wakes, MONSTER_IS_ACTIVE(&monster(index)));
    // The one that wakes arrives with its shimmer and shows when it ends.
    EXPECT_EQ(c.wakes ? 1u : 0u, shimmers_of(_effect_teleport_object_in, monster(index).object_index));
    EXPECT_TRUE(OBJECT_IS_INVISIBLE(&object_of(index)));
    for (int t = 0; t < 100; ++t)
      update_effects();
    EXPECT_EQ(0u, shimmers_of(_effect_teleport_object_in, monster(index).object_index));
    EXPECT_EQ(!c.wakes, OBJECT_IS_INVISIBLE(&object_of(index)));
  }
}

TEST_F(MonsterActivation, SleepComesOnlyToAMonsterAtRest)
{
  const int16 index = make_active(500, 500);
  monster(index).external_velocity = 10;
  monster_set_inactive(index);
  EXPECT_TRUE(MONSTER_IS_ACTIVE(&monster(index))) << "still moving";
  monster(index).external_velocity = 0;
  monster(index).path = path_between(point2d(500, 500), point2d(2500, 500));
  ASSERT_NE(NONE, monster(index).path);
  monster_change_action(index, _monster_is_moving);
  monster_set_inactive(index);
  EXPECT_FALSE(MONSTER_IS_ACTIVE(&monster(index)));
  EXPECT_EQ(NONE, monster(index).path);
  EXPECT_EQ(_monster_is_stationary, monster(index).action);

  // One that teleports out starts to, moving or not, and goes at the key
  // frame without placement hearing of it.
  const int16 leaving = make(700, 500, TYPE, 0x0010);
  monster_set_active(leaving);
  monster(leaving).external_velocity = 10;
  monster_set_inactive(leaving);
  EXPECT_TRUE(MONSTER_IS_ACTIVE(&monster(leaving)));
  EXPECT_EQ(_monster_is_teleporting_out, monster(leaving).action);
  EXPECT_EQ(0, monster(leaving).external_velocity);
  // One hunting it, which its going sends back to rest.
  const int16 hunter = make_active(900, 500);
  lock(hunter, leaving);
  const int16 counted = dynamic_world->current_monster_count[TYPE];
  move_monsters();
  EXPECT_FALSE(SLOT_IS_USED(&monster(leaving)));
  EXPECT_EQ(1u, shimmers_of(_effect_teleport_object_out, NONE)) << "its departure shows";
  EXPECT_EQ(NONE, monster(hunter).target_index);
  EXPECT_NE(_monster_locked, monster(hunter).mode);
  EXPECT_EQ(counted, dynamic_world->current_monster_count[TYPE]);
}

// ---- Actions and modes ----

TEST_F(MonsterWorld, AnActionWithoutASequenceLeavesTheMonsterAsItWas)
{
  definition().hit_shape = NONE_SHAPE;
  const int16 index = make_active(500, 500);
  monster_change_action(index, _monster_is_moving);
  ASSERT_EQ(shape(MOVING), object_of(index).shape);
  monster_change_action(index, _monster_is_being_hit);
  EXPECT_EQ(_monster_is_moving, monster(index).action);
  EXPECT_EQ(shape(MOVING), object_of(index).shape);
  // Flaming has a fixed shape of its own.
  install_shape_animation(0x0408, animation());
  monster_change_action(index, _monster_is_dying_flaming);
  EXPECT_EQ(_monster_is_dying_flaming, monster(index).action);
  EXPECT_EQ(0x0408, object_of(index).shape);
}

TEST_F(MonsterWorld, AHardDeathInABlastFadesTheWorldAndSoundsTheExplosion)
{
  definition().flags = _monster_dies_in_a_blast;
  const int16 index = make_active(500, 500);
  clear_recorders();
  monster_change_action(index, _monster_is_dying_hard);
  EXPECT_EQ(std::vector<int32>{9}, started_world_fades());
  const std::vector<world_call> sounds = calls(&world_services::play_sound);
  ASSERT_EQ(1u, sounds.size());
  EXPECT_EQ((std::vector<int32>{198, NONE, FIXED_ONE}), sounds[0].numbers) << "the sound, no identifier, its pitch";
  EXPECT_FALSE(sounds[0].has_location);
}

TEST_F(MonsterWorld, ModesMoveTheTargetAndPathRequestsStopOrNot)
{
  const int16 a = make_active(500, 500);
  const int16 b = make_active(700, 500);
  monster(a).flags &= uint16(~_monster_needs_path);
  monster(a).flags |= _monster_target_hurt_it;
  lock(a, b);
  EXPECT_EQ(b, monster(a).target_index);
  EXPECT_EQ(0, monster(a).flags & _monster_target_hurt_it);
  monster_change_mode(a, _monster_losing_lock, NONE);
  EXPECT_EQ(b, monster(a).target_index) << "only the mode changes";
  EXPECT_NE(0, monster(a).flags & _monster_needs_path) << "a lock without a path asks for one as it goes";
  monster_change_mode(a, _monster_unlocked, NONE);
  EXPECT_EQ(NONE, monster(a).target_index);

  monster(a).path = path_between(point2d(500, 500), point2d(2500, 500));
  monster_change_action(a, _monster_is_moving);
  monster_needs_path(a, false);
  EXPECT_NE(NONE, monster(a).path) << "kept for now";
  EXPECT_EQ(_monster_is_moving, monster(a).action);
  monster_needs_path(a, true);
  EXPECT_EQ(NONE, monster(a).path);
  EXPECT_EQ(_monster_is_stationary, monster(a).action);
}

// ---- The per-tick update ----

// The placement flags of a blind and of a deaf monster.
const uint16 BLIND_PLACE = 0x0004;
const uint16 DEAF_PLACE = 0x0008;

TEST_F(MonsterTick, OneDormantMonsterATickLooksForATargetAndTheBlindNever)
{
  const int16 first = make(300, 500);
  const int16 blind = make(400, 500, TYPE, BLIND_PLACE);
  const int16 third = make(500, 500);
  // Nobody is there to be found: the rota's cursor shows who searched.
  std::vector<int16> searched;
  for (int t = 0; t < 4; ++t) {
    move_monsters();
    searched.push_back(dynamic_world->target_search_cursor);
    dynamic_world->tick_count += 1;
  }
  // The third tick finds nobody past the cursor, which then starts again.
  const std::vector<int16> expected = {first, third, NONE, first};
  EXPECT_EQ(expected, searched) << "the cursor runs on, past the blind one";
  for (int16 index : {first, blind, third})
    EXPECT_FALSE(MONSTER_IS_ACTIVE(&monster(index))) << index;
}

TEST_F(MonsterTick, AMonsterThatFindsATargetWakesAndAlertsItsNeighbours)
{
  // Past the delay between a caller's alerts.
  dynamic_world->tick_count = 1000;
  definition().half_vertical_visual_arc = QUARTER_CIRCLE / 2;
  see_through_the_corridor();
  // Player 0's body: what a dormant monster looks for.
  const int16 body = make_body(2500, 500);
  ASSERT_NE(NONE, body);
  dynamic_world->player_count = 1;
  players[0].monster_index = body;
  players[0].object_index = monster(body).object_index;
  // It faces the body down the open corridor; the neighbours face away, so
  // only the alert can wake them.
  const int16 watcher = make(300, 500);
  const int16 neighbour = create_monster(place_at(300, 800, 0, HALF_CIRCLE), TYPE);
  const int16 hidden = create_monster(place_at(300, 200, _map_object_is_invisible, HALF_CIRCLE), TYPE);
  const int16 deaf = create_monster(place_at(600, 200, DEAF_PLACE, HALF_CIRCLE), TYPE);
  ASSERT_NE(NONE, watcher);
  ASSERT_NE(NONE, neighbour);
  ASSERT_NE(NONE, hidden);
  ASSERT_NE(NONE, deaf);
  move_monsters();
  EXPECT_EQ(watcher, dynamic_world->target_search_cursor) << "the one search of the tick";
  EXPECT_TRUE(MONSTER_IS_ACTIVE(&monster(watcher)));
  EXPECT_EQ(_monster_locked, monster(watcher).mode);
  EXPECT_EQ(body, monster(watcher).target_index);
  EXPECT_EQ(1000, monster(watcher).last_alert_tick);
  // The alert crosses zone borders but reaches neither the hidden nor the
  // deaf.
  EXPECT_TRUE(MONSTER_IS_ACTIVE(&monster(neighbour)));
  EXPECT_EQ(_monster_locked, monster(neighbour).mode);
  EXPECT_EQ(body, monster(neighbour).target_index);
  EXPECT_FALSE(MONSTER_IS_ACTIVE(&monster(hidden)));
  EXPECT_FALSE(MONSTER_IS_ACTIVE(&monster(deaf)));
}

TEST_F(MonsterTick, PathsAreBuiltForTheMonstersWithoutOneAndByRotaEveryFourthTick)
{
  // Both head for the goal two rooms on.
  polygon_data_at(2)->type = _polygon_is_goal;
  const int16 a = make(300, 500, TYPE, 2 << 12);
  const int16 b = make(600, 500, TYPE, 2 << 12);
  monster_set_active(a);
  monster_set_active(b);
  // Both have no path: both are served on any tick.
  dynamic_world->tick_count = 1;
  move_monsters();
  EXPECT_FALSE(monster(a).flags & _monster_needs_path);
  EXPECT_FALSE(monster(b).flags & _monster_needs_path);
  EXPECT_NE(NONE, monster(a).path);
  EXPECT_NE(NONE, monster(b).path);
  EXPECT_EQ(NONE, dynamic_world->path_build_cursor) << "the rota was closed";

  // With paths, a new request waits for the rota: one monster per fourth tick.
  monster_needs_path(a, false);
  monster_needs_path(b, false);
  for (int32 tick = 2; tick <= 8; ++tick) {
    dynamic_world->tick_count = tick;
    const bool a_waits = monster(a).flags & _monster_needs_path;
    const bool b_waits = monster(b).flags & _monster_needs_path;
    move_monsters();
    // Served: its request was answered this tick.
    std::vector<int32> served;
    if (a_waits && !(monster(a).flags & _monster_needs_path))
      served.push_back(a);
    if (b_waits && !(monster(b).flags & _monster_needs_path))
      served.push_back(b);
    SCOPED_TRACE(tick);
    const std::vector<int32> expected = tick == 4 ? std::vector<int32>{a}
                                        : tick == 8 ? std::vector<int32>{b}
                                                    : std::vector<int32>{};
    EXPECT_EQ(expected, served);
  }
}

TEST_F(MonsterTick, AFlyerUnderALowCeilingHoversNoHigherThanItFits)
{
  definition().flags = _monster_flies;
  polygon_data_at(1)->ceiling_height = 500;
  const int16 flyer = make_active(1500, 500);
  const int16 target = make_active(1700, 500, TYPE + 1);
  lock(flyer, target);
  move_monsters();
  EXPECT_EQ(500 - 400, monster(flyer).desired_height) << "below floor + height/4, the ceiling wins";

  // Unlocked it keeps a random height between floor and ceiling.
  polygon_data_at(1)->ceiling_height = 1024;
  monster_change_mode(flyer, _monster_unlocked, NONE);
  monster(flyer).random_flight_height = 2000;
  move_monsters();
  EXPECT_GE(monster(flyer).random_flight_height, 0);
  EXPECT_LT(monster(flyer).random_flight_height, 1024 - 400);
  EXPECT_EQ(monster(flyer).random_flight_height, monster(flyer).desired_height);
}

TEST_F(MonsterTick, AWalkerFallsByItsGravityToTheFloor)
{
  const int16 index = make_active(500, 500);
  object_of(index).location.z = 100;
  monster(index).desired_height = 0;
  std::vector<world_distance> heights;
  for (int t = 0; t < 6; ++t) {
    move_monsters();
    heights.push_back(object_of(index).location.z);
  }
  EXPECT_EQ((std::vector<world_distance>{96, 88, 76, 60, 40, 16}), heights);
  EXPECT_EQ(-24, monster(index).vertical_velocity);
  move_monsters();
  EXPECT_EQ(0, object_of(index).location.z);
  EXPECT_EQ(0, monster(index).vertical_velocity) << "landed";
}

TEST_F(MonsterTick, AnAttackFiresAtItsKeyFrameAndEndsByItsRepetitions)
{
  definition().flags = _monster_waits_after_attacking;
  const int16 attacker = make_active(500, 500);
  const int16 target = make_active(700, 500, TYPE + 1);
  lock(attacker, target);
  monster(attacker).flags &= uint16(~_monster_needs_path);
  monster(attacker).path = path_between(point2d(500, 500), point2d(700, 500));
  monster_change_action(attacker, _monster_is_attacking_close);
  monster(attacker).attack_repetitions = 1;
  clear_recorders();
  move_monsters(); // frame 1: the key frame
  // The blows thrown (no projectile flies in these ticks).
  const auto blows = [] {
    std::vector<const projectile_data*> thrown;
    for (const projectile_data& p : projectiles)
      if (SLOT_IS_USED(&p))
        thrown.push_back(&p);
    return thrown;
  };
  ASSERT_EQ(1u, blows().size());
  EXPECT_EQ(_projectile_fist, blows()[0]->type);
  EXPECT_EQ(attacker, blows()[0]->owner_index);
  EXPECT_EQ(target, blows()[0]->target_index) << "aimed at its target";
  move_monsters();
  move_monsters(); // the last frame: one more repetition, tried and started
  EXPECT_EQ(_monster_is_attacking_close, monster(attacker).action);
  EXPECT_EQ(0, monster(attacker).attack_repetitions);
  for (int t = 0; t < 3; ++t)
    move_monsters();
  EXPECT_EQ(2u, blows().size());
  EXPECT_EQ(_monster_is_waiting_to_attack_again, monster(attacker).action) << "used up, still locked";
  EXPECT_EQ(0, monster(attacker).ticks_since_attack);
}

TEST_F(MonsterTick, TheDeadLeaveTheirCorpseOrNothingAndTheirItem)
{
  const struct {
    const char* name;
    int16 death;
    uint16 dead_shape;
    bool corpse;
  } cases[] = {
      {"soft, with a corpse", _monster_is_dying_soft, SOFT_DEAD, true},
      {"hard, with a corpse", _monster_is_dying_hard, HARD_DEAD, true},
      {"soft, without", _monster_is_dying_soft, NONE_SHAPE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    plain_definition(definition());
    definition().soft_dead_shape = c.death == _monster_is_dying_soft ? c.dead_shape : uint16(SOFT_DEAD);
    definition().carried_item_type = 3;
    const int16 index = make_active(500, 500);
    const int16 object_index = monster(index).object_index;
    monster_change_action(index, c.death);
    for (int t = 0; t < 3; ++t)
      move_monsters();
    EXPECT_FALSE(SLOT_IS_USED(&monster(index)));
    EXPECT_EQ(c.corpse, SLOT_IS_USED(&objects[size_t(object_index)]));
    if (c.corpse) {
      EXPECT_EQ(_object_is_garbage, GET_OBJECT_OWNER(&objects[size_t(object_index)]));
    }
    int items = 0;
    for (const object_data& o : objects)
      items += SLOT_IS_USED(&o) && GET_OBJECT_OWNER(&o) == _object_is_item;
    EXPECT_EQ(c.death == _monster_is_dying_soft ? 1 : 0, items) << "a soft death drops what it carried";
  }
}

TEST_F(MonsterTick, CiviliansKilledAreForgivenAtTheDifficultysPace)
{
  const struct {
    int16 difficulty;
    int32 tick;
    int16 after;
  } cases[] = {{0, 0x80, 4}, {0, 0x81, 5}, {2, 0x200, 4}, {2, 0x100, 5}, {4, 0x800, 4}, {7, 0x3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.tick);
    dynamic_world->game_information.difficulty_level = c.difficulty;
    dynamic_world->tick_count = c.tick;
    dynamic_world->civilians_killed_by_players = 5;
    move_monsters();
    EXPECT_EQ(c.after, dynamic_world->civilians_killed_by_players);
  }
}

} // namespace
