// Stand-ins for the physics definition tables and the physics-model file
// that level loading imports into and reads again; they go when the physics
// definitions arrive.  The stand-in keeps a record of what was asked so that
// tests can see it.
#ifndef CORVANE_PENDING_PHYSICS_SERVICES_H
#define CORVANE_PENDING_PHYSICS_SERVICES_H

#include <cstddef>
#include <vector>

#include "cstypes.h"

const size_t SIZEOF_monster_definition = 156;
const size_t SIZEOF_effect_definition = 14;
const size_t SIZEOF_projectile_definition = 48;
const size_t SIZEOF_physics_constants = 104;
const size_t SIZEOF_weapon_definition = 134;

// Stands in for the sizes of the physics-model and weapon tables.
int16 get_number_of_physics_models();
int16 get_number_of_weapon_types();

// Stand in for the owners' definition unpackers: Count records into the
// first entries of the table.
const uint8* unpack_monster_definitions(const uint8* Stream, size_t Count);
const uint8* unpack_effect_definitions(const uint8* Stream, size_t Count);
const uint8* unpack_projectile_definitions(const uint8* Stream, size_t Count);
const uint8* unpack_physics_constants(const uint8* Stream, size_t Count);
const uint8* unpack_weapon_definition(const uint8* Stream, size_t Count);

// Stands in for reading the physics file again.
void load_physics_file();

// What the stand-in was asked, in order.
struct pending_physics_call {
  enum kind_type { monsters, effects, projectiles, physics_models, weapons, physics_file } kind;
  size_t count; // records unpacked; 0 for a physics file load
  std::vector<uint8> first_record; // the first record's bytes
};
const std::vector<pending_physics_call>& pending_physics_calls();
void clear_pending_physics_calls();

#endif
