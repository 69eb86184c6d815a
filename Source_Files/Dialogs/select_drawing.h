// Text drawing shared by the selectors and the select buttons.
#ifndef CORVANE_SELECT_DRAWING_H
#define CORVANE_SELECT_DRAWING_H

#include <SDL.h>

#include "widget.h"

// Ascent + descent + leading; 0 without a font.
int select_font_height(const sdl_font_info* font);
int select_font_ascent(const sdl_font_info* font);
// Theme colours of a name (2, 4, 5) and of a value (2, 6, 7) by the
// widget's state: disabled, enabled, focused.
int name_color_index(const widget& w);
int value_color_index(const widget& w);
// Draws text in the widget's font and style with its baseline at y.
void draw_select_text(SDL_Surface* s, const widget& w, const char* text, int x, int y, int color_index);
// The name/value gap on the centre line: x = -(space 5 / 2) - name width.
int16 name_value_left(int name_width);

#endif
