// Monster tables kept aside, and stored definitions.
#include "monster_fixtures.h"

#include "monster_definitions.h"

// Copies the global monster table into a vector on construction and writes it back entry by entry
// on destruction, so a test may edit definitions freely while the object lives. The other
// functions fill in a neutral definition for such a test to alter, and pack definitions into their
// stored bytes, from the table or from a single record. Packing the table reads its present
// contents, so edits made beforehand show up in the bytes.
MonsterDefinitionsKept::MonsterDefinitionsKept()
    : kept(monster_definitions, monster_definitions + NUMBER_OF_MONSTER_TYPES)
{
}

MonsterDefinitionsKept::~MonsterDefinitionsKept()
{
  for (size_t i = 0; i < kept.size(); ++i)
    monster_definitions[i] = kept[i];
}

void plain_monster_definition(monster_definition& d, int16 collection)
{
  // Resetting the whole record first means nothing from its earlier use survives in fields not set
  // below.
  d = monster_definition();
  d.collection = collection;
  d.vitality = 100;
  d.monster_class = monster_class_bit(_class_fighter);
  d.enemies = monster_class_bit(_class_player);
  d.sound_pitch = FIXED_ONE;
  // These are set to NONE explicitly because the reset leaves zero in them.
  for (int16* sound : {&d.activation_sound, &d.friendly_activation_sound, &d.blocked_shot_sound, &d.kill_sound,
                       &d.apology_sound, &d.friendly_fire_sound, &d.flaming_sound, &d.random_sound})
    *sound = NONE;
  d.carried_item_type = NONE;
  d.radius = 100;
  d.height = 400;
  d.external_velocity_scale = FIXED_ONE;
  d.impact_effect = d.melee_impact_effect = d.contrail_effect = NONE;
  d.half_visual_arc = 128;
  d.visual_range = 8000;
  d.intelligence = 2;
  d.speed = 20;
  d.gravity = 4;
  d.terminal_velocity = 40;
  d.shrapnel_radius = NONE;
  d.hit_shape = _plain_hit;
  d.hard_dying_shape = _plain_hard_dying;
  d.soft_dying_shape = _plain_soft_dying;
  d.hard_dead_shape = _plain_hard_dead;
  d.soft_dead_shape = _plain_soft_dead;
  d.stationary_shape = _plain_stationary;
  d.moving_shape = _plain_moving;
  d.teleport_in_shape = _plain_teleport_in;
  d.teleport_out_shape = _plain_teleport_out;
  d.attack_frequency = 60;
  d.melee_attack = {NONE, 0, 0, 0, NONE, 0, 0, 0};
  d.ranged_attack = {NONE, 0, 0, 0, NONE, 0, 0, 0};
}

std::vector<uint8> stored_monster_definitions(size_t count)
{
  std::vector<uint8> bytes(count * SIZEOF_monster_definition);
  pack_monster_definitions(bytes.data(), count);
  return bytes;
}

std::vector<uint8> stored_monster_definition(const monster_definition& definition)
{
  // Packs straight from the caller's record, so the global table need not hold it.
  std::vector<uint8> bytes(SIZEOF_monster_definition);
  pack_records(monster_definition_layout, bytes.data(), &definition, 1);
  return bytes;
}
