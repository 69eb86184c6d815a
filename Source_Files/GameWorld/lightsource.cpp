// Lights: six-state machines with their lighting functions, switching, the
// conversion of the oldest light form, checks on loaded data and the stored
// forms.
#include "lightsource.h"

#include <climits>

#include "csalerts.h"
#include "csstrings.h"
#include "devices.h"
#include "script_interpreter.h"
#include "stored_record.h"
#include "world_services.h"

namespace {

// What each state is called in the description, and where it goes next.
const lighting_function_specification& state_function(const light_data& light, int16 state)
{
  // The result refers into the light's own description, so it is valid only while the light stays
  // in place.
  const static_light_data& d = light.static_data;
  switch (state) {
  case _light_becoming_active: return d.becoming_active;
  case _light_primary_active: return d.primary_active;
  case _light_secondary_active: return d.secondary_active;
  case _light_becoming_inactive: return d.becoming_inactive;
  case _light_primary_inactive: return d.primary_inactive;
  case _light_secondary_inactive: return d.secondary_inactive;
  }
  vassert_msg(false, format_into_buffer(shared_text_buffer, "what is light state #%d?", int(state)));
  return d.primary_active;
}

// Without the stateless flag a light swings between the primary and secondary state of its side
// and leaves it only through switch_light. With the flag each secondary state leads on to the
// opposite side, so the light runs through all six states for ever.
int16 next_light_state(const light_data& light)
{
  const bool stateless = (light.flags & _light_is_stateless) != 0;
  switch (light.state) {
  case _light_becoming_active: return _light_primary_active;
  case _light_primary_active: return _light_secondary_active;
  case _light_secondary_active: return stateless ? _light_becoming_inactive : _light_primary_active;
  case _light_becoming_inactive: return _light_primary_inactive;
  case _light_primary_inactive: return _light_secondary_inactive;
  case _light_secondary_inactive: return stateless ? _light_becoming_active : _light_primary_inactive;
  }
  vassert_msg(false, format_into_buffer(shared_text_buffer, "what is light state #%d?", int(light.state)));
  return light.state;
}

// r mod (delta + 1), the random part of a period or intensity; the range
// was checked at load never to be 0. Wide, so that delta + 1 cannot wrap.
inline int64 random_part(int64 delta)
{
  // A delta of 0 adds nothing but still draws a number, so the global random sequence moves on by
  // one at each call. Skipping the draw would put this machine out of step with the others.
  return int64(next_global_random()) % (delta + 1);
}

// The arithmetic below is 32-bit and wraps (the build uses -fwrapv), which is
// what every machine must compute alike.
_fixed smooth_intensity(_fixed initial, _fixed final, int16 phase, int16 period)
{
  // The index goes from 256 at phase 0 towards 512 at the full period, the half circle on which
  // the cosine climbs from lowest to highest. At phase 15 of 30 it is 15 * 256 / 30 + 256 = 384,
  // the middle.
  const int32 index = int32(phase) * 256 / period + 256;
  const int32 weight = int32(cosine_table[NORMALIZE_ANGLE(index)]) + TRIG_MAGNITUDE;
  // The shift divides by 2048. That has to equal twice TRIG_MAGNITUDE, the largest weight, for the
  // fade to end exactly on the final intensity.
  return initial + ((weight * (final - initial)) >> 11);
}

// The period must be at least 1, as it is a divisor; the validity checks see to that. Linear from
// 0 to 65536 at phase 15 of 30 gives 15 * 65536 / 30 = 32768.
_fixed lighting_function(int16 function_index, _fixed initial, _fixed final, int16 phase, int16 period)
{
  switch (function_index) {
  case _constant_lighting_function:
    return final;
  case _linear_lighting_function:
    return initial + int32(phase) * (final - initial) / period;
  case _smooth_lighting_function:
    return smooth_intensity(initial, final, phase, period);
  case _flicker_lighting_function: {
    const _fixed v = smooth_intensity(initial, final, phase, period);
    // Must come before the remainder below, which would otherwise divide by zero.
    if (v == final)
      return final;
    return v + _fixed(int64(next_global_random()) % int64(int32(final - v)));
  }
  }
  vassert(function_index>=0 && function_index<NUMBER_OF_LIGHTING_FUNCTIONS);
  return final;
}

// Starts a state from phase 0 without touching the light's present intensity;
// compute_light_intensity has to follow before the light shows the new state. The caller may
// overwrite the phase afterwards.
void change_light_state(light_data& light, int16 new_state)
{
  const lighting_function_specification& s = state_function(light, new_state);
  light.phase = 0;
  // The period draws its random number before the intensity does. Swapping the two would give
  // different lights from the same random sequence.
  light.period = int16(s.period + random_part(s.delta_period));
  // The new state fades from whatever the light shows now, so a switch in the middle of a fade
  // does not make it jump.
  light.initial_intensity = light.intensity;
  light.final_intensity = _fixed(s.intensity + random_part(s.delta_intensity));
  light.state = new_state;
}

// Every state lasts at least one tick, so this ends; the leftover phase
// carries into the state reached.
void rephase_light(light_data& light)
{
  while (light.phase >= light.period) {
    // With three states of 30 ticks, a phase of 70 leaves 40 in the second and 10 in the third.
    // The intensity is not recomputed in between, so the state reached fades from the last
    // intensity computed.
    const int16 leftover = int16(light.phase - light.period);
    change_light_state(light, next_light_state(light));
    light.phase = leftover;
  }
}

// Expects a phase below the period, so rephase_light comes first wherever the phase has changed.
void compute_light_intensity(light_data& light)
{
  const lighting_function_specification& s = state_function(light, light.state);
  light.intensity =
      lighting_function(s.function, light.initial_intensity, light.final_intensity, light.phase, light.period);
}

bool lighting_is_valid(const lighting_function_specification& s)
{
  if (s.function < 0 || s.function >= NUMBER_OF_LIGHTING_FUNCTIONS)
    return false;
  // The random part is r mod (delta + 1): a range of 0 divides by zero, and
  // the largest part it adds must leave the period within 16 bits.
  const int32 period_range = int32(s.delta_period) + 1;
  if (period_range == 0 || int64(s.delta_intensity) + 1 == 0)
    return false;
  // The remainder is always smaller in size than its divisor, whatever the sign: a delta of -5
  // gives a range of -4 and adds at most 3. A period of 32760 passes with a delta of 7, which
  // reaches 32767, and fails with 8.
  const int32 largest_addition = (period_range > 0 ? period_range : -period_range) - 1;
  return s.period >= 1 && int32(s.period) + largest_addition <= INT16_MAX;
}

// The six lighting functions of a description in their stored order.
template <typename Description>
auto functions_of(Description& d, int which) -> decltype(&d.primary_active)
{
  // This order is shared with old_light_templates, which is indexed by the same number, so the two
  // must change together. It differs from the order of the switch in state_function. Being a
  // template, it serves const and writable descriptions alike.
  switch (which) {
  case 0: return &d.primary_active;
  case 1: return &d.secondary_active;
  case 2: return &d.becoming_active;
  case 3: return &d.primary_inactive;
  case 4: return &d.secondary_inactive;
  default: return &d.becoming_inactive;
  }
}

// The two built-in templates of old lights: (function, period, intensity) for
// primary active, secondary active, becoming active, primary inactive,
// secondary inactive, becoming inactive.
struct template_entry {
  int16 function;
  int16 period;
  // A fraction of the old light's range and not a final value: 0 stands for its minimum and
  // FIXED_ONE for its maximum.
  _fixed intensity;
};
const template_entry old_light_templates[2][NUMBER_OF_LIGHT_STATES] = {
    {{_constant_lighting_function, 30, FIXED_ONE},
     {_constant_lighting_function, 30, FIXED_ONE},
     {_smooth_lighting_function, 30, FIXED_ONE},
     {_constant_lighting_function, 30, 0},
     {_constant_lighting_function, 30, 0},
     {_smooth_lighting_function, 30, 0}},
    {{_constant_lighting_function, 15, FIXED_ONE},
     {_constant_lighting_function, 15, FIXED_ONE / 2},
     {_smooth_lighting_function, 30, FIXED_ONE / 2},
     {_constant_lighting_function, 30, 0},
     {_constant_lighting_function, 30, 0},
     {_smooth_lighting_function, 30, 0}}};

void load_old_light_template(int which, static_light_data& data)
{
  // Starts from an empty description, so the random deltas and the tag, which the templates do not
  // give, are zero.
  data = static_light_data();
  data.flags = 3;
  data.phase = 0;
  for (int i = 0; i < NUMBER_OF_LIGHT_STATES; ++i) {
    lighting_function_specification* s = functions_of(data, i);
    s->function = old_light_templates[which][i].function;
    s->period = old_light_templates[which][i].period;
    s->intensity = old_light_templates[which][i].intensity;
  }
}

// The float result as the nearest 32-bit value toward zero, clamped.
int32 truncate_to_int32(float value)
{
  // Converting a float outside the 32-bit range is undefined, so both ends are caught first. The
  // limit is written as 2^31 because a float cannot hold 2^31 - 1 exactly.
  if (value >= 2147483648.0f)
    return INT32_MAX;
  if (value <= -2147483648.0f)
    return INT32_MIN;
  return int32(value);
}

} // namespace

