// Text drawing shared by the selectors and the select buttons.
#include "select_drawing.h"

#include <cstring>

#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"

// Gives names and values the same look in selectors and select buttons: font measures, a theme
// colour picked by widget state, and placement around the centre line.
int select_font_height(const sdl_font_info* font)
{
  return font ? font->ascent + font->descent + font->leading : 0;
}

int select_font_ascent(const sdl_font_info* font)
{
  return font ? font->ascent : 0;
}

int name_color_index(const widget& w)
{
  return w.enabled ? (w.active ? 5 : 4) : 2;
}

int value_color_index(const widget& w)
{
  return w.enabled ? (w.active ? 7 : 6) : 2;
}

void draw_select_text(SDL_Surface* s, const widget& w, const char* text, int x, int y, int color_index)
{
  draw_text_string(s, text, strlen(text), static_cast<int16>(x), static_cast<int16>(y),
                   get_dialog_color(color_index), w.font, w.style);
}

int16 name_value_left(int name_width)
{
  // With space 5 at 10 and a name 60 wide, x is -5 - 60 = -65, so the name ends 5 pixels left of
  // the centre.
  return static_cast<int16>(-(get_dialog_space(5) / 2) - name_width);
}
