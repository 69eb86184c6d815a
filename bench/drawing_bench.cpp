// Cost of the 2-D drawing the HUD, the terminals and the overhead map do:
// a line of text in each pixel size, a filled octagon, and lines of pen
// widths 1 and 2, on a 640 by 480 surface.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <unistd.h>

#include "FileHandler.h"
#include "fonts_writer.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"
#include "world.h"

namespace {

// The sample fonts, opened once from a temporary directory.
sdl_font_info* sample_font()
{
  // The static's initializer runs on the first call only, so writing and opening the fonts happens
  // once and every benchmark run shares one font.
  static sdl_font_info* font = [] {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/corvane-bench-fonts-XXXXXX";
    if (!mkdtemp(dir))
      abort();
    std::string error;
    if (!scenario::write_fonts_file(std::string(dir) + "/Fonts", error))
      abort();
    data_search_path = {FileSpecifier(dir)};
    open_fonts_file();
    // The file goes before its directory, because rmdir removes only an empty one. Both must stay
    // until open_fonts_file has run.
    std::remove((std::string(dir) + "/Fonts").c_str());
    rmdir(dir);
    return open_bitmap_font({4, styleNormal, 12});
  }();
  return font;
}

SDL_Surface* surface_of_depth(int depth)
{
  // The masks are 5-6-5 at 16 bits and 8-8-8 at 32; at 8 bits they stay zero, since pixels there
  // are palette indexes.
  const uint32 r = depth == 16 ? 0xF800 : depth == 32 ? 0xFF0000 : 0;
  const uint32 g = depth == 16 ? 0x07E0 : depth == 32 ? 0x00FF00 : 0;
  const uint32 b = depth == 16 ? 0x001F : depth == 32 ? 0x0000FF : 0;
  return SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, depth, r, g, b, 0);
}

void BM_draw_text_line(benchmark::State& state)
{
  sdl_font_info* font = sample_font();
  SDL_Surface* s = surface_of_depth(int(state.range(0)));
  const char* line = "Welcome to the courtyard terminal, 0123";
  const size_t length = strlen(line);
  for (auto _ : state)
    benchmark::DoNotOptimize(draw_text_string(s, line, length, 10, 100, 1, font, styleNormal));
  // Items are characters, 39 for each drawn line, so the reported rate is characters a second.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(length));
  SDL_FreeSurface(s);
}
BENCHMARK(BM_draw_text_line)->Arg(8)->Arg(16)->Arg(32);

void BM_fill_octagon(benchmark::State& state)
{
  SDL_Surface* s = surface_of_depth(16);
  // The corners go round in order, spanning 240 pixels each way (x 230 to 470, y 100 to 340), well
  // inside the surface.
  const world_point2d octagon[8] = {{300, 100}, {400, 100}, {470, 170}, {470, 270},
                                    {400, 340}, {300, 340}, {230, 270}, {230, 170}};
  for (auto _ : state)
    fill_polygon(s, octagon, 8, 0x1234);
  SDL_FreeSurface(s);
}
BENCHMARK(BM_fill_octagon);

void BM_draw_line(benchmark::State& state)
{
  SDL_Surface* s = surface_of_depth(16);
  const world_point2d a = {20, 30}, b = {600, 310};
  const int pen = int(state.range(0));
  for (auto _ : state)
    draw_line(s, &a, &b, 0x4321, pen);
  SDL_FreeSurface(s);
}
BENCHMARK(BM_draw_line)->Arg(1)->Arg(2);

} // namespace