int16 new_light(const static_light_data& data)
{
  // Takes the first free slot. The index is returned as int16, so slots beyond 32767 are not
  // considered, and NONE means there was no room.
  for (size_t index = 0; index < lights.size() && index <= size_t(INT16_MAX); ++index) {
    light_data& light = lights[index];
    if (SLOT_IS_USED(&light))
      continue;
    light = light_data();
    light.static_data = data;
    light.flags = 0;
    MARK_SLOT_AS_USED(&light);
    light.intensity = 0;
    const bool active = (data.flags & _light_is_initially_active) != 0;
    // Enters the secondary state only to obtain its final intensity. The primary state entered
    // next then fades from that value, as if the light had already been running.
    change_light_state(light, active ? _light_secondary_active : _light_secondary_inactive);
    light.intensity = light.final_intensity;
    change_light_state(light, active ? _light_primary_active : _light_primary_inactive);
    // The starting phase may exceed the first period; rephase_light then steps on through the
    // states. The description must have been checked before, since a period of 0 would keep that
    // loop from ending.
    light.phase = data.phase;
    rephase_light(light);
    compute_light_intensity(light);
    return int16(index);
  }
  return NONE;
}

void update_lights()
{
  for (light_data& light : lights) {
    if (SLOT_IS_FREE(&light))
      continue;
    // The phase was below a period of at most 32767, so adding one cannot overflow. The steps keep
    // this order: advance, move to the right state, then compute from its period.
    light.phase = int16(light.phase + 1);
    rephase_light(light);
    compute_light_intensity(light);
  }
}

