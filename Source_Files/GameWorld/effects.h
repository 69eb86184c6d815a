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

#endif
