// Colour tables, gamma and fades.
#ifndef CORVANE_FADES_H
#define CORVANE_FADES_H

#include "ColorParser.h"
#include "cscluts.h"
#include "cstypes.h"

class XML_ElementParser;

// The fade types, by the names the level scripts know them.
enum {
  _fade_start_cinematic_fade_in = 0, // a one-shot to black
  _fade_cinematic_fade_in,
  _fade_long_cinematic_fade_in,
  _fade_cinematic_fade_out,
  _fade_end_cinematic_fade_out, // a one-shot back to the colours
  _fade_red,
  _fade_big_red,
  _fade_bonus,
  _fade_bright,
  _fade_long_bright,
  _fade_yellow,
  _fade_big_yellow,
  _fade_purple,
  _fade_cyan,
  _fade_white,
  _fade_big_white,
  _fade_orange,
  _fade_long_orange,
  _fade_green,
  _fade_long_green,
  _fade_static,
  _fade_negative,
  _fade_big_negative,
  _fade_flicker_negative,
  _fade_dodge_purple,
  _fade_burn_cyan,
  _fade_dodge_yellow,
  _fade_burn_green,
  _fade_tint_green,
  _fade_tint_blue,
  _fade_tint_orange,
  _fade_tint_gross,
  _fade_tint_xathi,
  NUMBER_OF_FADE_TYPES
};

// How a fade computes its colours from the base table.
enum {
  _tint_color_table,
  _randomize_color_table,
  _negate_color_table,
  _dodge_color_table,
  _burn_color_table,
  _soft_tint_color_table,
  NUMBER_OF_FADE_PROCEDURES
};

enum {
  _full_screen_flag = 0x0001, // no effect on this system
  _random_transparency_flag = 0x0002
};

struct fade_definition {
  int16 procedure;
  rgb_color color;
  _fixed initial_opacity, final_opacity;
  int16 period; // milliseconds; 0 applies the initial opacity once
  uint16 flags;
  int16 priority;
};

// The tint laid over the world while the viewer is inside a liquid, by the
// liquid's submerged-fade effect.
enum { NUMBER_OF_FADE_EFFECT_TYPES = 5 };
struct fade_effect_definition {
  int16 fade_type; // NONE: no tint
  _fixed opacity;
};

enum { NUMBER_OF_GAMMA_LEVELS = 8, DEFAULT_GAMMA_LEVEL = 2 };

// The fade state; no fade runs and no liquid tint is set afterwards.
void allocate_fade_state();

// The count and all 256 entries.
void copy_color_table(color_table* destination, const color_table* source);
// The level must be 0 to 7.
void gamma_correct_color_table(const color_table* source, color_table* corrected, int16 gamma_level);

// Starts a fade from base into animated; both must live until it ends.
void begin_screen_fade(int16 fade_type, color_table* base, color_table* animated);
// A fade of the world colours into the visible ones.
void start_world_fade(int16 fade_type);
// One step of the running fade; true while it still runs.
bool step_screen_fade();
// Jumps a running fade to its final opacity and stops it.
void end_screen_fade();
bool screen_fade_done();
// The running fade's type, NONE while none runs; the liquid effect set.
int16 running_screen_fade_type();
int16 current_liquid_fade_effect();
// Runs the fade on the table to its end before returning.
void run_screen_fade_to_end(int16 fade_type, color_table* table);

// The viewed player's submerged effect, or NONE.
void set_liquid_fade_effect(int16 fade_effect);
// The next count calls of set_liquid_fade_effect apply the effect even when
// it did not change.
void force_liquid_fade_updates(int16 count);

// The common step: the liquid tint, then the fade (NONE: none) at the
// opacity, from base into animated; then animated is shown.
void apply_fade_and_show(int16 fade_type, _fixed opacity, color_table* base, color_table* animated);
// None unless 0 <= type < NUMBER_OF_FADE_TYPES.
fade_definition* get_fade_definition(int16 fade_type);
fade_effect_definition* get_fade_effect_definition(int16 fade_effect);

// The "faders" element for the configuration tree.
XML_ElementParser* faders_parser_tree();

#endif
