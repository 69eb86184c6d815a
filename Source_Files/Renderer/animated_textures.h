// Animated textures: wall and floor textures that step through frames.
#ifndef CORVANE_ANIMATED_TEXTURES_H
#define CORVANE_ANIMATED_TEXTURES_H

class XML_ElementParser;

// One world tick of every animated texture.
void step_all_animated_textures();

// The "animated_textures" element for the configuration tree.
XML_ElementParser* animated_textures_parser();

#endif
