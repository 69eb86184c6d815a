// Small surfaces for the drawing tests, and their pixels as rows of text.
#ifndef CORVANE_TEST_DRAWING_PICTURES_H
#define CORVANE_TEST_DRAWING_PICTURES_H

#include <string>
#include <vector>

#include <SDL.h>

#include "cstypes.h"

namespace drawfx {

// A software surface of that depth (8, 16 or 32 bits), all pixels 0.
SDL_Surface* make_surface(int width, int height, int depth);
uint32 pixel_at(SDL_Surface* surface, int x, int y);
// One text per row: '#' for the pixel value given, '.' for 0, '?' for any other.
std::vector<std::string> picture_of(SDL_Surface* surface, uint32 ink = 1);

// Owns a surface made by make_surface.
struct scratch_surface {
  scratch_surface(int width, int height, int depth = 8) : surface(make_surface(width, height, depth)) {}
  ~scratch_surface() { SDL_FreeSurface(surface); }
  scratch_surface(const scratch_surface&) = delete;
  scratch_surface& operator=(const scratch_surface&) = delete;
  SDL_Surface* surface;
};

// A surface whose pixels lie inside a larger buffer of known bytes: bands
// before the first row, after the last and past the end of every row, so
// that a write outside the surface shows without a sanitizer watching.
class guarded_surface {
public:
  guarded_surface(int width, int height, int depth = 8);
  ~guarded_surface();
  guarded_surface(const guarded_surface&) = delete;
  guarded_surface& operator=(const guarded_surface&) = delete;
  // Where the first changed guard byte lies ("" while all are intact).
  std::string spoiled_guard() const;
  SDL_Surface* surface;

private:
  bool is_pixel(size_t offset) const;
  std::vector<uint32> words; // whole words keep every row aligned
  size_t band, row_bytes, pitch, rows;
};

} // namespace drawfx

#endif
