// Stand-ins for what the handheld's menus and buttons call in modules not
// built yet.
#include <SDL.h>

#include <string>

#include "FileHandler.h"
#include "ViewControl.h"
#include "game_wad.h"
#include "interface.h"
#include "screen.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"
#include "standin_font.h"
#include "standin_hooks.h"

// Stands in for the screen's blanking: nothing is drawn.
void blank_screen() { report_standin_call("blank_screen", {}); }

// Stands in for the view font: one of fixed-width glyphs.
const sdl_font_info* get_view_font(uint16& style)
{
  static const sdl_font_info font = {32, 126, 7};
  style = 0;
  return &font;
}

// Stands in for the text measure: the sum of the glyph advances.
int text_pixel_width(const char* text, const sdl_font_info* font, uint16 style)
{
  int width = 0;
  for (const char* c = text; *c; ++c)
    width += glyph_advance(uint8(*c), font, style);
  return width;
}

// Stands in for drawing text: reported with its place and pixel, nothing drawn.
int draw_text_string(SDL_Surface*, const char* text, size_t length, int16 x, int16 y, uint32 pixel,
                     const sdl_font_info* font, uint16 style)
{
  std::string shown(text, length);
  report_standin_call("draw_text_string", {x, y, int32(pixel)}, 0, shown.c_str());
  return text_pixel_width(shown.c_str(), font, style);
}
