// Colour tables, gamma and fades: the fade definitions, the effect
// procedures and the one running fade, timed on the machine clock.
#include "fades.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "csmisc.h"
#include "screen.h"

namespace {

const uint16 FADE_IS_ACTIVE = 0x8000;
// A fade of the type already running is refused this soon after it began.
const uint32 MINIMUM_FADE_RESTART_MS = 500;
const _fixed FIXED_0_25 = FIXED_ONE / 4, FIXED_0_5 = FIXED_ONE / 2, FIXED_0_75 = 3 * FIXED_ONE / 4;

// Indexed by fade type; each row gives procedure, colour, initial and final opacity, period in
// milliseconds, flags and priority. A row with period 0 is shown once and never becomes the
// running fade. The single row with priority 1 cannot be replaced by the others while it runs,
// unless ZML changes the priorities.
fade_definition fade_definitions[NUMBER_OF_FADE_TYPES] = {
    {_tint_color_table, {0, 0, 0}, FIXED_ONE, FIXED_ONE, 0, _full_screen_flag, 0},
    {_tint_color_table, {0, 0, 0}, FIXED_ONE, 0, 500, _full_screen_flag, 0},
    {_tint_color_table, {0, 0, 0}, FIXED_ONE, 0, 1500, _full_screen_flag, 0},
    {_tint_color_table, {0, 0, 0}, 0, FIXED_ONE, 500, _full_screen_flag, 0},
    {_tint_color_table, {0, 0, 0}, 0, 0, 0, _full_screen_flag, 0},
    {_tint_color_table, {65535, 0, 0}, FIXED_0_75, 0, 250, 0, 0},
    {_tint_color_table, {65535, 0, 0}, FIXED_ONE, 0, 750, 0, 0},
    {_tint_color_table, {0, 65535, 0}, FIXED_0_5, 0, 250, 0, 0},
    {_tint_color_table, {65535, 65535, 50000}, FIXED_ONE, 0, 333, 0, 0},
    {_tint_color_table, {65535, 65535, 50000}, FIXED_ONE, 0, 4000, 0, 1},
    {_tint_color_table, {65535, 65535, 0}, FIXED_ONE, 0, 500, 0, 0},
    {_tint_color_table, {65535, 65535, 0}, FIXED_ONE, 0, 1000, 0, 0},
    {_tint_color_table, {55040, 27392, 65535}, FIXED_0_75, 0, 250, 0, 0},
    {_tint_color_table, {43264, 65535, 57344}, FIXED_0_75, 0, 500, 0, 0},
    {_tint_color_table, {65535, 65535, 65535}, FIXED_0_5, 0, 250, 0, 0},
    {_tint_color_table, {65535, 65535, 65535}, FIXED_ONE, 0, 500, 0, 0},
    {_tint_color_table, {65535, 32768, 0}, FIXED_ONE, 0, 250, 0, 0},
    {_tint_color_table, {65535, 32768, 0}, FIXED_0_25, 0, 3000, 0, 0},
    {_tint_color_table, {0, 65535, 0}, FIXED_0_75, 0, 500, 0, 0},
    {_tint_color_table, {65535, 0, 65535}, FIXED_0_25, 0, 3000, 0, 0},
    {_randomize_color_table, {0, 0, 0}, FIXED_ONE, 0, 375, 0, 0},
    {_negate_color_table, {65535, 65535, 65535}, FIXED_ONE, 0, 500, 0, 0},
    {_negate_color_table, {65535, 65535, 65535}, FIXED_ONE, 0, 1500, 0, 0},
    {_negate_color_table, {0, 65535, 0}, FIXED_ONE, 0, 500, _random_transparency_flag, 0},
    {_dodge_color_table, {0, 65535, 0}, FIXED_ONE, 0, 750, 0, 0},
    {_burn_color_table, {0, 65535, 65535}, FIXED_ONE, 0, 1000, 0, 0},
    {_dodge_color_table, {0, 0, 65535}, FIXED_ONE, 0, 1500, 0, 0},
    {_burn_color_table, {0, 65535, 0}, FIXED_ONE, 0, 2000, 0, 0},
    {_soft_tint_color_table, {35072, 0, 35072}, FIXED_ONE, 0, 2000, 0, 0},
    {_soft_tint_color_table, {0, 0, 65535}, FIXED_ONE, 0, 2000, 0, 0},
    {_soft_tint_color_table, {65535, 16384, 0}, FIXED_ONE, 0, 2000, 0, 0},
    {_soft_tint_color_table, {32768, 65535, 0}, FIXED_ONE, 0, 2000, 0, 0},
    {_soft_tint_color_table, {32768, 65535, 0}, FIXED_ONE, 0, 2000, 0, 0},
};

// Indexed by liquid effect. An effect borrows only the procedure and colour of the fade it names
// and uses its own opacity, so that fade's period and opacities play no part.
fade_effect_definition fade_effect_definitions[NUMBER_OF_FADE_EFFECT_TYPES] = {
    {_fade_tint_blue, FIXED_0_75},  {_fade_tint_orange, FIXED_0_75}, {_fade_tint_gross, FIXED_0_75},
    {_fade_tint_xathi, FIXED_0_75}, {_fade_tint_green, FIXED_0_75},
};

// Exponents applied to components scaled to 0..1: above 1 darkens the middle tones, below 1
// brightens them, so a higher level gives a brighter picture. Black and full white stay where they
// are.
const float gamma_levels[NUMBER_OF_GAMMA_LEVELS] = {1.3f, 1.15f, 1.0f, 0.95f, 0.9f, 0.85f, 0.77f, 0.7f};

// The running fade and the liquid effect are held apart: the effect stays set when no fade runs.
// Both table pointers are borrowed, so the tables must outlive the running fade.
struct fade_data {
  uint16 flags;
  int16 type;
  int16 fade_effect_type;
  uint32 start_time;
  color_table* original_color_table;
  color_table* animated_color_table;
};

// One record for the program's life, so that the world may start fades
// before the screen is up.
fade_data fade_state = {0, NONE, NONE, 0, nullptr, nullptr};
fade_data* const fade = &fade_state;
// How many coming calls of set_liquid_fade_effect go through even if the effect has not changed.
int32 forced_liquid_updates = 0;
// Serves the randomize procedure and the opacity jitter alone.
uint16 static_random_seed = 1;

bool fade_is_active() { return fade->flags & FADE_IS_ACTIVE; }

// A 16-bit shift register with feedback: from the seed 1 it gives 0xB400, then 0x5A00. It cannot
// reach 0 from a nonzero seed, which matters because 0 would repeat for good.
uint16 next_static_random()
{
  const bool low_bit = static_random_seed & 1;
  static_random_seed = uint16(static_random_seed >> 1);
  if (low_bit)
    static_random_seed ^= 0xB400;
  return static_random_seed;
}

// The 32-bit product read as signed, shifted down arithmetically: products
// of 2^31 or more turn negative.
inline int32 signed_product_shift(int32 x, int32 y) { return int32(uint32(x) * uint32(y)) >> 16; }
// Multiplies as unsigned because signed overflow is undefined in C++; the product wraps at 32 bits
// instead.
inline int32 wrapping_product(int32 x, int32 y) { return int32(uint32(x) * uint32(y)); }

// Turns one base component v into the shown one, given the same component k of the fade's colour.
// The last argument is the entry's brightness from 0 to 255, or 0 for rules that do not use it.
typedef int32 (*component_rule)(int32 v, int32 k, _fixed opacity, int32 extra);

// Runs the rule on every component of the first count entries; the flags
// words of the animated table stay.
void map_components(const color_table* base, color_table* animated, const rgb_color& color, _fixed opacity,
                    component_rule rule, bool by_brightness)
{
  // A negative count handles no entries and one that is too large stops at the table's end,
  // although the count itself is copied as it stands.
  const int16 count = std::max<int16>(0, std::min<int16>(base->color_count, MAXIMUM_COLORS_PER_TABLE));
  animated->color_count = base->color_count;
  for (int16 i = 0; i < count; ++i) {
    // Base and animated may be the same table, as when a fade follows a liquid tint, so the entry
    // is read before any of it is written.
    const rgb_entry o = base->colors[i];
    rgb_entry& a = animated->colors[i];
    const int32 extra = by_brightness ? int32(std::max({o.red, o.green, o.blue}) >> 8) : 0;
    a.red = uint16(rule(o.red, color.red, opacity, extra));
    a.green = uint16(rule(o.green, color.green, opacity, extra));
    a.blue = uint16(rule(o.blue, color.blue, opacity, extra));
  }
}

// Moves v towards k by the opacity, cut to 8 fraction bits so that the product fits: at 0.5 the
// factor is 128, and v 1000 with k 65535 gives 1000 + 32267 = 33267. At 1.0 the factor is 256 and
// the result is exactly k.
int32 tint_rule(int32 v, int32 k, _fixed opacity, int32)
{
  const int32 a = int16(uint16(uint32(opacity) >> 8));
  return v + (wrapping_product(k - v, a) >> 8);
}

// Bright components can only fall and dark ones only rise, with v as the limit. For v 10000 and k
// 65535 the inverse is 55535; full opacity shows that, half opacity gives 55535 - 32768 = 22767,
// and zero opacity leaves v. Where k is 0 the component does not change at all.
int32 negate_rule(int32 v, int32 k, _fixed opacity, int32)
{
  const int32 t = FIXED_ONE - opacity;
  const int32 x = v ^ k;
  return v > 32768 ? std::min(t + x, v) : std::max(x - t, v);
}

// The result is never above v, and zero opacity leaves v as it is. With k at 65535 the product is
// 0, so at half opacity v 40000 becomes 65535 - 32768 = 32767.
int32 dodge_rule(int32 v, int32 k, _fixed opacity, int32)
{
  return std::min(v, 65535 - signed_product_shift(v, 65535 - k) - opacity);
}

// Never raises v. Where k is 0 the component is simply capped at FIXED_ONE - opacity: at opacity
// 0.75 the cap is 16384, so 20000 drops to 16384 while 10000 stays.
int32 burn_rule(int32 v, int32 k, _fixed opacity, int32)
{
  return std::min(v, (FIXED_ONE - opacity) + signed_product_shift(v, k));
}

// Like tint_rule, but the target is k scaled by the entry's brightest component, so dark entries
// stay dark. With brightness 128 and k 65535 the target is 32767; at half opacity v 10000 becomes
// 10000 + 11383 = 21383.
int32 soft_tint_rule(int32 v, int32 k, _fixed opacity, int32 brightest)
{
  const int32 a = int32(uint16(uint32(opacity) >> 8));
  return v + (wrapping_product(((brightest * k) >> 8) - v, a) >> 8);
}

void randomize_color_table(const color_table* base, color_table* animated, _fixed opacity)
{
  uint16 mask = 0;
  if (opacity > 0) {
    // The limit must fit 16 bits: mask cannot pass 0xFFFF, so a limit of 65536 would keep the loop
    // below running forever. The mask becomes the first run of one bits not below the limit, for
    // instance 32767 for an opacity of 20000.
    const int32 limit = std::min<int32>(opacity, 0xFFFF);
    while (mask < limit)
      mask = uint16((mask << 1) | 1);
  }
  const int16 count = std::max<int16>(0, std::min<int16>(base->color_count, MAXIMUM_COLORS_PER_TABLE));
  animated->color_count = base->color_count;
  for (int16 i = 0; i < count; ++i) {
    const rgb_entry o = base->colors[i];
    rgb_entry& a = animated->colors[i];
    // Sums past 65535 wrap round. With a mask of 0 the colours are copied unchanged, but the
    // generator still advances three times for each entry.
    a.red = uint16(o.red + (next_static_random() & mask));
    a.green = uint16(o.green + (next_static_random() & mask));
    a.blue = uint16(o.blue + (next_static_random() & mask));
  }
}

void run_fade_procedure(int16 procedure, const color_table* base, color_table* animated, const rgb_color& color,
                        _fixed opacity)
{
  switch (procedure) {
  case _tint_color_table:
    map_components(base, animated, color, opacity, tint_rule, false);
    break;
  case _randomize_color_table:
    randomize_color_table(base, animated, opacity);
    break;
  case _negate_color_table:
    map_components(base, animated, color, opacity, negate_rule, false);
    break;
  case _dodge_color_table:
    map_components(base, animated, color, opacity, dodge_rule, false);
    break;
  case _burn_color_table:
    map_components(base, animated, color, opacity, burn_rule, false);
    break;
  case _soft_tint_color_table:
    // The only procedure that asks map_components for the brightness of each entry.
    map_components(base, animated, color, opacity, soft_tint_rule, true);
    break;
  default:
    // ZML keeps the procedure in range; nothing else sets it.
    vassert(false);
  }
}

} // namespace

