// Frames of the composition alone, for callgrind to count: the pixel
// doubling of a 320x160 world into the 640x320 area of the 640x480 screen,
// or the blit of the HUD area (640x160) from a HUD buffer in the screen's
// format.  bench/instructions_per_composition.sh runs it.
//   bench_compose_run doubling|hud BYTES-PER-PIXEL FRAMES
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen_composition.h"

namespace {

SDL_Surface* surface_of(int width, int height, int bytes)
{
  const int bits = bytes * 8;
  Uint32 r = 0, g = 0, b = 0;
  if (bytes == 2) {
    r = 0xF800;
    g = 0x07E0;
    b = 0x001F;
  } else if (bytes == 4) {
    r = 0xFF0000;
    g = 0x00FF00;
    b = 0x0000FF;
  }
  return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, bits, r, g, b, 0);
}

void fill_pattern(SDL_Surface* s)
{
  uint8* pixels = static_cast<uint8*>(s->pixels);
  for (int i = 0; i < s->pitch * s->h; ++i)
    pixels[i] = uint8(i * 31 + (i >> 9));
}

// The frames callgrind counts.
__attribute__((noinline)) void measure_doubling(SDL_Surface* world, SDL_Surface* screen, int frames)
{
  const pixel_plane source = {static_cast<uint8*>(world->pixels), world->pitch, world->w, world->h};
  const pixel_plane target = {static_cast<uint8*>(screen->pixels), screen->pitch, screen->w, screen->h};
  for (int f = 0; f < frames; ++f)
    double_pixels(source, target, 0, 0, int16(screen->format->BytesPerPixel));
}

__attribute__((noinline)) void measure_hud_blit(SDL_Surface* hud, SDL_Surface* screen, int frames)
{
  for (int f = 0; f < frames; ++f) {
    SDL_Rect from = {0, 320, 640, 160};
    SDL_Rect to = {0, 320, 640, 160};
    SDL_BlitSurface(hud, &from, screen, &to);
  }
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 4 || (strcmp(argv[1], "doubling") != 0 && strcmp(argv[1], "hud") != 0)) {
    fprintf(stderr, "usage: %s doubling|hud BYTES-PER-PIXEL FRAMES\n", argv[0]);
    return 2;
  }
  const int bytes = atoi(argv[2]);
  const int frames = atoi(argv[3]);
  if ((bytes != 1 && bytes != 2 && bytes != 4) || frames <= 0) {
    fprintf(stderr, "bytes per pixel 1, 2 or 4; frames above 0\n");
    return 2;
  }
  SDL_Surface* screen = surface_of(640, 480, bytes);
  SDL_Surface* other = strcmp(argv[1], "doubling") == 0 ? surface_of(320, 160, bytes) : surface_of(640, 480, bytes);
  if (!screen || !other) {
    fprintf(stderr, "no surfaces: %s\n", SDL_GetError());
    return 1;
  }
  fill_pattern(other);
  if (strcmp(argv[1], "doubling") == 0) {
    measure_doubling(other, screen, frames);
    printf("pixel doubling 320x160 into 640x320, %d bytes a pixel\n", bytes);
  } else {
    measure_hud_blit(other, screen, frames);
    printf("HUD blit 640x160, %d bytes a pixel\n", bytes);
  }
  SDL_FreeSurface(other);
  SDL_FreeSurface(screen);
  return 0;
}
