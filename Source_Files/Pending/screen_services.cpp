// Stand-ins for the screen and HUD: the video surface and frame, fades,
// pictures, the HUD panel, text drawing, terminals and the root element
// parsers.
#include "fades.h"
#include "images.h"
#include "overhead_map.h"
#include "sdl_fonts.h"
#include "screen.h"
#include "terminals.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include "standin_hooks.h"
#include "accept_any_parser.h"
#include "standin_font.h"
#include "screen_drawing.h"
#include "preferences.h"
#include "shapes.h"
#include "csalerts.h"
#include "ColorParser.h"
#include "resource_manager.h"

void (*standin_terminal_records_read)(const uint8*, int32) = nullptr;
void (*standin_terminal_states_read)(const uint8*, int16) = nullptr;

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

// Stand in for the terminals' players: nobody reads a terminal unless a
// test says.
bool player_at_terminal(int16 player_index)
{
  return report_standin_call("player_at_terminal", {player_index}, false) != 0;
}
void terminal_handle_keys(int16 player_index, uint32 action_flags)
{
  report_standin_call("terminal_handle_keys", {player_index, int32(action_flags)});
}
void count_down_terminal_phase(int16 player_index)
{
  report_standin_call("count_down_terminal_phase", {player_index});
}
void leave_terminal(int16 player_index) { report_standin_call("leave_terminal", {player_index}); }
void kick_player_from_terminal(int16 player_index)
{
  report_standin_call("kick_player_from_terminal", {player_index});
}
void mark_terminal_dirty(int16 player_index) { report_standin_call("mark_terminal_dirty", {player_index}); }

// Stands in for opening a terminal: nothing is shown.
void open_terminal(int16 player_index, int16 terminal_id, int16 completion_state)
{
  report_standin_call("open_terminal", {player_index, terminal_id, completion_state});
}

namespace {
// The level's terminal records as they came, for saved games to store again.
std::vector<uint8>& terminal_records()
{
  static std::vector<uint8> records;
  return records;
}
} // namespace

// Stands in for the terminals' records until the terminals are built: the
// bytes are kept as they came.
void unpack_terminal_records(const uint8* data, int32 length)
{
  if (data && length > 0)
    terminal_records().assign(data, data + length);
  else
    terminal_records().clear();
  if (standin_terminal_records_read)
    standin_terminal_records_read(data, length);
}
int32 packed_terminal_data_size() { return int32(terminal_records().size()); }
void pack_terminal_records(uint8* buffer, int32 size)
{
  if (size > 0 && size_t(size) <= terminal_records().size())
    memcpy(buffer, terminal_records().data(), size_t(size));
}

// Stands in for packing the players' terminal states: nobody reads one.
void save_player_terminal_states(uint8* buffer, int16 player_count)
{
  if (player_count > 0)
    memset(buffer, 0, size_t(player_count) * SIZEOF_player_terminal_data);
}

// Stands in for the players' terminal states: nothing is kept.
void load_player_terminal_states(const uint8* data, int16 player_count)
{
  if (standin_terminal_states_read)
    standin_terminal_states_read(data, player_count);
}

// The screen's root element parsers accept their content silently until they are built.
XML_ElementParser* overhead_map_parser_tree()
{
  static XML_AcceptAnyParser parser("overhead_map");
  return &parser;
}

XML_ElementParser* faders_parser_tree()
{
  static XML_AcceptAnyParser parser("faders");
  return &parser;
}

