#include "drawing_pictures.h"

namespace drawfx {

SDL_Surface* make_surface(int width, int height, int depth)
{
  uint32 r = 0, g = 0, b = 0;
  if (depth == 16) {
    r = 0xF800;
    g = 0x07E0;
    b = 0x001F;
  } else if (depth == 32) {
    r = 0xFF0000;
    g = 0x00FF00;
    b = 0x0000FF;
  }
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth, r, g, b, 0);
  if (s)
    SDL_FillRect(s, nullptr, 0);
  return s;
}

uint32 pixel_at(SDL_Surface* s, int x, int y)
{
  const uint8* row = static_cast<const uint8*>(s->pixels) + size_t(y) * s->pitch;
  switch (s->format->BytesPerPixel) {
    case 1: return row[x];
    case 2: return reinterpret_cast<const uint16*>(row)[x];
    default: return reinterpret_cast<const uint32*>(row)[x];
  }
}

std::vector<std::string> picture_of(SDL_Surface* s, uint32 ink)
{
  std::vector<std::string> rows;
  for (int y = 0; y < s->h; ++y) {
    std::string row;
    for (int x = 0; x < s->w; ++x) {
      const uint32 p = pixel_at(s, x, y);
      row += p == ink ? '#' : p == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

} // namespace drawfx
