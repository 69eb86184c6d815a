/*
 * Measures and draws menu text in the current view font on SDL's video surface, fetching font and
 * surface anew for each call.
 */
#include "menu_text.h"

#include <cstring>

#include <SDL.h>

#include "ViewControl.h"
#include "screen_drawing.h"

int menu_text_width(const char* text)
{
  const FontDescriptor* font = get_view_font();
  return text_pixel_width(text, font->info, uint16(font->style));
}

int menu_font_height() { return get_view_font()->line_height; }

void draw_menu_text(const char* text, int x, int y, const uint8 colour[3])
{
  SDL_Surface* surface = SDL_GetVideoSurface();
  if (!surface)
    return;
  const FontDescriptor* font = get_view_font();
  draw_text_string(surface, text, strlen(text), int16(x), int16(y),
                   SDL_MapRGB(surface->format, colour[0], colour[1], colour[2]), font->info, uint16(font->style));
}

// A 100-pixel text on a 320-pixel surface starts at (320 - 100) / 2 = 110; a text wider than the
// surface gets a negative x.
void draw_centred_text(const char* text, int y, const uint8 colour[3])
{
  SDL_Surface* surface = SDL_GetVideoSurface();
  if (surface)
    draw_menu_text(text, (surface->w - menu_text_width(text)) / 2, y, colour);
}
