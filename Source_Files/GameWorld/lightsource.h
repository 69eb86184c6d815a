// Light records: the state machines that give every surface its brightness.
#ifndef CORVANE_LIGHTSOURCE_H
#define CORVANE_LIGHTSOURCE_H

#include "map.h"

const size_t SIZEOF_lighting_function_specification = 14;
const size_t SIZEOF_static_light_data = 100;
const size_t SIZEOF_light_data = 128;
const size_t SIZEOF_old_light_data = 32;

enum {
  _constant_lighting_function,
  _linear_lighting_function,
  _smooth_lighting_function,
  _flicker_lighting_function,
  NUMBER_OF_LIGHTING_FUNCTIONS
};

enum {
  _light_becoming_active,
  _light_primary_active,
  _light_secondary_active,
  _light_becoming_inactive,
  _light_primary_inactive,
  _light_secondary_inactive,
  NUMBER_OF_LIGHT_STATES
};

// Light description flags.
const uint16 _light_is_initially_active = 0x0001;
// Light record flags.
const uint16 _light_is_stateless = 0x0004;

struct lighting_function_specification {
  int16 function;
  int16 period;
  int16 delta_period;
  _fixed intensity;
  _fixed delta_intensity;
};

struct static_light_data {
  int16 type;
  uint16 flags;
  int16 phase;
  lighting_function_specification primary_active;
  lighting_function_specification secondary_active;
  lighting_function_specification becoming_active;
  lighting_function_specification primary_inactive;
  lighting_function_specification secondary_inactive;
  lighting_function_specification becoming_inactive;
  int16 tag;
};

struct light_data {
  uint16 flags;
  int16 state;
  _fixed intensity;
  int16 phase;
  int16 period;
  _fixed initial_intensity;
  _fixed final_intensity;
  static_light_data static_data;
};

// The oldest description form.
struct old_light_data {
  uint16 flags;
  int16 type;
  int16 mode;
  int16 phase;
  _fixed minimum_intensity;
  _fixed maximum_intensity;
  int16 period;
  _fixed intensity;
};

// Sized per level.
extern world_array<light_data> lights;

#endif