// Puts the one static record back to its idle state; nothing is allocated, and the tables it
// pointed to are dropped without being freed. Resetting the seed makes the random sequence start
// over.
void allocate_fade_state()
{
  static_random_seed = 1;
  forced_liquid_updates = 0;
  fade->flags = 0;
  fade->type = NONE;
  fade->fade_effect_type = NONE;
  fade->start_time = 0;
  fade->original_color_table = nullptr;
  fade->animated_color_table = nullptr;
}

void copy_color_table(color_table* destination, const color_table* source)
{
  memcpy(destination, source, sizeof(color_table));
}

void gamma_correct_color_table(const color_table* source, color_table* corrected, int16 gamma_level)
{
  vassert(gamma_level >= 0 && gamma_level < NUMBER_OF_GAMMA_LEVELS);
  const double exponent = gamma_levels[gamma_level];
  const int16 count = std::max<int16>(0, std::min<int16>(source->color_count, MAXIMUM_COLORS_PER_TABLE));
  corrected->color_count = source->color_count;
  // Scales to 0..1, raises to the exponent and cuts the fraction off. At exponent 0.7 a component
  // of 32768 rises to roughly 40300.
  auto correct = [exponent](uint16 v) {
    const float unit = float(v / 65535.0);
    return uint16(uint32(std::pow(double(unit), exponent) * 65535.0));
  };
  for (int16 i = 0; i < count; ++i) {
    const rgb_entry& o = source->colors[i];
    rgb_entry& c = corrected->colors[i];
    c.red = correct(o.red);
    c.green = correct(o.green);
    c.blue = correct(o.blue);
  }
}

