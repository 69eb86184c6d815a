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

#endif
