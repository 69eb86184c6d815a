// Effect records: short-lived objects that only show and sound.
#ifndef CORVANE_EFFECTS_H
#define CORVANE_EFFECTS_H

#include "map.h"

const int NUMBER_OF_EFFECT_TYPES = 73;
const size_t SIZEOF_effect_data = 32;

// Effect types that the built-in monster definitions name: what shows where
// a projectile hits a monster of a family, and the smoke a machine leaves
// while it falls to its death.
enum {
  _effect_marine_blood_splash = 8,
  _effect_fighter_blood_splash,
  _effect_vesk_blood_splash,
  _effect_compiler_sparks,
  _effect_cyborg_sparks,
  _effect_drone_sparks,
  _effect_hunter_sparks,
  _effect_trooper_blood_splash,
  _effect_enforcer_blood_splash,
  _effect_yeti_blood_splash,
  _effect_sewage_yeti_blood_splash,
  _effect_lava_yeti_embers,
  _effect_defender_sparks,
  _effect_juggernaut_sparks,
  _effect_tick_blood_splash,
  _effect_vacvesk_blood_splash,
  _effect_falling_machine_smoke // 24
};

struct effect_data {
  int16 type;
  int16 object_index;
  uint16 flags;
  int16 data;
  int16 delay;
};

// Sized by the dynamic limits.
extern world_array<effect_data> effects;

const size_t SIZEOF_effect_definition = 14;

// One world tick of every effect.
void update_effects();
// At level exit: every effect that ends by itself goes.
void remove_ending_effects();

// Makes an effect of the type at the place; its index, or NONE.
int16 new_effect(const world_coord3d* origin, int16 polygon_index, int16 type, angle facing);
// The arrival shimmer of a hidden object, which shows it when it ends.
void teleport_object_in(int16 object_index);

// The departure shimmer: the object is hidden and an effect shows it going.
void teleport_object_out(int16 object_index);
// Count stored definitions into the first entries of the table, or the
// first Count entries packed.
const uint8* unpack_effect_definitions(const uint8* Stream, size_t Count);
uint8* pack_effect_definitions(uint8* Stream, size_t Count);
// Whether Count stored definitions may replace the first entries of the
// table (no more than it holds, every one sound); nothing is copied.  On a
// refusal *bad_type (when given) is the first bad entry, or -1 for a bad
// count, and *reason (when given) says what is wrong with it.
bool effect_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type = nullptr,
                                  const char** reason = nullptr);
// Stored effect records (a saved game's).
const uint8* unpack_effect_data(const uint8* Stream, effect_data* Objects, size_t Count);
uint8* pack_effect_data(uint8* Stream, const effect_data* Objects, size_t Count);

#endif