// NONE and types outside the table give null, so callers must test the result before using it.
fade_definition* get_fade_definition(int16 fade_type)
{
  return fade_type >= 0 && fade_type < NUMBER_OF_FADE_TYPES ? &fade_definitions[fade_type] : nullptr;
}

fade_effect_definition* get_fade_effect_definition(int16 fade_effect)
{
  return fade_effect >= 0 && fade_effect < NUMBER_OF_FADE_EFFECT_TYPES ? &fade_effect_definitions[fade_effect]
                                                                        : nullptr;
}

// Lays the liquid effect first and then the fade on top of its result, so both are seen together
// while a separate base table stays unchanged. With NONE as the fade, animated is shown as it
// stands, so without a liquid effect the caller must have filled it.
void apply_fade_and_show(int16 fade_type, _fixed opacity, color_table* base, color_table* animated)
{
  if (fade->fade_effect_type != NONE) {
    // A liquid effect outside the table, or one whose fade ZML took away,
    // lays no tint; the fade itself is still shown.
    const fade_effect_definition* effect = get_fade_effect_definition(fade->fade_effect_type);
    const fade_definition* tint = effect ? get_fade_definition(effect->fade_type) : nullptr;
    if (tint) {
      run_fade_procedure(tint->procedure, base, animated, tint->color, effect->opacity);
      base = animated;
    } else if (base != animated) {
      copy_color_table(animated, base);
      base = animated;
    }
  }
  if (fade_type == NONE) {
    push_colors_to_display(animated);
    return;
  }
  const fade_definition* definition = get_fade_definition(fade_type);
  // An unknown fade type returns without pushing anything, even if a liquid tint has already been
  // written into animated.
  if (!definition)
    return;
  run_fade_procedure(definition->procedure, base, animated, definition->color, opacity);
  push_colors_to_display(animated);
}

