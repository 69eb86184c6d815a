// Bitmap fonts.
#ifndef CORVANE_SDL_FONTS_H
#define CORVANE_SDL_FONTS_H

#include "cstypes.h"

// A loaded bitmap font.
struct sdl_font_info;

const uint16 styleBold = 1;

// The character's advance in pixels, plus 1 in bold; 0 outside the font.
int glyph_advance(uint8 character, const sdl_font_info* font, uint16 style);

// Declared ahead of its module.
void initialize_fonts();

#endif
