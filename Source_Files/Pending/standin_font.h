// The stand-ins' one font: every glyph of one width and without pixels.
#ifndef CORVANE_STANDIN_FONT_H
#define CORVANE_STANDIN_FONT_H

#include "sdl_fonts.h"

// A font of the characters first to last, each advancing by advance; it
// lives until the program ends.
inline const sdl_font_info* standin_fixed_width_font(uint8 first, uint8 last, uint8 advance)
{
  sdl_font_info* font = new sdl_font_info;
  const int glyphs = last - first + 1;
  font->first_character = first;
  font->last_character = last;
  font->rectangle_height = 12;
  font->ascent = 9;
  font->descent = 3;
  uint16* locations = new uint16[size_t(glyphs) + 2]();
  uint8* widths = new uint8[2 * (size_t(glyphs) + 1)]();
  for (int i = 0; i <= glyphs; ++i)
    widths[2 * i + 1] = advance;
  font->location_table = locations;
  font->width_table = widths;
  font->reference_count = 1;
  return font;
}

#endif