// Shows the first step at once and keeps both table pointers for later steps, so the tables must
// stay valid while the fade runs. A running fade gives way to one of equal or higher priority, but
// the same type 300 ms after its start is refused.
void begin_screen_fade(int16 fade_type, color_table* base, color_table* animated)
{
  const fade_definition* definition = get_fade_definition(fade_type);
  if (!definition)
    return;
  const uint32 now = system_ticks_ms();
  if (fade_is_active()) {
    const fade_definition* running = get_fade_definition(fade->type);
    // The unsigned difference stays right when the millisecond clock wraps past its top.
    if (running && ((fade_type == fade->type && now - fade->start_time < MINIMUM_FADE_RESTART_MS) ||
                    definition->priority < running->priority))
      return;
  }
  // Cleared before the period is looked at, so a fade with period 0 also ends the one that was
  // running.
  fade->flags &= uint16(~FADE_IS_ACTIVE);
  apply_fade_and_show(fade_type, definition->initial_opacity, base, animated);
  if (definition->period != 0) {
    fade->type = fade_type;
    fade->original_color_table = base;
    fade->animated_color_table = animated;
    fade->start_time = now;
    fade->flags |= FADE_IS_ACTIVE;
  }
}

void start_world_fade(int16 fade_type)
{
  // Must come before the two tables are passed on, since the world may start a fade before the
  // screen is up.
  allocate_screen_records();
  begin_screen_fade(fade_type, world_color_table, visible_color_table);
}

