// A damage description: its type, flags, base amount, random addition and
// scale; kept in world records and definitions and changed by the shared
// "damage" element.
#ifndef CORVANE_DAMAGE_DEFINITION_H
#define CORVANE_DAMAGE_DEFINITION_H

#include <cstddef>

#include "cstypes.h"

const size_t SIZEOF_damage_definition = 12;

// Damage types, the names the level scripts give them.
enum {
  _damage_explosion,
  _damage_staff,
  _damage_projectile,
  _damage_absorbed,
  _damage_flame,
  _damage_claws,
  _damage_alien_weapon,
  _damage_hulk_slap,
  _damage_compiler,
  _damage_fusion,
  _damage_hunter,
  _damage_fists,
  _damage_teleporter,
  _damage_defender,
  _damage_yeti_claws,
  _damage_yeti_projectile,
  _damage_crushing,
  _damage_lava,
  _damage_suffocation,
  _damage_goo,
  _damage_energy_drain,
  _damage_oxygen_drain,
  _damage_drone,
  _damage_shotgun,
  NUMBER_OF_DAMAGE_TYPES
};

struct damage_definition {
  int16 type;
  int16 flags;
  int16 base;
  int16 random;
  _fixed scale;
};

#endif
