// Colour tables, gamma and fades.
#ifndef CORVANE_FADES_H
#define CORVANE_FADES_H

#include "cstypes.h"

class XML_ElementParser;

// World fades.
enum { _fade_bonus = 7 };

// Starts a colour fade of the type on the world view.
void start_world_fade(int16 fade_type);

// The "faders" element for the configuration tree.
XML_ElementParser* faders_parser_tree();

#endif
