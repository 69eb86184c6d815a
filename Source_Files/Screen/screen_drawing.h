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
struct rgb_color;
struct world_point2d;
// A rectangle on a surface: right and bottom exclusive.
struct screen_rectangle {
  int16 top, left, bottom, right;
};
// The surface the drawing operations without a surface of their own use.
extern SDL_Surface* draw_surface;
// Limits text, polygons and lines to the rectangle; a top below 0 removes
// the limit.
void limit_drawing_to_rect(int16 top, int16 left, int16 bottom, int16 right);
void fill_rect_with_interface_color(const screen_rectangle* rectangle, int16 color_index);
void draw_text_in_rect(const char* text, const screen_rectangle* rectangle, int16 flags, int16 font_index,
                       int16 color_index);
void interface_color_to_sdl(int16 color_index, uint8& red, uint8& green, uint8& blue);
void player_color_rgb(int16 color_index, rgb_color& color);
const sdl_font_info* interface_font_info(int16 font_index);
uint16 interface_font_style(int16 font_index);
int16 interface_font_line_height(int16 font_index);
// Polygons and lines in a pixel of the surface's format.
void fill_polygon(SDL_Surface* surface, const world_point2d* points, int count, uint32 pixel);
void draw_line(SDL_Surface* surface, const world_point2d& first, const world_point2d& second, uint32 pixel,
               int16 pen_width);

#endif
