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

// ---- Operations ----

// Level load: a new light in the first free slot, started in its primary
// state advanced by the description's phase; NONE when every slot is used.
// The description must have passed static_light_data_is_valid.
int16 new_light(const static_light_data& data);

// One tick of every used light, in index order.
void update_lights();

// 0 for an unused or out-of-range index.
_fixed current_light_intensity(size_t light_index);
// False for an unused or out-of-range index.
bool light_is_on(size_t light_index);

// Starts the light's transition on or off; false when it is unused, already
// as asked, or stateless.
bool switch_light(size_t light_index, bool active);
// The same for every light with the tag; tag 0 changes nothing.
bool switch_tagged_lights(int16 tag, bool active);

// The record, or null when the index is out of range or its slot unused.
light_data* get_light_data(size_t light_index);

// A description from the oldest light form, starting from the built-in
// template of its type (any other type keeps what data held).
void convert_old_light_data(const old_light_data& old, static_light_data& data);

// Checks on data read from a level or a saved game, made before any of it
// reaches the lights: every lighting function known, every period at least
// one tick even with its random part, no random range of -1 (a division by
// zero), a phase that is not negative; a running light's state, phase and
// period in range as well. False for a record that must be refused.
bool static_light_data_is_valid(const static_light_data& data);
bool light_data_is_valid(const light_data& light);

// Stored forms; the buffer holds exactly Count records.
struct stored_layout;
extern const stored_layout lighting_function_specification_layout;
extern const stored_layout static_light_data_layout;
extern const stored_layout light_data_layout;
extern const stored_layout old_light_data_layout;

const uint8* unpack_static_light_data(const uint8* Stream, static_light_data* Objects, size_t Count);
uint8* pack_static_light_data(uint8* Stream, const static_light_data* Objects, size_t Count);
const uint8* unpack_light_data(const uint8* Stream, light_data* Objects, size_t Count);
uint8* pack_light_data(uint8* Stream, const light_data* Objects, size_t Count);
const uint8* unpack_old_light_data(const uint8* Stream, old_light_data* Objects, size_t Count);
uint8* pack_old_light_data(uint8* Stream, const old_light_data* Objects, size_t Count);

#endif
