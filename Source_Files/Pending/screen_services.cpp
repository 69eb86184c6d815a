// Stand-ins for the screen and HUD: fades, pictures and the root element
// parsers.
#include "fades.h"
#include "images.h"
#include "overhead_map.h"
#include "sdl_fonts.h"
#include "screen.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include "standin_hooks.h"
#include "accept_any_parser.h"
#include "screen_drawing.h"
#include "preferences.h"
#include "shapes.h"
#include "ColorParser.h"
#include "cscluts.h"
#include "world.h"
#include <SDL.h>

// Stands in for the scenario's pictures until the images are built.
void attach_scenario_images(FileSpecifier&) { report_standin_call("attach_scenario_images", {}); }

// Stand in for the view's fades and folds.
void start_world_fade(int16 fade_type) { report_standin_call("start_world_fade", {fade_type}); }
void set_liquid_fade_effect(int16 fade_effect) { report_standin_call("set_liquid_fade_effect", {fade_effect}); }

XML_ElementParser* faders_parser_tree()
{
  static XML_AcceptAnyParser parser("faders");
  return &parser;
}

// Stands in for the screen fades: none runs.
bool step_screen_fade()
{
  report_standin_call("step_screen_fade", {});
  return false;
}
void end_screen_fade() { report_standin_call("end_screen_fade", {}); }

// Stand in for the colour fades: each ends at once.
void run_screen_fade(int16 type) { standin_says("run_screen_fade", {type}); }
void begin_screen_fade(int16 type) { standin_says("begin_screen_fade", {type}); }
bool screen_fade_running() { return standin_says("screen_fade_running"); }
void show_world_colors() { standin_says("show_world_colors"); }
void force_liquid_effect_updates(int16 count) { standin_says("force_liquid_effect_updates", {count}); }

// Stand in for the images file and the map file's pictures: none.
bool images_picture_exists(int16 picture) { return standin_says("images_picture_exists", {picture}); }
bool build_picture_color_table(int16 picture) { return standin_says("build_picture_color_table", {picture}); }
void draw_full_screen_picture(int16 picture) { standin_says("draw_full_screen_picture", {picture}); }
bool scenario_picture_exists(int16 picture) { return standin_says("scenario_picture_exists", {picture}); }
void show_scenario_picture(int16 picture, bool slow) { standin_says("show_scenario_picture", {picture, slow}); }

// Stand in for the interface's screen fills, the view font's text and the
// main menu's buttons.
void fill_screen_with_interface_color(int16 color_index) { standin_says("fill_screen_with_interface_color", {color_index}); }
void draw_view_font_text(const char* text, int16 x, int16 y, uint8 red, uint8 green, uint8 blue)
{
  report_standin_call("draw_view_font_text", {x, y, red, green, blue}, 0, text);
}
int16 view_font_text_width(const char* text) { return int16(6 * strlen(text)); }
int16 view_font_height() { return 12; }
int16 main_menu_button_at(int16 x, int16 y) { return int16(report_standin_call("main_menu_button_at", {x, y}, NONE)); }
bool track_main_menu_button(int16 item) { return standin_says("track_main_menu_button", {item}, 1); }

void initialize_fades() { standin_says("initialize_fades"); }
void initialize_images_manager() { standin_says("initialize_images_manager"); }

// Stands in for gamma correction: the colours as they are.
void gamma_correct_color_table(const color_table* source, color_table* corrected, int16)
{
  *corrected = *source;
}

// Stand in for the scenario's pictures: none, unless a test says.
bool scenario_picture(int16 id, ResourceBlock&) { return standin_says("scenario_picture", {id}); }
SDL_Surface* picture_resource_to_surface(ResourceBlock&) { return nullptr; }
SDL_Surface* scale_surface(SDL_Surface* surface, int16 width, int16 height)
{
  return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, surface->format->BitsPerPixel, surface->format->Rmask,
                              surface->format->Gmask, surface->format->Bmask, surface->format->Amask);
}

// Stand in for the images file's pictures: none.
bool images_file_picture(int16 id, ResourceBlock&) { return standin_says("images_file_picture", {id}); }
