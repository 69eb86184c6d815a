// Bitmap fonts: font families and their strikes from the "Fonts" resource
// files, unpacked to one byte per pixel and shared by (family, size).
#ifndef CORVANE_SDL_FONTS_H
#define CORVANE_SDL_FONTS_H

#include <vector>

#include "cstypes.h"
#include "resource_manager.h"

// A loaded bitmap font.
struct sdl_font_info {
  uint8 first_character = 0;
  uint8 last_character = 0;
  int16 maximum_kerning = 0; // added to every glyph's left position
  int16 rectangle_width = 0;
  int16 rectangle_height = 0; // rows of every glyph
  int16 ascent = 0;
  int16 descent = 0;
  int16 leading = 0;
  // The strike, 0 or 255 per pixel, rectangle height rows of bytes per row.
  std::vector<uint8> pixels;
  int32 bytes_per_row = 0;
  // last - first + 3 strike columns, in native order: where each glyph
  // starts, the missing-character glyph's start and the strike's end.
  const uint16* location_table = nullptr;
  // Offset and width byte pairs from the first character, then the
  // missing-character glyph's (a width of 255 marks a missing character).
  const uint8* width_table = nullptr;
  int32 reference_count = 0;
  // The strike resource, which the two tables point into.
  ResourceBlock resource;

  int glyph_count() const { return last_character - first_character + 1; }
};

// A font request; the style does not choose the strike.
struct font_request {
  int16 id;
  int16 style;
  int16 size;
};

const uint16 styleNormal = 0;
const uint16 styleBold = 1;
const uint16 styleItalic = 2;
const uint16 styleUnderline = 4;
const uint16 styleOutline = 8;

// Opens "Fonts" in every data directory as a resource file; without any,
// the program ends with status 1.
void open_fonts_file();

// The font of that family and size, shared with earlier openers; none when
// the family, the size or the strike is missing or the strike is damaged.
sdl_font_info* open_bitmap_font(const font_request& request);
// Drops a reference taken by open_bitmap_font; the last frees the font.
void release_bitmap_font(sdl_font_info* font);

// The character's advance in pixels, plus 1 in bold; 0 outside the font.
int glyph_advance(uint8 character, const sdl_font_info* font, uint16 style);

// Tests: the fonts held in the cache.
size_t loaded_bitmap_font_count();

#endif
