// Effect records: short-lived objects that only show and sound.
#ifndef CORVANE_EFFECTS_H
#define CORVANE_EFFECTS_H

#include "map.h"

const int NUMBER_OF_EFFECT_TYPES = 73;
const size_t SIZEOF_effect_data = 32;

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

// Makes an effect of the type at the place; its index, or NONE.
int16 new_effect(const world_coord3d* origin, int16 polygon_index, int16 type, angle facing);
// The arrival shimmer of a hidden object, which shows it when it ends.
void teleport_object_in(int16 object_index);

// Count stored definitions into the first entries of the table.
const uint8* unpack_effect_definitions(const uint8* Stream, size_t Count);
// Stored effect records (a saved game's).
const uint8* unpack_effect_data(const uint8* Stream, effect_data* Objects, size_t Count);

#endif
