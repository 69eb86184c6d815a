// 2-D drawing: the interface tables (rectangles, colours, fonts), the
// drawing surface and its clipping, rectangles, shapes, text, polygons and
// lines.
#ifndef CORVANE_SCREEN_DRAWING_H
#define CORVANE_SCREEN_DRAWING_H

#include <cstddef>

#include "ColorParser.h"
#include "cstypes.h"

struct SDL_Surface;
struct SDL_Color;
struct sdl_font_info;
struct world_point2d;
class XML_ElementParser;

// Rectangles in the interface form; right and bottom lie outside.
struct screen_rectangle {
  int16 top, left, bottom, right;
};
inline int16 RECTANGLE_WIDTH(const screen_rectangle* r) { return int16(r->right - r->left); }
inline int16 RECTANGLE_HEIGHT(const screen_rectangle* r) { return int16(r->bottom - r->top); }

// ---- Interface tables ----

const int NUMBER_OF_INTERFACE_RECTANGLES = 19; // 0-6 the HUD's, 7-18 the main menu's
const int NumInterfaceColors = 26;
const int NUMBER_OF_PLAYER_COLORS = 8; // interface colours 6 to 13
const int NUMBER_OF_INTERFACE_FONTS = 7;

screen_rectangle* interface_rectangle_at(int16 index);
// The colour's components shifted down to bytes.
void interface_color_to_sdl(int16 color_index, SDL_Color& color);
// Interface colour 6 + index.
void player_color_rgb(int16 index, rgb_color& color);
rgb_color* interface_color_list();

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

// Opens the seven interface fonts, at start-up.
void open_interface_fonts();
// Tests and tools: closes them, as before start-up; the descriptors keep
// what the configuration set.
void close_interface_fonts();
sdl_font_info* interface_font_info(int16 font_index);
uint16 interface_font_style(int16 font_index);
int16 interface_font_line_height(int16 font_index);
int interface_text_width(int16 font_index, const char* text);

// Opens a descriptor that has no font yet.
void font_spec_first_open(FontDescriptor& font);
// Releases the descriptor's font and opens the one it names now.
void font_spec_update(FontDescriptor& font);
// Name, size, style and file.
void copy_font_spec(FontDescriptor& destination, const FontDescriptor& source);
// From the widths kept in the descriptor.
int string_pixel_width(const FontDescriptor& font, const char* text);

// The shared "font" element, and the descriptors it changes; a count below
// 1 means one descriptor without "index".
XML_ElementParser* get_font_parser();
void bind_font_parser(FontDescriptor* list, int count);
// The "rect" element over the interface rectangles.
XML_ElementParser* get_interface_rect_parser();
// The "color" and "font" elements over the interface colours and fonts.
void bind_interface_color_and_font_parsers();

// ---- The drawing surface and its clipping ----

// The surface drawing goes to: the video surface unless redirected.
SDL_Surface* current_drawing_surface();
// One level deep: each is followed by restore_drawing_surface.
void redirect_drawing_to_screen();
void redirect_drawing_to_world();
void redirect_drawing_to_hud();
void redirect_drawing_to_surface(SDL_Surface* surface);
void restore_drawing_surface();

// Limits text, polygons and lines to the rectangle; a top with bit 15 set
// removes the limit.
void limit_drawing_to_rect(int16 top, int16 left, int16 bottom, int16 right);
// The limit, or none.
const screen_rectangle* drawing_clip_rect();

// ---- Rectangles and shapes ----

// Blits the shape's source rectangle (all of it when none) to the
// destination's top left.
void draw_shape_in_rect(uint16 shape, const screen_rectangle* destination, const screen_rectangle* source);
void draw_shape_at(uint16 shape, int16 x, int16 y);
// The whole surface when the rectangle is none.
void fill_rect_with_interface_color(const screen_rectangle* rectangle, int16 color_index);
void fill_surface_with_color(int16 color_index);
void frame_interface_rect(const screen_rectangle* rectangle, int16 color_index);
void frame_sdl_rect(SDL_Surface* surface, int x, int y, int w, int h, uint32 pixel);

// ---- Text ----

// The text's width in pixels in the font.
int text_pixel_width(const char* text, const sdl_font_info* font, uint16 style);
int text_pixel_width_n(const char* text, size_t length, const sdl_font_info* font, uint16 style);
// How many leading characters fit the width.
size_t chars_fitting_width(const char* text, int width, const sdl_font_info* font, uint16 style);
// Draws length characters with the baseline at y; the total advance.
int draw_text_string(SDL_Surface* surface, const char* text, size_t length, int16 x, int16 y, uint32 pixel,
                     const sdl_font_info* font, uint16 style);

// Tests: told of each text draw_text_string is given, before it is drawn;
// returns the observer it replaces.
typedef void (*text_drawing_observer)(const char* text, size_t length, int16 x, int16 y, uint32 pixel);
text_drawing_observer set_text_drawing_observer(text_drawing_observer observer);

// Flags of draw_text_in_rect.
enum {
  _center_horizontal = 0x01,
  _center_vertical = 0x02,
  _right_justified = 0x04,
  _top_justified = 0x08,
  _wrap_text = 0x20
};
// Draws the text in an interface font and colour inside the rectangle of
// the drawing surface.
void draw_text_in_rect(const char* text, const screen_rectangle* rectangle, int16 flags, int16 font_index,
                       int16 color_index);

// ---- Polygons and lines, in a pixel value of the surface's format ----

void fill_polygon(SDL_Surface* surface, const world_point2d* points, int count, uint32 pixel);
// A pen width above 1 draws the area a square of that side sweeps.
void draw_line(SDL_Surface* surface, const world_point2d* first, const world_point2d* second, uint32 pixel,
               int pen_width);

#endif
