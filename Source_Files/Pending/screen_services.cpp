// Stand-ins for the screen and HUD: fades, pictures, the HUD panel, text
// drawing, terminals, the overhead map and the root element parsers.
#include "fades.h"
#include "game_window.h"
#include "images.h"
#include "motion_sensor.h"
#include "overhead_map.h"
#include "sdl_fonts.h"
#include "screen.h"
#include "terminals.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include "standin_hooks.h"
#include "accept_any_parser.h"
#include "standin_font.h"
#include "screen_drawing.h"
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

// Stands in for the scenario's pictures until the images are built.
void attach_scenario_images(FileSpecifier&) { report_standin_call("attach_scenario_images", {}); }

// Stands in for the motion sensor until the HUD is built.
void clear_motion_sensor(int16 player_index) { report_standin_call("clear_motion_sensor", {player_index}); }

// Stand in for the view's fades and folds.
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

// Stands in for the in-game interface's start: there is none yet.
void init_game_interface() {}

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

// Stand in for the HUD panel.
void draw_panels() { standin_says("draw_panels"); }
void scroll_inventory(int16 direction) { standin_says("scroll_inventory", {direction}); }


// Stands in for the overhead map's automap mode: the bits as exploring left them.
void apply_automap_mode() {}
void fill_screen_with_interface_color(int16 color_index) { standin_says("fill_screen_with_interface_color", {color_index}); }
void draw_view_font_text(const char* text, int16 x, int16 y, uint8 red, uint8 green, uint8 blue)
{
  report_standin_call("draw_view_font_text", {x, y, red, green, blue}, 0, text);
}
int16 view_font_text_width(const char* text) { return int16(6 * strlen(text)); }
int16 view_font_height() { return 12; }
int16 main_menu_button_at(int16 x, int16 y) { return int16(report_standin_call("main_menu_button_at", {x, y}, NONE)); }
bool track_main_menu_button(int16 item) { return standin_says("track_main_menu_button", {item}, 1); }

// Stand in for the start-up of this subsystem until it is built.
void initialize_fonts() { standin_says("initialize_fonts"); }
void init_interface_fonts() { standin_says("init_interface_fonts"); }
void initialize_terminal_manager() { standin_says("initialize_terminal_manager"); }
void initialize_fades() { standin_says("initialize_fades"); }
void initialize_images_manager() { standin_says("initialize_images_manager"); }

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


// Stand in for the HUD panel and its buffer: nothing is drawn, there is no
// buffer.
void redraw_interface_panel() { standin_says("redraw_interface_panel"); }
SDL_Surface* hud_buffer_surface() { return nullptr; }
void release_hud_buffer() {}

// Stands in for gamma correction: the colours as they are.
void gamma_correct_color_table(const color_table* source, color_table* corrected, int16)
{
  *corrected = *source;
}

// Stand in for drawing terminals and the overhead map: nothing is drawn.
void render_computer_interface(const screen_rectangle&) { standin_says("render_computer_interface"); }
void render_overhead_map(overhead_map_data* data) { standin_says("render_overhead_map", {data->mode, data->scale}); }

// Stand in for the drawing surface's switch: text goes where its caller says.
void redirect_drawing_to_world() {}
void restore_drawing_surface() {}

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