// Stands in for the screen's glyph measure.
int glyph_advance(uint8 character, const sdl_font_info* font, uint16 style)
{
  if (!font || character < font->first_character || character > font->last_character)
    return 0;
  return font->advance + ((style & styleBold) ? 1 : 0);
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

// Stands in for the overhead map's automap mode: the bits as exploring left them.
void apply_automap_mode() {}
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

// Stand in for the start-up of this subsystem until it is built.
void initialize_fonts() { standin_says("initialize_fonts"); }
// Stands in for opening the screen: the world's depth follows the mode's, as
// the shapes need it to choose their versions (16 bits where the mode's is
// not one the world can have).
void initialize_screen(screen_mode_data* mode)
{
  standin_says("initialize_screen");
  const int16 depth = mode && (mode->bit_depth == 8 || mode->bit_depth == 32) ? mode->bit_depth : int16(16);
  set_world_pixel_format(depth, depth);
}
void init_interface_fonts() { standin_says("init_interface_fonts"); }
void initialize_terminal_manager() { standin_says("initialize_terminal_manager"); }
void initialize_fades() { standin_says("initialize_fades"); }
void initialize_images_manager() { standin_says("initialize_images_manager"); }

// Stands in for the screen's blanking: nothing is drawn.
void blank_screen() { report_standin_call("blank_screen", {}); }

// Stands in for the text measure: the sum of the glyph advances.
int text_pixel_width(const char* text, const sdl_font_info* font, uint16 style)
{
  int width = 0;
  for (const char* c = text; *c; ++c)
    width += glyph_advance(uint8(*c), font, style);
  return width;
}

// Stands in for drawing text: reported with its place and pixel, nothing drawn.
int draw_text_string(SDL_Surface*, const char* text, size_t length, int16 x, int16 y, uint32 pixel,
                     const sdl_font_info* font, uint16 style)
{
  std::string shown(text, length);
  report_standin_call("draw_text_string", {x, y, int32(pixel)}, 0, shown.c_str());
  return text_pixel_width(shown.c_str(), font, style);
}

// Stands in for the terminals' keys: what a test sets.
uint32 standin_terminal_keys = 0;
uint32 terminal_key_flags(const uint8*) { return standin_terminal_keys; }

// Stand in for the screen's field of view.
void set_fov_target_extra(bool extra) { report_standin_call("set_fov_target_extra", {extra}); }
void restore_default_fov() { report_standin_call("restore_default_fov", {}); }

// Stands in for opening a font: every descriptor gets the one font of
// fixed-width glyphs, 12 high.
void font_spec_first_open(FontDescriptor& font)
{
  static sdl_font_info standin = {32, 126, 7};
  font.info = &standin;
  font.ascent = 9;
  font.descent = 3;
  font.leading = 0;
  font.height = 9;
  font.line_height = 12;
  for (int c = 0; c < 256; ++c)
    font.widths[c] = int16(glyph_advance(uint8(c), &standin, uint16(font.style)));
}

// Stand in for the shared "font" element: it takes anything, and its
// binding is only reported.
XML_ElementParser* get_font_parser()
{
  static XML_AcceptAnyParser parser("font");
  return &parser;
}
void bind_font_parser(FontDescriptor*, int count) { report_standin_call("bind_font_parser", {count}); }

// Stand in for the screen's view sizes: every size has the HUD; the HUD's
// blit is only reported.
bool game_window_is_full_screen() { return false; }
void flag_hud_blit() { report_standin_call("flag_hud_blit", {}); }

// Stand in for the images file's pictures: none.
bool images_file_picture(int16 id, ResourceBlock&) { return standin_says("images_file_picture", {id}); }
SDL_Surface* picture_resource_to_surface(ResourceBlock&) { return nullptr; }

// Stand in for the interface rectangles: the built-in ones.
screen_rectangle* interface_rectangle_at(int16 index)
{
  static screen_rectangle rectangles[NUMBER_OF_INTERFACE_RECTANGLES] = {
      {326, 300, 338, 473}, {464, 398, 475, 578}, {464, 181, 475, 361}, {338, 17, 0, 0},  {0, 0, 0, 0},
      {352, 204, 454, 384}, {352, 384, 454, 596}, {179, 101, 210, 268}, {221, 25, 253, 238}, {263, 11, 294, 223},
      {301, 38, 333, 236},  {304, 421, 331, 563}, {386, 231, 413, 406}, {345, 363, 372, 516}, {344, 83, 374, 271},
      {206, 246, 347, 382}, {263, 500, 294, 585}, {0, 0, 0, 0},         {0, 0, 0, 0}};
  vassert(index >= 0 && index < NUMBER_OF_INTERFACE_RECTANGLES);
  return &rectangles[index];
}
// Stand in for the interface fonts: the stand-in font's 12-pixel lines and
// 7-pixel characters.
int16 interface_font_line_height(int16) { return 12; }
int16 interface_text_width(const char* text, int16) { return int16(7 * strlen(text)); }

// Stand in for the drawing layer: nothing is drawn.
void redirect_drawing_to_hud() {}
void restore_drawing_surface() {}
void draw_shape_in_rect(uint16, const screen_rectangle*, const screen_rectangle*) {}
void draw_shape_at(uint16, int16, int16) {}
void fill_rect_with_interface_color(const screen_rectangle*, int16) {}
void frame_interface_rect(const screen_rectangle*, int16) {}
void draw_text_in_rect(const char*, const screen_rectangle*, int16, int16, int16) {}
XML_ElementParser* get_interface_rect_parser()
{
  static XML_AcceptAnyParser parser("rect");
  return &parser;
}
// Stand in for the interface colours: the shared colour element fills a
// table of its own.
void bind_interface_color_and_font_parsers()
{
  static rgb_color colors[NumInterfaceColors];
  bind_color_parser(colors, NumInterfaceColors);
}