// Returns nullptr both for an index out of range and for a free slot, so callers need a single
// test.
light_data* get_light_data(size_t light_index)
{
  light_data* light = lights.element_or_null(light_index, lights.size());
  return (light && SLOT_IS_USED(light)) ? light : nullptr;
}

_fixed current_light_intensity(size_t light_index)
{
  const light_data* light = get_light_data(light_index);
  return light ? light->intensity : 0;
}

bool light_is_on(size_t light_index)
{
  const light_data* light = get_light_data(light_index);
  if (!light)
    return false;
  // A light on its way up already counts as on and one on its way down as off, so switch_light
  // compares a request with where the light is heading and not with its brightness.
  switch (light->state) {
  case _light_becoming_active:
  case _light_primary_active:
  case _light_secondary_active:
    return true;
  case _light_becoming_inactive:
  case _light_primary_inactive:
  case _light_secondary_inactive:
    return false;
  }
  vassert_msg(false, format_into_buffer(shared_text_buffer, "what is light state #%d?", int(light->state)));
  return false;
}

bool switch_light(size_t light_index, bool active)
{
  light_data* light = get_light_data(light_index);
  if (!light || (light->flags & _light_is_stateless))
    return false;
  // A light already heading the requested way is left alone: its fade does not restart, and no
  // event, hook or panel update is sent twice.
  if (light_is_on(light_index) == active)
    return false;
  change_light_state(*light, active ? _light_becoming_active : _light_becoming_inactive);
  // The listeners below take a 16-bit index, so one that does not survive the conversion must stop
  // here.
  vassert(light_index == static_cast<size_t>(static_cast<short>(light_index)));
  raise_light_activated_event(int16(light_index));
  services().script_hook_light_activated(int16(light_index));
  // Comes after the state change, so the switches on the walls are updated to match the light as
  // it now is.
  update_panels_for_target(_panel_is_light_switch, int16(light_index), active);
  return true;
}

bool switch_tagged_lights(int16 tag, bool active)
{
  // Tag 0 means untagged; without this test it would switch every light that has no tag.
  if (tag == 0)
    return false;
  bool changed = false;
  for (size_t index = 0; index < lights.size(); ++index) {
    const light_data& light = lights[index];
    // switch_light stands last, so it runs for matching lights alone. The result is true when at
    // least one light really changed.
    if (SLOT_IS_USED(&light) && light.static_data.tag == tag && switch_light(index, active))
      changed = true;
  }
  return changed;
}

