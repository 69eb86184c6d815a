// Colour tables, gamma and fades.
#ifndef CORVANE_FADES_H
#define CORVANE_FADES_H

#include "cstypes.h"

class XML_ElementParser;

// Fades of the world view that the game world starts by number.
enum { _fade_bonus = 7 };

// Starts a colour fade on the world view.
void start_world_fade(int16 fade_type);
// One tick of the running screen fade; true while a fade still runs.
bool step_screen_fade();
// Stops the running fade at its final value.
void end_screen_fade();
// The tint shown while the view is under a liquid; NONE for none.
void set_liquid_fade_effect(int16 fade_effect);

// The "faders" element for the configuration tree.
XML_ElementParser* faders_parser_tree();

// Declared ahead of its module.
enum {
  _fade_start_cinematic_fade_in = 0,
  _fade_cinematic_fade_in = 1,
  _fade_long_cinematic_fade_in = 2,
  _fade_cinematic_fade_out = 3,
  _fade_end_cinematic_fade_out = 4
};
void run_screen_fade(int16 fade_type);
void begin_screen_fade(int16 fade_type);
bool screen_fade_running();
void show_world_colors();
void force_liquid_effect_updates(int16 count);
void initialize_fades();
struct color_table;
// The table with each component raised to the level's exponent (0..7).
void gamma_correct_color_table(const color_table* source, color_table* corrected, int16 gamma_level);

#endif