// Works out the opacity from the time since the start rather than from the number of calls, so
// uneven calls do not change the fade's length. The final step returns false after showing the
// final opacity.
bool step_screen_fade()
{
  if (!fade_is_active())
    return false;
  const fade_definition* definition = get_fade_definition(fade->type);
  vassert(definition);
  const int16 elapsed = int16(system_ticks_ms() - fade->start_time);
  _fixed opacity;
  if (elapsed < definition->period) {
    // Falling from 1.0 to 0 over 250 ms, the span is -65536; at 125 ms the change is -65536 * 125
    // / 250 = -32768, leaving 32768, or 0.5.
    const _fixed span = definition->final_opacity - definition->initial_opacity;
    // Through 64 bits, so that no quotient traps; the result wraps as a
    // 32-bit one would.
    opacity = definition->initial_opacity +
              int32(int64_t(wrapping_product(span, elapsed)) / int64_t(definition->period));
    if (definition->flags & _random_transparency_flag) {
      const int32 room = definition->final_opacity - opacity;
      // A remainder by 0 would be undefined, so there is no jitter once the opacity equals its
      // final value.
      if (room != 0)
        opacity += int32(next_static_random()) % room;
    }
  } else {
    opacity = definition->final_opacity;
    fade->flags &= uint16(~FADE_IS_ACTIVE);
  }
  apply_fade_and_show(fade->type, opacity, fade->original_color_table, fade->animated_color_table);
  return fade_is_active();
}

// Jumps straight to the final opacity, so the screen is not left with a half-finished fade; does
// nothing when no fade runs.
void end_screen_fade()
{
  if (!fade_is_active())
    return;
  const fade_definition* definition = get_fade_definition(fade->type);
  vassert(definition);
  apply_fade_and_show(fade->type, definition->final_opacity, fade->original_color_table,
                      fade->animated_color_table);
  fade->flags &= uint16(~FADE_IS_ACTIVE);
}

bool screen_fade_done() { return !fade_is_active(); }
// The record keeps the type of a finished fade, so the active flag decides whether it is reported.
int16 running_screen_fade_type() { return fade_is_active() ? fade->type : int16(NONE); }
int16 current_liquid_fade_effect() { return fade->fade_effect_type; }

