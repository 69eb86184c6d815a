// The crosshair: four filled arms around the centre of the view.
#include "crosshairs.h"

#include <SDL.h>

#include <algorithm>

#include "preference_records.h"

namespace {

bool crosshair_active = false;

// Fills x, y, w, h after cutting it to the surface: the sizes come from the
// preferences file, so a negative or huge arm must neither wrap SDL's 16-bit
// rectangle fields nor reach outside the surface.
void fill_clipped(SDL_Surface* surface, int x, int y, int w, int h, Uint32 pixel)
{
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + w, surface->w), bottom = std::min(y + h, surface->h);
  if (w <= 0 || h <= 0 || right <= left || bottom <= top)
    return;
  SDL_Rect rect;
  rect.x = Sint16(left);
  rect.y = Sint16(top);
  rect.w = Uint16(right - left);
  rect.h = Uint16(bottom - top);
  SDL_FillRect(surface, &rect, pixel);
}

} // namespace

bool crosshair_is_on() { return crosshair_active; }

void crosshair_set_on(bool on) { crosshair_active = on; }

bool draw_crosshair(SDL_Surface* surface)
{
  if (!crosshair_active || !surface)
    return false;
  const crosshair_data* settings = get_crosshair_settings();
  const Uint32 pixel = SDL_MapRGB(surface->format, Uint8(settings->color.red >> 8), Uint8(settings->color.green >> 8),
                                  Uint8(settings->color.blue >> 8));
  // Wide arithmetic: each term is a 16-bit value of the preferences.
  const int cx = surface->w / 2 - 1, cy = surface->h / 2 - 1;
  const int t = settings->thickness, f = settings->from_center, l = settings->length;
  fill_clipped(surface, cx - f - l, cy - t / 2, l, t, pixel); // left
  fill_clipped(surface, cx + f, cy - t / 2, l, t, pixel);     // right
  fill_clipped(surface, cx - t / 2, cy - f - l, t, l, pixel); // top
  fill_clipped(surface, cx - t / 2, cy + f, t, l, pixel);     // bottom
  return true;
}
