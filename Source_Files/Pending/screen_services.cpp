// Stand-ins for the screen and HUD: the video surface and frame, fades,
// pictures, the view sizes, and the root element parsers.
#include "fades.h"
#include "images.h"
#include "overhead_map.h"
#include "sdl_fonts.h"
#include "screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include "standin_hooks.h"
#include "accept_any_parser.h"
#include "screen_drawing.h"
#include "preferences.h"
#include "shapes.h"
#include "ColorParser.h"
#include "world.h"
#include <SDL.h>


// Stands in for the screen messages: the text is only reported.
void show_screen_message(const char* format, ...)
{
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  report_standin_call("show_screen_message", {}, 0, text);
}

// Stands in for the scenario's pictures until the images are built.
void attach_scenario_images(FileSpecifier&) { report_standin_call("attach_scenario_images", {}); }

// Stand in for the view's fades and folds.
void begin_fold_effect(bool leaving) { report_standin_call("begin_fold_effect", {leaving}); }
void start_world_fade(int16 fade_type) { report_standin_call("start_world_fade", {fade_type}); }
void set_liquid_fade_effect(int16 fade_effect) { report_standin_call("set_liquid_fade_effect", {fade_effect}); }




// The screen's root element parsers accept their content silently until they are built.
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
void change_gamma_level(int16 level) { standin_says("change_gamma_level", {level}); }
void force_liquid_effect_updates(int16 count) { standin_says("force_liquid_effect_updates", {count}); }

// Stand in for the images file and the map file's pictures: none.
bool images_picture_exists(int16 picture) { return standin_says("images_picture_exists", {picture}); }
bool build_picture_color_table(int16 picture) { return standin_says("build_picture_color_table", {picture}); }
void draw_full_screen_picture(int16 picture) { standin_says("draw_full_screen_picture", {picture}); }
bool scenario_picture_exists(int16 picture) { return standin_says("scenario_picture_exists", {picture}); }
void show_scenario_picture(int16 picture, bool slow) { standin_says("show_scenario_picture", {picture, slow}); }

// Stand in for the screen: nothing is drawn; the surface is 640 by 480 and
// the view font 6 pixels a character, 12 high.
void render_screen(int16 ticks) { standin_says("render_screen", {ticks}); }
void render_terminal_view(world_view_state*) { standin_says("render_terminal_view"); }
void render_overhead_view(world_view_state*) { standin_says("render_overhead_view"); }

// Stand in for the overhead map's zoom.
bool zoom_overhead_map_out() { return standin_says("zoom_overhead_map_out"); }
bool zoom_overhead_map_in() { return standin_says("zoom_overhead_map_in"); }

void reset_screen() { standin_says("reset_screen"); }
void enter_screen() { standin_says("enter_screen"); }
void exit_screen() { standin_says("exit_screen"); }
void darken_world_window() { standin_says("darken_world_window"); }
void screen_refresh_hook() { standin_says("screen_refresh_hook"); }
void change_screen_mode(screen_mode_data*, bool) { standin_says("change_screen_mode"); }
bool screen_mode_in_use_is_fullscreen() { return false; }
void toggle_fullscreen() { standin_says("toggle_fullscreen"); }
void set_tunnel_vision(bool on) { standin_says("set_tunnel_vision", {on}); }
bool tunnel_vision_on() { return false; }
void fill_screen_with_interface_color(int16 color_index) { standin_says("fill_screen_with_interface_color", {color_index}); }
void fill_video_surface_black() { standin_says("fill_video_surface_black"); }
void draw_view_font_text(const char* text, int16 x, int16 y, uint8 red, uint8 green, uint8 blue)
{
  report_standin_call("draw_view_font_text", {x, y, red, green, blue}, 0, text);
}
int16 view_font_text_width(const char* text) { return int16(6 * strlen(text)); }
int16 view_font_height() { return 12; }
int16 video_surface_width() { return 640; }
int16 video_surface_height() { return 480; }
int16 main_menu_button_at(int16 x, int16 y) { return int16(report_standin_call("main_menu_button_at", {x, y}, NONE)); }
bool track_main_menu_button(int16 item) { return standin_says("track_main_menu_button", {item}, 1); }
bool screen_as_bmp(std::vector<uint8>&) { return false; }

// Stands in for opening the screen: the world's depth follows the mode's, as
// the shapes need it to choose their versions (16 bits where the mode's is
// not one the world can have).
void initialize_screen(screen_mode_data* mode)
{
  standin_says("initialize_screen");
  const int16 depth = mode && (mode->bit_depth == 8 || mode->bit_depth == 32) ? mode->bit_depth : int16(16);
  set_world_pixel_format(depth, depth);
}
void initialize_fades() { standin_says("initialize_fades"); }
void initialize_images_manager() { standin_says("initialize_images_manager"); }

// Stands in for the screen's blanking: nothing is drawn.
void blank_screen() { report_standin_call("blank_screen", {}); }

// Stand in for the screen's field of view.
void set_fov_target_extra(bool extra) { report_standin_call("set_fov_target_extra", {extra}); }
void restore_default_fov() { report_standin_call("restore_default_fov", {}); }

// Stand in for the world surface: none, so drawing redirected there draws
// nothing.
SDL_Surface* world_pixels_surface() { return nullptr; }

// Stands in for the view sizes' places on the 640 by 480 screen.
void view_size_destination_rect(int16 size, screen_rectangle* r)
{
  static const screen_rectangle places[4] = {{80, 160, 240, 480}, {40, 80, 280, 560}, {0, 0, 320, 640}, {0, 0, 480, 640}};
  *r = places[size >= 0 && size < 4 ? size : 2];
}

// Stand in for the scenario's pictures: none, unless a test says.
bool scenario_picture(int16 id, ResourceBlock&) { return standin_says("scenario_picture", {id}); }
SDL_Surface* picture_resource_to_surface(ResourceBlock&) { return nullptr; }
SDL_Surface* scale_surface(SDL_Surface* surface, int16 width, int16 height)
{
  return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, surface->format->BitsPerPixel, surface->format->Rmask,
                              surface->format->Gmask, surface->format->Bmask, surface->format->Amask);
}

// Stand in for the screen's view sizes: every size has the HUD; the HUD's
// blit is only reported.
bool game_window_is_full_screen() { return false; }
void flag_hud_blit() { report_standin_call("flag_hud_blit", {}); }

// Stand in for the images file's pictures: none.
bool images_file_picture(int16 id, ResourceBlock&) { return standin_says("images_file_picture", {id}); }
