// Frames of the composition alone, for callgrind to count: the pixel
// doubling of a 320x160 world into the 640x320 area of the 640x480 screen,
// the blit of the HUD area (640x160) from a HUD buffer in the screen's
// format, or the blit of a 640x320 world at full size.
// bench/instructions_per_composition.sh runs it.
//   bench_compose_run doubling|hud|full BYTES-PER-PIXEL FRAMES
// Or whole frames of a game of the sample scenario on the dummy display at
// the handheld's mode (16 bits, the default size, doubled): its ticks with
// the HUD's updates, each followed by its frame as the main loop draws it.
// From the given frame on, "game-without-hud" leaves the HUD's updates out,
// so that the difference of the two is the HUD's redraw with its blits.
//   bench_compose_run game|game-without-hud 2 FRAMES
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "action_flags.h"
#include "composed_scenes.h"
#include "game_window.h"
#include "sample_game.h"
#include "scenario_writer.h"
#include "screen_composition.h"
#include "world_services.h"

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

// As the screen blits the HUD and the world at full size: SDL's blit at 8
// bits, rows copied otherwise.
void blit_as_the_screen(SDL_Surface* source, SDL_Rect from, SDL_Surface* screen, SDL_Rect to)
{
  if (source->format->BytesPerPixel == 1) {
    SDL_BlitSurface(source, &from, screen, &to);
    return;
  }
  pixel_rect r = {from.x, from.y, from.w, from.h};
  int32 x = to.x, y = to.y;
  if (!clip_blit(r, x, y, source->w, source->h, {0, 0, screen->w, screen->h}))
    return;
  const pixel_plane in = {static_cast<uint8*>(source->pixels), source->pitch, source->w, source->h};
  const pixel_plane out = {static_cast<uint8*>(screen->pixels), screen->pitch, screen->w, screen->h};
  copy_pixels(in, r, out, x, y, int16(source->format->BytesPerPixel));
}

__attribute__((noinline)) void measure_hud_blit(SDL_Surface* hud, SDL_Surface* screen, int frames)
{
  for (int f = 0; f < frames; ++f)
    blit_as_the_screen(hud, {0, 320, 640, 160}, screen, {0, 320, 640, 160});
}

__attribute__((noinline)) void measure_world_blit(SDL_Surface* world, SDL_Surface* screen, int frames)
{
  for (int f = 0; f < frames; ++f)
    blit_as_the_screen(world, {0, 0, 640, 320}, screen, {0, 0, 640, 320});
}

// The settling ticks before the measured ones: a weapon comes up and the
// HUD settles.
const int16 SETTLING_TICKS = 60;

// The HUD's updates as the world asks for them; when hud_left_out, all but
// the first SETTLING_TICKS are left out.
bool hud_left_out = false;
int32 hud_updates_asked = 0;
void bench_update_hud(int16 ticks)
{
  if (!hud_left_out || ++hud_updates_asked <= SETTLING_TICKS)
    update_hud(ticks);
}

// The Cistern Gate's hall, the player walking and turning among the
// creatures that show on the sensor.
int play_game(int frames, bool with_hud)
{
  const std::string directory = bench::scratch_directory();
  std::string error;
  if (directory.empty() || !scenario::write_sample_scenario(directory + "/data", error)) {
    fprintf(stderr, "cannot write the sample scenario: %s\n",
            directory.empty() ? "no scratch directory" : error.c_str());
    return 1;
  }
  const world_services* before = &services();
  world_services table = *before;
  table.update_hud = &bench_update_hud;
  set_world_services(&table);
  hud_left_out = !with_hud;
  int status = 0;
  {
    render_view::composed_screen screen;
    render_view::composed_scene scene;
    scene.name = "bench";
    scene.level = 0;
    scene.runs = {{SETTLING_TICKS, 0}, {int16(frames), _af_move_forward | _af_turn_left}};
    rgb_image picture;
    if (!screen.open(directory + "/data", error) || !screen.compose(scene, picture, error)) {
      fprintf(stderr, "the game did not play: %s\n", error.c_str());
      status = 1;
    }
  }
  set_world_services(before);
  if (status == 0)
    printf("game frames, 2 bytes a pixel, %s\n", with_hud ? "with the HUD" : "without the HUD's updates");
  return status;
}

} // namespace

int main(int argc, char** argv)
{
  const bool game = argc == 4 && (strcmp(argv[1], "game") == 0 || strcmp(argv[1], "game-without-hud") == 0);
  if (argc != 4 ||
      (!game && strcmp(argv[1], "doubling") != 0 && strcmp(argv[1], "hud") != 0 && strcmp(argv[1], "full") != 0)) {
    fprintf(stderr, "usage: %s doubling|hud|full BYTES-PER-PIXEL FRAMES\n       %s game|game-without-hud 2 FRAMES\n",
            argv[0], argv[0]);
    return 2;
  }
  const int bytes = atoi(argv[2]);
  const int frames = atoi(argv[3]);
  if (game) {
    if (bytes != 2 || frames <= 0 || frames > 30000) {
      fprintf(stderr, "a game at 2 bytes a pixel; frames 1 to 30000\n");
      return 2;
    }
    return play_game(frames, strcmp(argv[1], "game") == 0);
  }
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
  } else if (strcmp(argv[1], "hud") == 0) {
    measure_hud_blit(other, screen, frames);
    printf("HUD blit 640x160, %d bytes a pixel\n", bytes);
  } else {
    measure_world_blit(other, screen, frames);
    printf("world blit 640x320 at full size, %d bytes a pixel\n", bytes);
  }
  SDL_FreeSurface(other);
  SDL_FreeSurface(screen);
  return 0;
}
