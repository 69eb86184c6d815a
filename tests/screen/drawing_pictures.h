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

} // namespace drawfx

#endif
