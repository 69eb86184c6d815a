// Text drawn straight onto a surface.
#ifndef CORVANE_SCREEN_DRAWING_H
#define CORVANE_SCREEN_DRAWING_H

#include <cstddef>

#include "cstypes.h"

struct SDL_Surface;
struct sdl_font_info;

// Declared ahead of its module.
// The text's width in pixels in the font.
int text_pixel_width(const char* text, const sdl_font_info* font, uint16 style);
// Draws length characters with the baseline at y; the total advance.
int draw_text_string(SDL_Surface* surface, const char* text, size_t length, int16 x, int16 y, uint32 pixel,
                     const sdl_font_info* font, uint16 style);

#endif
