/*
 * Makes software surfaces with known contents and reads them back as text, so that a drawing test
 * can compare pictures and notice writes outside the surface. A guarded surface borrows its pixels
 * from a buffer filled with one guard byte, in which just the visible pixels are cleared to 0.
 * After drawing, the buffer is scanned and the first changed byte that is no pixel is described by
 * its distance from the nearest row. The buffer has to outlive the SDL surface, which does not own
 * it.
 */
#include "drawing_pictures.h"

#include <cstring>

namespace drawfx {

namespace {

// The colour masks of a 16-bit (5-6-5) or 32-bit (8-8-8) surface; none at 8 bits.
void channel_masks(int depth, uint32& r, uint32& g, uint32& b)
{
  if (depth == 16) {
    r = 0xF800;
    g = 0x07E0;
    b = 0x001F;
  } else if (depth == 32) {
    r = 0xFF0000;
    g = 0x00FF00;
    b = 0x0000FF;
  }
}

} // namespace

SDL_Surface* make_surface(int width, int height, int depth)
{
  uint32 r = 0, g = 0, b = 0;
  channel_masks(depth, r, g, b);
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

namespace {
const uint8 GUARD_BYTE = 0xA5;
}

guarded_surface::guarded_surface(int width, int height, int depth)
{
  const size_t bytes_per_pixel = size_t(depth / 8);
  row_bytes = size_t(width) * bytes_per_pixel;
  // Rows are rounded up to 4 bytes and get 16 guard bytes more. Five pixels at 8 bits make a row
  // of 5 and a pitch of 24, so 19 guard bytes follow each row and the bands are 160 bytes.
  pitch = (row_bytes + 3) / 4 * 4 + 16;
  rows = size_t(height);
  band = 4 * pitch + 64;
  words.resize((2 * band + rows * pitch) / 4);
  uint8* bytes = reinterpret_cast<uint8*>(words.data());
  std::memset(bytes, GUARD_BYTE, words.size() * 4);
  for (size_t y = 0; y < rows; ++y)
    std::memset(bytes + band + y * pitch, 0, row_bytes);
  uint32 r = 0, g = 0, b = 0;
  channel_masks(depth, r, g, b);
  surface = SDL_CreateRGBSurfaceFrom(bytes + band, width, height, depth, int(pitch), r, g, b, 0);
}

guarded_surface::~guarded_surface() { SDL_FreeSurface(surface); }

bool guarded_surface::is_pixel(size_t offset) const
{
  if (offset < band || offset >= band + rows * pitch)
    return false;
  return (offset - band) % pitch < row_bytes;
}

std::string guarded_surface::spoiled_guard() const
{
  const uint8* bytes = reinterpret_cast<const uint8*>(words.data());
  for (size_t i = 0; i < words.size() * 4; ++i) {
    if (is_pixel(i) || bytes[i] == GUARD_BYTE)
      continue;
    // The scan goes upward, so in this band the byte reported is the changed one farthest from the
    // pixels.
    if (i < band)
      return std::to_string(band - i) + " bytes before the first row";
    if (i >= band + rows * pitch)
      return std::to_string(i - band - rows * pitch + 1) + " bytes after the last row";
    const size_t y = (i - band) / pitch;
    return "row " + std::to_string(y) + ", " + std::to_string((i - band) % pitch - row_bytes + 1) +
           " bytes past its end";
  }
  return "";
}

} // namespace drawfx
