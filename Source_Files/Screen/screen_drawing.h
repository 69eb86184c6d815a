// Text drawn straight onto a surface.
#ifndef CORVANE_SCREEN_DRAWING_H
#define CORVANE_SCREEN_DRAWING_H

#include <cstddef>

#include "cstypes.h"

struct SDL_Surface;
struct sdl_font_info;

// A rectangle in the interface's form.
struct screen_rectangle {
  int16 top, left, bottom, right;
};

// Declared ahead of its module.
// Drawing goes to the world surface until it is restored.
void redirect_drawing_to_world();
void restore_drawing_surface();

// Declared ahead of its module.
// The text's width in pixels in the font.
int text_pixel_width(const char* text, const sdl_font_info* font, uint16 style);
// Draws length characters with the baseline at y; the total advance.
int draw_text_string(SDL_Surface* surface, const char* text, size_t length, int16 x, int16 y, uint32 pixel,
                     const sdl_font_info* font, uint16 style);

// Declared ahead of its module.
class XML_ElementParser;
// A font request and the metrics of the font it opened.
struct FontDescriptor {
  char name[64]; // terminated
  int16 size;
  int16 style;
  char file[64];        // "#" and the font family's resource id
  int16 height;         // ascent + leading
  int16 line_height;    // ascent + descent + leading
  int16 ascent, descent, leading;
  int16 widths[256];    // each character's advance in the style
  sdl_font_info* info;  // none until opened
};
// Opens a descriptor that has no font yet.
void font_spec_first_open(FontDescriptor& font);
// The shared "font" element, and the descriptors it changes.
XML_ElementParser* get_font_parser();
void bind_font_parser(FontDescriptor* list, int count);

#endif
