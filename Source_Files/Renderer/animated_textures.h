// Animated textures: wall, floor and ceiling textures that step through
// frames listed in ZML, one step per world tick.
#ifndef CORVANE_ANIMATED_TEXTURES_H
#define CORVANE_ANIMATED_TEXTURES_H

#include "cstypes.h"

class XML_ElementParser;

// One world tick of every animated texture.
void step_all_animated_textures();

// The texture to draw for a surface's texture: its frame replaced by the
// current frame of the first sequence that takes it, always with colour
// table 0; 0xFFFF (nothing) for none or a frame the collection lacks.
uint16 animate_texture_descriptor(uint16 texture);

// The "animated_textures" element for the configuration tree.
XML_ElementParser* animated_textures_parser();

#endif
