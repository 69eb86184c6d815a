// The built-in monster definitions: the values other modules rely on, and
// every type complete and consistent with the shapes, sounds, items,
// effects and projectiles it names.
#include <gtest/gtest.h>

#include <bitset>
#include <set>
#include <utility>

#include "effects.h"
#include "items.h"
#include "monster_definitions.h"
#include "monsters.h"
#include "projectiles.h"

namespace {

// The sound definitions the sounds file is built with.
const int NAMED_SOUNDS = 215;

// The looked-up pointer is dereferenced unchecked, so a caller must pass a named type or an index
// below NUMBER_OF_MONSTER_TYPES.
const monster_definition& definition(int type) { return *monster_definition_at(int16(type)); }
// The collection field packs two values: the low five bits are the collection, the next three its
// colour table. 0x26, for example, splits into collection 6 and colour table 1.
int collection_of(const monster_definition& d) { return d.collection & 0x1F; }
int colour_table_of(const monster_definition& d) { return (d.collection >> 5) & 7; }

// Minor types directly followed by their major twins.
const int TWINS[] = {_monster_minor_tick,
                     _monster_minor_compiler,
                     _monster_minor_invisible_compiler,
                     _monster_minor_fighter,
                     _monster_minor_projectile_fighter,
                     _monster_minor_drone,
                     _monster_big_minor_drone,
                     _monster_minor_cyborg,
                     _monster_minor_flame_cyborg,
                     _monster_minor_enforcer,
                     _monster_minor_hunter,
                     _monster_minor_trooper,
                     _monster_minor_defender,
                     _monster_minor_juggernaut};

// CrewAndTwinsCarryTheirFlags compares this list with the table in both directions, so a type
// added to the vesk class must be added here too.
const int CREW[] = {_monster_green_vesk,    _monster_blue_vesk,      _monster_security_vesk,   _monster_tiny_vesk,
                    _monster_green_vacvesk, _monster_blue_vacvesk,   _monster_security_vacvesk};

TEST(MonsterDefinitions, TheMarineIsWhatThePlayersRelyOn)
{
  const monster_definition& m = definition(_monster_marine);
  // This compares the whole packed field, so it also pins colour table 0.
  EXPECT_EQ(6, m.collection);
  EXPECT_EQ(20, m.vitality);
  // Equality rather than a mask test: exactly these two bits are set, and gaining any other flag
  // fails as much as losing one of them.
  EXPECT_EQ(0x00040020u, m.flags);
  EXPECT_EQ(1u, m.monster_class);
  EXPECT_EQ(0x0000000Fu, m.friends);
  // Every bit is set, so the enemies overlap the four friend bits above. EveryTypeNamesWhatExists
  // exempts the marine from its friends-and-enemies check for this reason.
  EXPECT_EQ(0xFFFFFFFFu, m.enemies);
  EXPECT_EQ(FIXED_ONE, m.sound_pitch);
  const int16 sounds[] = {m.activation_sound, m.friendly_activation_sound, m.blocked_shot_sound, m.kill_sound,
                          m.apology_sound,    m.friendly_fire_sound,       m.flaming_sound,      m.random_sound};
  for (int16 s : sounds)
    EXPECT_EQ(NONE, s);
  EXPECT_EQ(0, m.random_sound_mask);
  EXPECT_EQ(204, m.radius);
  EXPECT_EQ(819, m.height);
  EXPECT_EQ(0xC000, m.external_velocity_scale);
  EXPECT_EQ(8, m.impact_effect);
  EXPECT_EQ(2, m.intelligence);
  EXPECT_EQ(14, m.speed);
  EXPECT_EQ(8, m.gravity);
  EXPECT_EQ(73, m.terminal_velocity);
  EXPECT_EQ(31, m.door_retry_mask);
  EXPECT_EQ(NONE, m.shrapnel_radius);
  EXPECT_EQ(NONE, m.melee_attack.type);
  EXPECT_EQ(NONE, m.ranged_attack.type);
}

// Each flag check compares set membership with the flag as two booleans, so it fails both when a
// listed type lacks the flag and when an unlisted type has it.
TEST(MonsterDefinitions, CrewAndTwinsCarryTheirFlags)
{
  std::set<int> crew(std::begin(CREW), std::end(CREW));
  std::set<int> minors(std::begin(TWINS), std::end(TWINS)), majors;
  // A major has no list of its own; it is the type numbered one above its minor, so renumbering
  // the types can break the pairs.
  for (int minor : TWINS)
    majors.insert(minor + 1);
  for (int t = 0; t < NUMBER_OF_MONSTER_TYPES; ++t) {
    SCOPED_TRACE(t);
    const monster_definition& d = definition(t);
    // All six bits of the mask must be present together. The marine's 0x00040020 holds two of them
    // and so still counts as not crew.
    EXPECT_EQ(crew.count(t) == 1, (d.flags & 0x002C0121u) == 0x002C0121u);
    EXPECT_EQ(crew.count(t) == 1, d.monster_class == monster_class_bit(_class_vesk));
    EXPECT_EQ(minors.count(t) == 1, (d.flags & _monster_may_be_promoted) != 0);
    EXPECT_EQ(majors.count(t) == 1, (d.flags & _monster_may_be_demoted) != 0);
  }
  // Twins are one body in two colours, of one class.
  for (int minor : TWINS) {
    SCOPED_TRACE(minor);
    const monster_definition &a = definition(minor), &b = definition(minor + 1);
    EXPECT_EQ(collection_of(a), collection_of(b));
    EXPECT_NE(colour_table_of(a), colour_table_of(b));
    EXPECT_EQ(a.monster_class, b.monster_class);
    EXPECT_EQ(a.stationary_shape, b.stationary_shape);
    // Equal vitality is accepted; the major may just not be the weaker twin.
    EXPECT_LE(a.vitality, b.vitality);
  }
}

TEST(MonsterDefinitions, EveryTypeNamesWhatExists)
{
  const std::set<int> body_collections = {_collection_fighter, _collection_compiler, _collection_cyborg,
                                          _collection_hunter,  _collection_trooper,  _collection_enforcer,
                                          _collection_drone,   _collection_vesk,     _collection_vacvesk,
                                          _collection_yeti,    _collection_tick,     _collection_defender};
  std::set<std::pair<int, int>> colours;
  for (int t = 0; t < NUMBER_OF_MONSTER_TYPES; ++t) {
    SCOPED_TRACE(t);
    const monster_definition& d = definition(t);
    EXPECT_EQ(nullptr, monster_definition_fault(d));
    // The marine is outside the list of body collections and takes no part in the colour table
    // check.
    if (t != _monster_marine) {
      EXPECT_EQ(1u, body_collections.count(collection_of(d)));
      // The insertion reports false when the pair is already in the set. Types may therefore share
      // a collection, as twins do, but never both collection and colour table.
      EXPECT_TRUE(colours.insert({collection_of(d), colour_table_of(d)}).second) << "shares a colour table";
    }
    const int16 sounds[] = {d.activation_sound, d.friendly_activation_sound, d.blocked_shot_sound, d.kill_sound,
                            d.apology_sound,    d.friendly_fire_sound,       d.flaming_sound,      d.random_sound};
    // NONE is the lowest value let through and 214 the highest, since sound indices count from
    // zero.
    for (int16 s : sounds)
      EXPECT_TRUE(s >= NONE && s < NAMED_SOUNDS) << s;
    // The two go together: a random sound needs a nonzero mask, and a type without one must leave
    // the mask at zero.
    EXPECT_EQ(d.random_sound == NONE, d.random_sound_mask == 0);
    EXPECT_TRUE(d.carried_item_type >= NONE && d.carried_item_type < NUMBER_OF_DEFINED_ITEMS);
    for (int16 e : {d.impact_effect, d.melee_impact_effect, d.contrail_effect})
      EXPECT_TRUE(e >= NONE && e < NUMBER_OF_EFFECT_TYPES) << e;
    EXPECT_NE(NONE, d.impact_effect);
    EXPECT_EQ(1u, std::bitset<32>(d.monster_class).count());
    // With exactly one bit set, being below the bit for the class count means that the bit belongs
    // to a defined class.
    EXPECT_LT(d.monster_class, monster_class_bit(NUMBER_OF_MONSTER_CLASSES));
    EXPECT_NE(0u, d.friends & d.monster_class) << "its own class is friendly";
    if (t != _monster_marine) {
      EXPECT_EQ(0u, d.friends & d.enemies);
    }
  }
}

TEST(MonsterDefinitions, EveryCreatureCanStandMoveBeHitDieAndTeleport)
{
  // Type 0 is left out here and in the flags test, while the immunities test starts at 0 and
  // covers it.
  for (int t = 1; t < NUMBER_OF_MONSTER_TYPES; ++t) {
    SCOPED_TRACE(t);
    const monster_definition& d = definition(t);
    EXPECT_GT(d.vitality, 0);
    EXPECT_GT(d.radius, 0);
    EXPECT_GT(d.height, 0);
    EXPECT_GT(d.speed, 0);
    EXPECT_GT(d.gravity, 0);
    EXPECT_GT(d.terminal_velocity, 0);
    EXPECT_GT(d.visual_range, 0);
    // Equal ranges pass: such a type sees as far in the dark as otherwise.
    EXPECT_GE(d.visual_range, d.dark_visual_range);
    EXPECT_GT(d.half_visual_arc, 0);
    EXPECT_GT(d.intelligence, 0);
    EXPECT_GE(d.attack_frequency, 1);
    EXPECT_LT(d.minimum_ledge_delta, 0);
    EXPECT_GT(d.maximum_ledge_delta, 0);

    // Every shape is one of the body's block.
    const int body = t == _monster_minor_juggernaut || t == _monster_major_juggernaut ? JUGGERNAUT_BODY : 0;
    const uint16 shapes[] = {d.hit_shape,       d.hard_dying_shape, d.soft_dying_shape,
                             d.hard_dead_shape, d.soft_dead_shape,  d.stationary_shape,
                             d.moving_shape,    d.teleport_in_shape, d.teleport_out_shape};
    // The range is half open and starts at the body's offset, so a juggernaut naming a sequence
    // from the first block fails. The exact checks below then rule out NONE_SHAPE for six of these
    // nine, leaving it possible only for the soft dying shape and the two dead shapes.
    for (uint16 s : shapes)
      EXPECT_TRUE(s == NONE_SHAPE || (s >= body && s < body + SEQUENCES_PER_BODY)) << s;
    EXPECT_EQ(body + _body_stationary, d.stationary_shape);
    EXPECT_EQ(body + _body_moving, d.moving_shape);
    EXPECT_EQ(body + _body_being_hit, d.hit_shape);
    EXPECT_EQ(body + _body_teleporting_in, d.teleport_in_shape);
    EXPECT_EQ(body + _body_teleporting_out, d.teleport_out_shape);
    // A hard death always shows; a death that starts as a fall is a soft one.
    EXPECT_EQ(body + _body_dying_hard, d.hard_dying_shape);
    if (d.flags & _monster_falls_when_dying) {
      EXPECT_EQ(body + _body_dying_soft, d.soft_dying_shape);
    }
    // The soft dead shape follows the soft dying one, so it may not be set alone.
    if (d.soft_dying_shape == NONE_SHAPE) {
      EXPECT_EQ(NONE_SHAPE, d.soft_dead_shape);
    }

    // An attack has a projectile, a range and its sequence, or is none.
    for (const attack_definition* a : {&d.melee_attack, &d.ranged_attack}) {
      // Both attacks share one loop, and comparing addresses tells which one is at hand and so
      // which body sequence it must use.
      const bool ranged = a == &d.ranged_attack;
      if (a->type == NONE) {
        EXPECT_EQ(NONE, a->attack_shape);
        continue;
      }
      EXPECT_TRUE(a->type >= 0 && a->type < NUMBER_OF_PROJECTILE_TYPES);
      EXPECT_NE(_projectile_ball, a->type);
      EXPECT_GT(a->range, 0);
      // Zero is valid for repetitions and for error, unlike range, which must be positive.
      EXPECT_GE(a->repetitions, 0);
      EXPECT_GE(a->error, 0);
      EXPECT_EQ(body + (ranged ? _body_ranged_attack : _body_melee_attack), a->attack_shape);
      // Both bounds are strict: a body 400 high allows a dz from 1 to 399.
      EXPECT_TRUE(a->dz > 0 && a->dz < d.height) << "the muzzle lies inside the body";
    }
    if (d.melee_attack.type != NONE && d.ranged_attack.type != NONE) {
      // The strict order leaves a band of distances that only the ranged attack covers.
      EXPECT_LT(d.melee_attack.range, d.ranged_attack.range);
    }
    // Trying the ranged attack first is a choice between two, so the flag requires both.
    if (d.flags & _monster_tries_ranged_first) {
      EXPECT_TRUE(d.melee_attack.type != NONE && d.ranged_attack.type != NONE);
    }
  }
}

TEST(MonsterDefinitions, FlagsAgreeWithTheRestOfTheDefinition)
{
  for (int t = 1; t < NUMBER_OF_MONSTER_TYPES; ++t) {
    SCOPED_TRACE(t);
    const monster_definition& d = definition(t);
    const bool flies = (d.flags & _monster_flies) != 0;
    // Flyers cross any height; walkers step and drop within bounds.
    EXPECT_EQ(flies, d.minimum_ledge_delta == INT16_MIN && d.maximum_ledge_delta == INT16_MAX);
    // This holds one way only: a flyer may also have a preferred hover height of 0.
    if (!flies) {
      EXPECT_EQ(0, d.preferred_hover_height);
    }
    // Bursting on contact, or dying in a blast, needs shrapnel.
    if (d.flags & (_monster_explodes_on_contact | _monster_dies_in_a_blast)) {
      EXPECT_GT(d.shrapnel_radius, 0);
    }
    // A radius of 0 is refused, so NONE is the one way to say no shrapnel. The next check ties the
    // damage type to it, so a type that bursts must name its damage as well.
    EXPECT_TRUE(d.shrapnel_radius == NONE || d.shrapnel_radius > 0);
    EXPECT_EQ(d.shrapnel_radius == NONE, d.shrapnel_damage.type == NONE);
    // A flyer that falls when it dies may trail smoke, nobody else does.
    if (d.contrail_effect != NONE) {
      EXPECT_TRUE(d.flags & _monster_falls_when_dying);
    }
    EXPECT_FALSE((d.flags & _monster_is_invisible) && (d.flags & _monster_is_subtly_invisible));
    // The tiny types are drawn half size and are small.
    if (d.flags & _monster_is_half_size) {
      // Small types need not carry the flag; only a flagged type taller than 512 fails.
      EXPECT_LE(d.height, 512);
    }
    // Aliens and only they are hostile to players (the crew turn only by the
    // rule of their class).
    EXPECT_EQ((d.enemies & monster_class_bit(_class_player)) != 0, (d.flags & _monster_is_alien) != 0);
    // A monster that wakes under a liquid may enter one.
    if (d.flags & _monster_wakes_under_liquids) {
      // Any one of the three liquids is enough.
      EXPECT_NE(0u, d.flags & (_monster_enters_water | _monster_enters_sewage | _monster_enters_lava));
    }
  }
}

TEST(MonsterDefinitions, ImmunitiesAndWeaknessesAreDamageTypesAndNeverBoth)
{
  for (int t = 0; t < NUMBER_OF_MONSTER_TYPES; ++t) {
    SCOPED_TRACE(t);
    const monster_definition& d = definition(t);
    // The shift drops the bits of the defined damage types, so whatever remains is a bit that
    // names none.
    EXPECT_EQ(0u, d.immunities >> NUMBER_OF_DAMAGE_TYPES);
    EXPECT_EQ(0u, d.weaknesses >> NUMBER_OF_DAMAGE_TYPES);
    EXPECT_EQ(0u, d.immunities & d.weaknesses);
  }
  EXPECT_TRUE(definition(_monster_lava_yeti).immunities & (uint32(1) << _damage_lava));
}

} // namespace
