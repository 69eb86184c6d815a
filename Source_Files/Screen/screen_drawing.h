// Text drawn straight onto a surface.
#ifndef CORVANE_SCREEN_DRAWING_H
#define CORVANE_SCREEN_DRAWING_H

#include <cstddef>

#include "cstypes.h"

struct SDL_Surface;
struct sdl_font_info;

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

// Declared ahead of its module.
// An interface rectangle: top, left, bottom, right.
struct screen_rectangle {
  int16 top, left, bottom, right;
};
const int16 NUMBER_OF_INTERFACE_RECTANGLES = 19;
const int16 NumInterfaceColors = 26;
screen_rectangle* interface_rectangle_at(int16 index);
int16 interface_font_line_height(int16 font_index);
int16 interface_text_width(const char* text, int16 font_index);
// Drawing goes to the HUD buffer until it is restored.
void redirect_drawing_to_hud();
void restore_drawing_surface();
// Shapes unlit, rectangles and text on the drawing surface; a source of null
// blits the whole shape.
void draw_shape_in_rect(uint16 shape, const screen_rectangle* destination, const screen_rectangle* source);
void draw_shape_at(uint16 shape, int16 x, int16 y);
void fill_rect_with_interface_color(const screen_rectangle* rectangle, int16 color_index);
void frame_interface_rect(const screen_rectangle* rectangle, int16 color_index);
void draw_text_in_rect(const char* text, const screen_rectangle* rectangle, int16 flags, int16 font_index,
                       int16 color_index);
// The "rect" element, bound to the interface rectangles; the shared colour
// and font elements bound to the interface colours and fonts.
XML_ElementParser* get_interface_rect_parser();
void bind_interface_color_and_font_parsers();

#endif