// Blocks until no fade is running. The scratch table starts as a full copy because most procedures
// write only the colour components. If the new fade is refused, the loop finishes the one already
// running instead.
void run_screen_fade_to_end(int16 fade_type, color_table* table)
{
  color_table scratch;
  copy_color_table(&scratch, table);
  begin_screen_fade(fade_type, table, &scratch);
  while (step_screen_fade()) {
  }
}

// An unchanged effect is ignored unless updates are forced; after a forced count of 2, the next
// two calls go through regardless.
void set_liquid_fade_effect(int16 fade_effect)
{
  if (forced_liquid_updates > 0)
    --forced_liquid_updates;
  else if (fade_effect == fade->fade_effect_type)
    return;
  fade->fade_effect_type = fade_effect;
  // A running fade reads the stored effect at its next step, so nothing needs to be shown here.
  if (fade_is_active())
    return;
  allocate_screen_records();
  if (fade_effect != NONE)
    apply_fade_and_show(NONE, 0, world_color_table, visible_color_table);
  else
    push_colors_to_display(world_color_table);
}

// Replaces the count that is left instead of adding to it.
void force_liquid_fade_updates(int16 count) { forced_liquid_updates = count; }

// ---------------------------------------------------------------------------
// ZML

namespace {

// A decimal value in 16.16 fixed, refused outside -32767..32767.
bool read_fixed_value(XML_ElementParser& parser, const char* text, _fixed& value)
{
  float scratch;
  if (!parser.read_float_value(text, scratch))
    return false;
  // Written as a negated test so that a NaN, which fails every comparison, is refused too. The
  // limits keep the scaled value inside 32 bits.
  if (!(scratch >= -32767.0f && scratch <= 32767.0f)) {
    parser.set_out_of_range_error();
    return false;
  }
  // For positive values the added half makes the cast round to the nearest step: 0.25 becomes
  // 16384.5 and then 16384.
  const float scaled = scratch * 65536.0f + 0.5f;
  value = _fixed(scaled);
  return true;
}

// The range on the procedure is what run_fade_procedure relies on, since it asserts on any other
// value.
constexpr XML_RecordField<fade_definition> fader_fields[] = {
    xml_int16_field("type", &fade_definition::procedure, 0, NUMBER_OF_FADE_PROCEDURES - 1),
    xml_custom_field("initial_opacity", read_fixed_value, &fade_definition::initial_opacity),
    xml_custom_field("final_opacity", read_fixed_value, &fade_definition::final_opacity),
    xml_int16_field("period", &fade_definition::period),
    xml_uint16_field("flags", &fade_definition::flags),
    xml_int16_field("priority", &fade_definition::priority),
};

// A "color" child sets the colour of the definition the element changes.
class XML_FaderParser : public XML_IndexedDefinitionParser<fade_definition, NUMBER_OF_FADE_TYPES> {
public:
  XML_FaderParser() : XML_IndexedDefinitionParser("fader", fade_definitions, fader_fields) {}

protected:
  void bind_children(fade_definition& record) override { bind_color_parser(&record.color, 0); }
};

// NONE is accepted as the fader: get_fade_definition then gives null and the effect lays no tint.
constexpr XML_RecordField<fade_effect_definition> liquid_fader_fields[] = {
    xml_int16_field("fader", &fade_effect_definition::fade_type, NONE, NUMBER_OF_FADE_TYPES - 1),
    xml_custom_field("opacity", read_fixed_value, &fade_effect_definition::opacity),
};

} // namespace

// The parsers are static because the tree refers to them after this returns; they are built on the
// first call, and later calls return the same tree.
XML_ElementParser* faders_parser_tree()
{
  static XML_ElementParser faders("faders");
  static XML_FaderParser fader;
  static XML_IndexedDefinitionParser<fade_effect_definition, NUMBER_OF_FADE_EFFECT_TYPES> liquid(
      "liquid", fade_effect_definitions, liquid_fader_fields);
  static XML_ElementParser* const tree = xml_build_tree({{&faders, {&fader, &liquid}}, {&fader, {get_color_parser()}}});
  return tree;
}
