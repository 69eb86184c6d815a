// Fuzz target: a font family or a strike from an open resource file (a
// Fonts file with a damaged font is refused whole as it opens; a theme's
// resources are not), opened as the interface fonts are, then every
// character measured and drawn in every style into small surfaces of each
// depth, with and without a drawing limit.  The first byte chooses what the rest is: even, the strike ('NFNT'
// 901) of a family that names it for size 9; odd, the family ('FOND' 9),
// whose sizes name the sample strikes 905, 909, 912 and 918.
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "FileHandler.h"
#include "csalerts.h"
#include "fonts_writer.h"
#include "fuzz_support.h"
#include "resource_fork_writer.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"
#include "wad_writer.h"

namespace {

const int16 FAMILY = 9;

std::vector<uint8> family_naming(int16 size, int16 strike)
{
  std::vector<uint8> family = scenario::font_family_bytes(FAMILY, {size});
  family[54 + 4] = uint8(strike >> 8);
  family[54 + 5] = uint8(strike);
  return family;
}

void exercise(sdl_font_info* font)
{
  char text[257];
  for (int c = 0; c < 256; ++c)
    text[c] = char(c == 0 ? ' ' : c);
  text[256] = 0;
  for (uint16 style = 0; style < 16; ++style) {
    text_pixel_width(text, font, style);
    chars_fitting_width(text, 100, font, style);
  }
  for (int depth : {8, 16, 32}) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 24, 16, depth, 0, 0, 0, 0);
    if (!s)
      continue;
    for (uint16 style = 0; style < 16; ++style) {
      draw_text_string(s, text, 256, -3, 9, 1, font, style);
      draw_text_string(s, text + 64, 4, 2, int16(font->ascent), 1, font, style);
    }
    limit_drawing_to_rect(2, 3, 100, 100);
    draw_text_string(s, text + 32, 96, 1, 12, 1, font, styleBold | styleOutline | styleItalic | styleUnderline);
    limit_drawing_to_rect(-1, 0, 0, 0);
    SDL_FreeSurface(s);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  if (size < 1)
    return 0;
  static const std::string directory = [] {
    const std::string d = fuzz::scratch_file("fonts");
    FileSpecifier(d).create_directory();
    return d;
  }();
  const std::vector<uint8> rest(data + 1, data + size);
  std::vector<scenario::resource_plan> resources;
  const uint32 FOND = scenario::tag_code("FOND"), NFNT = scenario::tag_code("NFNT");
  int16 size_asked = 9;
  if ((data[0] & 1) == 0) {
    resources.push_back({FOND, FAMILY, family_naming(9, 901)});
    resources.push_back({NFNT, 901, rest});
  } else {
    resources.push_back({FOND, FAMILY, rest});
    for (int16 s : {5, 9, 12, 18})
      resources.push_back({NFNT, int16(900 + s), scenario::font_strike_bytes(s)});
    size_asked = int16(5 + (data[0] >> 1) % 14);
  }
  std::string error;
  if (!scenario::write_resource_file(directory + "/resources", resources, error))
    fuzz::fail("cannot write the resource file: %s", error.c_str());
  ResourceFileHandle file;
  FileSpecifier path(directory + "/resources");
  if (!path.open_resource_file(file))
    fuzz::fail("cannot open the resource file");

  sdl_font_info* font = open_bitmap_font({FAMILY, styleNormal, size_asked});
  if (font) {
    if (open_bitmap_font({FAMILY, styleBold, size_asked}) != font)
      fuzz::fail("a font opened twice gave two records");
    exercise(font);
    release_bitmap_font(font);
    release_bitmap_font(font);
  }
  if (loaded_bitmap_font_count() != 0)
    fuzz::fail("a released font stayed in the cache");
  game_error_clear();
  return 0;
}
