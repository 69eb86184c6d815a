// Stand-ins for the screen and HUD: the video surface and frame, fades,
// pictures, the HUD panel, text drawing, terminals and the root element
// parsers.
#include "fades.h"
#include "game_window.h"
#include "images.h"
#include "motion_sensor.h"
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
#include "preferences.h"
#include "shapes.h"
#include "cscluts.h"

void (*standin_terminal_records_read)(const uint8*, int32) = nullptr;
void (*standin_terminal_states_read)(const uint8*, int16) = nullptr;

// Stand in for the HUD: nothing is drawn.
void update_hud(int16 ticks_elapsed) { report_standin_call("update_hud", {ticks_elapsed}); }
void flag_weapon_redraw() { report_standin_call("flag_weapon_redraw", {}); }
void flag_ammo_redraw() { report_standin_call("flag_ammo_redraw", {}); }
void flag_energy_redraw() { report_standin_call("flag_energy_redraw", {}); }
void flag_oxygen_redraw() { report_standin_call("flag_oxygen_redraw", {}); }
void inventory_item_changed(int16 player_index, int16 item_type)
{
  report_standin_call("inventory_item_changed", {player_index, item_type});
}
void force_inventory_screen(int16 player_index, int16 screen)
{
  report_standin_call("force_inventory_screen", {player_index, screen});
}
void request_interface_collection(bool load) { report_standin_call("request_interface_collection", {load}); }
void set_microphone_indicator(bool on) { report_standin_call("set_microphone_indicator", {on}); }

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

// Stands in for the motion sensor until the HUD is built.
void clear_motion_sensor(int16 player_index) { report_standin_call("clear_motion_sensor", {player_index}); }

// Stand in for the view's fades and folds.
void begin_fold_effect(bool leaving) { report_standin_call("begin_fold_effect", {leaving}); }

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

// The screen and HUD's root element parsers accept their content silently until they are built.
XML_ElementParser* interface_parser_tree()
{
  static XML_AcceptAnyParser parser("interface");
  return &parser;
}

XML_ElementParser* motion_sensor_parser_tree()
{
  static XML_AcceptAnyParser parser("motion_sensor");
  return &parser;
}

XML_ElementParser* overhead_map_parser_tree()
{
  static XML_AcceptAnyParser parser("overhead_map");
  return &parser;
}

// Stands in for the in-game interface's start: there is none yet.
void init_game_interface() {}

// Stand in for the screen's colours.
void show_world_colors() { standin_says("show_world_colors"); }
void change_gamma_level(int16 level) { standin_says("change_gamma_level", {level}); }

// Stand in for the HUD panel.
void draw_panels() { standin_says("draw_panels"); }
void scroll_inventory(int16 direction) { standin_says("scroll_inventory", {direction}); }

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

// Stands in for opening the screen: the world's depth follows the mode's, as
// the shapes need it to choose their versions (16 bits where the mode's is
// not one the world can have).
void initialize_screen(screen_mode_data* mode)
{
  standin_says("initialize_screen");
  const int16 depth = mode && (mode->bit_depth == 8 || mode->bit_depth == 32) ? mode->bit_depth : int16(16);
  set_world_pixel_format(depth, depth);
}
void initialize_terminal_manager() { standin_says("initialize_terminal_manager"); }

// Stands in for the screen's blanking: nothing is drawn.
void blank_screen() { report_standin_call("blank_screen", {}); }

// Stands in for the terminals' keys: what a test sets.
uint32 standin_terminal_keys = 0;
uint32 terminal_key_flags(const uint8*) { return standin_terminal_keys; }

// Stand in for the screen's field of view.
void set_fov_target_extra(bool extra) { report_standin_call("set_fov_target_extra", {extra}); }
void restore_default_fov() { report_standin_call("restore_default_fov", {}); }

// Stand in for the world surface and the HUD buffer: none, so drawing
// redirected there draws nothing.
SDL_Surface* world_pixels_surface() { return nullptr; }
SDL_Surface* hud_buffer_surface() { return nullptr; }

// Stand in for the screen's colour tables: kept, never shown.
namespace {
color_table standin_world_colors = {0, {}};
color_table standin_visible_colors = {0, {}};
} // namespace
color_table* world_color_table = &standin_world_colors;
color_table* visible_color_table = &standin_visible_colors;
void push_colors_to_display(color_table*) {}
