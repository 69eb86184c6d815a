// Monster attacks and damage: starting an attack by distance and
// difficulty, firing pairs, the hit's effect on vitality, death and the
// players' credit, the kick, damage in a radius and shrapnel.
#include <gtest/gtest.h>

#include <vector>

#include "monster_world_fixture.h"

namespace {

using MonsterDamage = MonsterWorld;
using MonsterAttack = MonsterWorld;

damage_definition hit_of(int16 type, int16 base) { return {type, 0, base, 0, FIXED_ONE}; }

TEST_F(MonsterDamage, ImmunitiesStopEverythingAndWeaknessesDouble)
{
  definition().immunities = uint32(1) << _damage_flame;
  definition().weaknesses = uint32(1) << _damage_fusion;
  const int16 index = make_active(500, 500);
  const int16 other = make_active(800, 500, TYPE + 1);
  const world_coord3d from = point3d(300, 500, 0);
  const damage_definition flame = hit_of(_damage_flame, 30);
  monster_take_damage(index, other, TYPE + 1, &from, &flame, NONE);
  EXPECT_EQ(100, monster(index).vitality);
  EXPECT_EQ(0, monster(index).external_velocity) << "no kick";
  EXPECT_EQ(_monster_unlocked, monster(index).mode) << "no reaction";
  EXPECT_EQ(NONE, monster(index).target_index);

  const damage_definition fusion = hit_of(_damage_fusion, 30);
  monster_take_damage(index, other, TYPE + 1, &from, &fusion, NONE);
  EXPECT_EQ(40, monster(index).vitality);
  EXPECT_EQ(_monster_is_being_hit, monster(index).action);
  // Hurt by one neither friend nor enemy, it turns on it and remembers why.
  EXPECT_EQ(_monster_locked, monster(index).mode);
  EXPECT_EQ(other, monster(index).target_index);
  EXPECT_TRUE(monster(index).flags & _monster_target_hurt_it);
}

TEST_F(MonsterDamage, AHugeHitKillsAndNeverWrapsRoundIntoHealth)
{
  definition().weaknesses = uint32(1) << _damage_projectile;
  const int16 index = make_active(500, 500);
  const damage_definition huge = hit_of(_damage_projectile, INT16_MAX);
  monster_take_damage(index, NONE, NONE, nullptr, &huge, NONE);
  EXPECT_LT(monster(index).vitality, 1);
  EXPECT_TRUE(MONSTER_IS_DYING(&monster(index)));
  // And a heal stops at the top.
  const int16 other = make_active(700, 500);
  const damage_definition heal = hit_of(_damage_projectile, -20000);
  definition().weaknesses = 0;
  monster(other).vitality = 30000;
  monster_take_damage(other, NONE, NONE, nullptr, &heal, NONE);
  EXPECT_EQ(32767, monster(other).vitality);
}

TEST_F(MonsterDamage, NothingLeftIsDeathAndOnePointLeftIsPain)
{
  const struct {
    int16 base;
    int16 vitality;
    bool dying;
  } cases[] = {
      {99, 1, false},
      {100, 0, true},
      {101, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    clear_world();
    clear_recorders();
    const int16 index = make_active(500, 500);
    ASSERT_EQ(100, monster(index).vitality);
    const damage_definition hit = hit_of(_damage_projectile, c.base);
    monster_take_damage(index, NONE, NONE, nullptr, &hit, NONE);
    EXPECT_EQ(c.vitality, monster(index).vitality);
    EXPECT_EQ(c.dying, MONSTER_IS_DYING(&monster(index)));
    EXPECT_EQ(c.dying ? _monster_is_dying_soft : _monster_is_being_hit, monster(index).action);
    EXPECT_EQ(c.dying ? 1u : 0u, calls(&world_services::script_hook_monster_killed).size());
  }
}

TEST_F(MonsterDamage, TheDeathFollowsTheDamageAndTheDefinition)
{
  const struct {
    const char* name;
    uint32 flags;
    int16 damage_type;
    uint16 soft_shape;
    bool weak;
    int16 death;
  } cases[] = {
      {"a plain hit: soft", 0, _damage_projectile, SOFT_DYING, false, _monster_is_dying_soft},
      {"an explosion: hard", 0, _damage_explosion, SOFT_DYING, false, _monster_is_dying_hard},
      {"crushing: hard", 0, _damage_crushing, SOFT_DYING, false, _monster_is_dying_hard},
      {"a weakness: hard", 0, _damage_projectile, SOFT_DYING, true, _monster_is_dying_hard},
      {"no soft sequence: hard", 0, _damage_projectile, NONE_SHAPE, false, _monster_is_dying_hard},
      {"flame: in flames", _monster_can_die_in_flames, _damage_flame, SOFT_DYING, false, _monster_is_dying_flaming},
      {"lava: in flames", _monster_can_die_in_flames, _damage_lava, SOFT_DYING, false, _monster_is_dying_flaming},
      {"flame without the flag: soft", 0, _damage_flame, SOFT_DYING, false, _monster_is_dying_soft},
      {"a faller: soft", _monster_falls_when_dying, _damage_explosion, SOFT_DYING, false, _monster_is_dying_soft},
  };
  install_shape_animation(0x0408, animation());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    clear_recorders();
    plain_definition(definition());
    definition().flags = c.flags;
    definition().soft_dying_shape = c.soft_shape;
    definition().weaknesses = c.weak ? uint32(1) << c.damage_type : 0;
    const int16 index = make_active(500, 500);
    // One hunting it, which its death sends back to rest.
    const int16 hunter = make_active(800, 500);
    lock(hunter, index);
    const damage_definition hit = hit_of(c.damage_type, 200);
    monster_take_damage(index, NONE, NONE, nullptr, &hit, 7);
    EXPECT_EQ(c.death, monster(index).action);
    if (c.flags & _monster_falls_when_dying) {
      EXPECT_EQ(-1, monster(index).vertical_velocity);
    }
    EXPECT_EQ(_monster_unlocked, monster(hunter).mode) << "the others heard of the death";
    EXPECT_EQ(NONE, monster(hunter).target_index);
    EXPECT_EQ((std::vector<int32>{index, NONE, 7}), calls(&world_services::script_hook_monster_killed).at(0).numbers);
    // A second hit on the dying runs the hook again, and only that: a
    // hunter back on it stays.
    lock(hunter, index);
    monster_take_damage(index, NONE, NONE, nullptr, &hit, NONE);
    EXPECT_EQ(_monster_locked, monster(hunter).mode);
    EXPECT_EQ(index, monster(hunter).target_index);
    EXPECT_EQ(2u, calls(&world_services::script_hook_monster_killed).size());
  }
}

TEST_F(MonsterDamage, APlayerIsCreditedWithNoMoreDamageThanTheMonsterHadAndTheKill)
{
  const int16 player_index = player_create(0, 0, 0);
  ASSERT_NE(NONE, player_index);
  const int16 body = player_data_at(size_t(player_index))->monster_index;
  definition().monster_class = monster_class_bit(_class_vesk);
  const int16 victim = make_active(500, 500);
  monster(victim).vitality = 50;

  const damage_definition small = hit_of(_damage_projectile, 1);
  monster_take_damage(victim, body, _monster_marine, nullptr, &small, NONE);
  EXPECT_EQ(1, player_data_at(size_t(player_index))->monster_damage_given.damage)
      << "a one-point hit credits one point, not the whole vitality";
  const damage_definition big = hit_of(_damage_projectile, 300);
  monster_take_damage(victim, body, _monster_marine, nullptr, &big, NONE);
  EXPECT_EQ(1 + 49, player_data_at(size_t(player_index))->monster_damage_given.damage) << "the 49 it had left";
  EXPECT_EQ(1, player_data_at(size_t(player_index))->monster_damage_given.kills);
  EXPECT_EQ(50, team_monster_damage_given[0].damage);
  EXPECT_EQ(1, team_monster_damage_given[0].kills);
  EXPECT_EQ(1, dynamic_world->civilians_killed_by_players) << "a crew member";
  initialize_players();
}

TEST_F(MonsterDamage, TheKickThrowsTheBodyBackFromTheEpicentre)
{
  const struct {
    const char* name;
    int16 damage_type;
    int16 base;
    bool dying;
    world_distance push;
  } cases[] = {
      {"a projectile: its damage", _damage_projectile, 40, false, 40},
      {"fusion, living: nothing", _damage_fusion, 40, false, 0},
      {"fusion, dying: 128", _damage_fusion, 200, true, 128},
      {"no kick entry: nothing", NUMBER_OF_DAMAGE_TYPES, 40, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    const int16 index = make_active(500, 500);
    definition().external_velocity_scale = FIXED_ONE;
    const world_coord3d from = point3d(300, 500, 0);
    const damage_definition hit = hit_of(c.damage_type, c.base);
    monster_take_damage(index, NONE, NONE, &from, &hit, NONE);
    EXPECT_EQ(c.dying, MONSTER_IS_DYING(&monster(index)));
    EXPECT_EQ(c.push, monster(index).external_velocity);
    if (c.push) {
      EXPECT_EQ(HALF_CIRCLE, object_of(index).facing) << "facing where the hit came from";
    }
  }
  // Without an epicentre there is nothing to be thrown from.
  clear_world();
  const int16 index = make_active(500, 500);
  const damage_definition hit = hit_of(_damage_projectile, 40);
  monster_take_damage(index, NONE, NONE, nullptr, &hit, NONE);
  EXPECT_EQ(0, monster(index).external_velocity);
}

TEST_F(MonsterDamage, APushAddsUpAndItsVerticalPartIsBounded)
{
  const int16 index = make_active(500, 500);
  monster(index).vertical_velocity = 100;
  monster(index).external_velocity = 10;
  push_monster(index, 150, 64, 30);
  EXPECT_EQ(204, monster(index).vertical_velocity);
  EXPECT_EQ(40, monster(index).external_velocity);
  EXPECT_EQ(64 + 256, object_of(index).facing);
  push_monster(index, -1000, 0, 0);
  EXPECT_EQ(-204, monster(index).vertical_velocity);
}

TEST_F(MonsterDamage, AnAreaHurtsWhatItReachesAndShrapnelGoesOffWithAHardFall)
{
  const int16 near = make_active(600, 500);
  const int16 far = make_active(900, 500);
  const int16 high = make_active(500, 700);
  object_of(high).location.z = 600;
  const world_coord3d epicentre = point3d(500, 500, 0);
  const damage_definition blast = hit_of(_damage_projectile, 10);
  damage_monsters_in_radius(NONE, NONE, epicentre, 0, 250, blast, NONE);
  EXPECT_EQ(90, monster(near).vitality);
  EXPECT_EQ(100, monster(far).vitality) << "beyond radius + its radius";
  EXPECT_EQ(100, monster(high).vitality) << "above the blast";

  // A faller that dies hard throws its shrapnel at the others.
  definition(TYPE + 1).flags = _monster_falls_when_dying;
  definition(TYPE + 1).shrapnel_radius = 500;
  definition(TYPE + 1).shrapnel_damage = hit_of(_damage_projectile, 5);
  const int16 faller = make_active(500, 300, TYPE + 1);
  monster_change_action(faller, _monster_is_dying_hard);
  EXPECT_EQ(85, monster(near).vitality);
  EXPECT_EQ(95, monster(far).vitality);
}

TEST_F(MonsterDamage, AnAreaReachesAsFarAsItsRadiusAndTheVictimsAndNoHigherOrLower)
{
  // Blast radius 250 at height 200; the victims are 100 wide and 400 tall,
  // standing at height z. Reached when d < 250 + 100, z < 200 + 250 - d
  // and 200 + d - 250 < z + 400.
  const struct {
    const char* name;
    world_distance d;
    world_distance z;
    bool hit;
  } cases[] = {
      {"inside the blast", 100, 0, true},
      {"beyond the blast, within its own radius", 300, 0, true},
      {"its edge one short of the blast", 349, 0, true},
      {"its edge at the blast", 350, 0, false},
      {"its bottom just below the blast", 100, 349, true},
      {"its bottom at the top of the blast", 100, 350, false},
      {"its top just above the bottom of the blast", 100, -349, true},
      {"its top at the bottom of the blast", 100, -350, false},
  };
  const world_coord3d epicentre = point3d(500, 500, 200);
  const damage_definition blast = hit_of(_damage_projectile, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    const int16 index = make_active(500 + c.d, 500);
    object_of(index).location.z = c.z;
    damage_monsters_in_radius(NONE, NONE, epicentre, 0, 250, blast, NONE);
    EXPECT_EQ(c.hit ? 90 : 100, monster(index).vitality);
  }
}

// ---- Attacks ----

TEST_F(MonsterAttack, RepetitionsAndTheAttackClockFollowTheDifficulty)
{
  const struct {
    int16 difficulty;
    int16 repetitions;
    int16 expected;
    int16 ticks_after;
  } cases[] = {{0, 5, 1, 0}, {0, 2, 1, 0}, {1, 3, 1, 0}, {2, 5, 4, 0}, {2, 1, 1, 0}, {3, 5, 5, 0}, {4, 5, 5, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", " << c.repetitions);
    clear_world();
    definition().melee_attack.repetitions = c.repetitions;
    const int16 attacker = make_active(500, 500);
    const int16 target = make_active(700, 500, TYPE + 1);
    lock(attacker, target);
    dynamic_world->game_information.difficulty_level = c.difficulty;
    monster(attacker).ticks_since_attack = 33;
    EXPECT_TRUE(try_monster_attack(attacker));
    EXPECT_EQ(_monster_is_attacking_close, monster(attacker).action);
    EXPECT_EQ(c.expected, monster(attacker).attack_repetitions);
    EXPECT_EQ(c.ticks_after, monster(attacker).ticks_since_attack);
    EXPECT_EQ(0, object_of(attacker).facing) << "facing the target";
  }
}

TEST_F(MonsterAttack, AnAttackThatCannotGoIsBlockedOrNone)
{
  const struct {
    const char* name;
    bool locked;
    world_distance target_x;
    int16 melee_shape;
    bool under_water; // the shot would leave below a liquid's surface
    bool result;
    bool started;
  } cases[] = {
      {"in range", true, 700, MELEE, false, true, true},
      {"not locked: none", false, 700, MELEE, false, false, false},
      {"out of range: none", true, 900, MELEE, false, false, false},
      {"the shot cannot leave: blocked", true, 700, MELEE, true, true, false},
      {"no sequence for it: blocked", true, 700, int16(NONE), false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    definition().melee_attack.attack_shape = c.melee_shape;
    media_data water = media_data();
    water.height = 600;
    water.flags = SLOT_IS_USED_BIT;
    medias[0] = water;
    polygon_data_at(0)->media_index = c.under_water ? 0 : int16(NONE);
    const int16 attacker = make_active(500, 500);
    const int16 target = make_active(c.target_x, 500, TYPE + 1);
    if (c.locked)
      lock(attacker, target);
    monster(attacker).ticks_since_attack = 9;
    EXPECT_EQ(c.result, try_monster_attack(attacker));
    EXPECT_EQ(c.started ? _monster_is_attacking_close : _monster_is_stationary, monster(attacker).action);
    if (!c.started) {
      EXPECT_EQ(0, monster(attacker).ticks_since_attack);
    }
  }
}

TEST_F(MonsterAttack, APairIsFiredFromBothSides)
{
  definition().flags = _monster_fires_in_pairs;
  definition().melee_attack.dx = 10;
  definition().melee_attack.dy = 50;
  definition().melee_attack.dz = 100;
  const int16 attacker = make_active(500, 500);
  const int16 target = make_active(700, 500, TYPE + 1);
  lock(attacker, target);
  monster_change_action(attacker, _monster_is_attacking_close);
  clear_recorders();
  fire_monster_attack(attacker);
  // The shots in slot order, where they left from.
  std::vector<std::vector<int32>> shots;
  for (const projectile_data& shot : projectiles)
    if (SLOT_IS_USED(&shot)) {
      EXPECT_EQ(definition().melee_attack.type, shot.type);
      EXPECT_EQ(attacker, shot.owner_index);
      EXPECT_EQ(target, shot.target_index);
      const world_coord3d at = get_object_data(shot.object_index)->location;
      shots.push_back({at.x, at.y, at.z});
    }
  const std::vector<std::vector<int32>> expected = {{510, 550, 100}, {510, 450, 100}};
  EXPECT_EQ(expected, shots);
  EXPECT_EQ(50, definition().melee_attack.dy) << "the definition is left as it was";
}

} // namespace