void convert_old_light_data(const old_light_data& old, static_light_data& data)
{
  switch (old.type) {
  case 0: case 1: case 2: case 6: case 7:
    load_old_light_template(0, data);
    break;
  case 3: case 4: case 5:
    load_old_light_template(1, data);
    break;
  default:
    break;
  }
  // The template's flags set a starting side; the old light's mode replaces it and leaves the
  // other flags as they are.
  if (old.mode != 0)
    data.flags = uint16(data.flags | _light_is_initially_active);
  else
    data.flags = uint16(data.flags & ~_light_is_initially_active);
  data.phase = old.phase;

  const int32 range = old.maximum_intensity - old.minimum_intensity;
  for (int i = 0; i < NUMBER_OF_LIGHT_STATES; ++i) {
    lighting_function_specification* s = functions_of(data, i);
    // Template periods are written for an old period of 30 and scale with it: 30 becomes 60 for an
    // old period of 60, and 15 becomes 22 for one of 45.
    int32 period = int32(s->period) * int32(old.period) / 30;
    // An old period of 1 turns 15 into 0, which is raised to 1, as every state must last at least
    // a tick.
    s->period = int16(period == 0 ? 1 : period);
    // Maps the template's fraction onto the old range. With a minimum of 16384 and a maximum of
    // 65536 the range is 49152, so a half gives 24576 and the result is 40960.
    s->intensity = old.minimum_intensity + truncate_to_int32(float(s->intensity) * float(range) / 65536.0f);
  }
}

bool static_light_data_is_valid(const static_light_data& data)
{
  // A negative phase would never be caught by rephase_light. A phase beyond the period is
  // accepted, since new_light carries it on into later states.
  if (data.phase < 0)
    return false;
  for (int i = 0; i < NUMBER_OF_LIGHT_STATES; ++i) {
    if (!lighting_is_valid(*functions_of(data, i)))
      return false;
  }
  return true;
}

bool light_data_is_valid(const light_data& light)
{
  // A free slot is never read.
  if (SLOT_IS_FREE(&light))
    return true;
  if (light.state < 0 || light.state >= NUMBER_OF_LIGHT_STATES)
    return false;
  // A running light has to be in the condition update_lights leaves it in, the phase within the
  // period, because the lighting functions divide by the period.
  if (light.period < 1 || light.phase < 0 || light.phase >= light.period)
    return false;
  return static_light_data_is_valid(light.static_data);
}

// ---- Stored forms ----

constexpr stored_field lighting_function_specification_fields[] = {
    STORED_INTEGER(lighting_function_specification, function),
    STORED_INTEGER(lighting_function_specification, period),
    STORED_INTEGER(lighting_function_specification, delta_period),
    STORED_INTEGER(lighting_function_specification, intensity),
    STORED_INTEGER(lighting_function_specification, delta_intensity),
};
STORED_LAYOUT(lighting_function_specification);

// The six functions follow in the order that functions_of numbers them.
constexpr stored_field static_light_data_fields[] = {
    STORED_INTEGER(static_light_data, type),
    STORED_INTEGER(static_light_data, flags),
    STORED_INTEGER(static_light_data, phase),
    STORED_RECORD(static_light_data, primary_active, lighting_function_specification),
    STORED_RECORD(static_light_data, secondary_active, lighting_function_specification),
    STORED_RECORD(static_light_data, becoming_active, lighting_function_specification),
    STORED_RECORD(static_light_data, primary_inactive, lighting_function_specification),
    STORED_RECORD(static_light_data, secondary_inactive, lighting_function_specification),
    STORED_RECORD(static_light_data, becoming_inactive, lighting_function_specification),
    STORED_INTEGER(static_light_data, tag),
    STORED_RESERVED(8),
};
STORED_LAYOUT(static_light_data);

// A light in play is stored together with its whole description, so it can go on without the
// level's original data.
constexpr stored_field light_data_fields[] = {
    STORED_INTEGER(light_data, flags),
    STORED_INTEGER(light_data, state),
    STORED_INTEGER(light_data, intensity),
    STORED_INTEGER(light_data, phase),
    STORED_INTEGER(light_data, period),
    STORED_INTEGER(light_data, initial_intensity),
    STORED_INTEGER(light_data, final_intensity),
    STORED_RESERVED(8),
    STORED_RECORD(light_data, static_data, static_light_data),
};
STORED_LAYOUT(light_data);

// The flags and intensity are part of the stored record, but convert_old_light_data does not read
// them.
constexpr stored_field old_light_data_fields[] = {
    STORED_INTEGER(old_light_data, flags),
    STORED_INTEGER(old_light_data, type),
    STORED_INTEGER(old_light_data, mode),
    STORED_INTEGER(old_light_data, phase),
    STORED_INTEGER(old_light_data, minimum_intensity),
    STORED_INTEGER(old_light_data, maximum_intensity),
    STORED_INTEGER(old_light_data, period),
    STORED_INTEGER(old_light_data, intensity),
    STORED_RESERVED(10),
};
STORED_LAYOUT(old_light_data);

STORED_FORM_ROUTINES(static_light_data, vassert)
STORED_FORM_ROUTINES(light_data, vassert)
STORED_FORM_ROUTINES(old_light_data, vassert)
