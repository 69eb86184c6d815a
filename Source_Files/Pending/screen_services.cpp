// Stand-ins for the screen and HUD: the HUD panel and its
// buffer, and the root element parsers.
#include "fades.h"
#include "game_window.h"
#include "images.h"
#include "motion_sensor.h"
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

// Stands in for the motion sensor until the HUD is built.
void clear_motion_sensor(int16 player_index) { report_standin_call("clear_motion_sensor", {player_index}); }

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

// Stands in for the in-game interface's start: there is none yet.
void init_game_interface() {}

// Stand in for the screen's colours.
void show_world_colors() { standin_says("show_world_colors"); }

// Stand in for the HUD panel.
void draw_panels() { standin_says("draw_panels"); }
void scroll_inventory(int16 direction) { standin_says("scroll_inventory", {direction}); }

void fill_screen_with_interface_color(int16 color_index) { standin_says("fill_screen_with_interface_color", {color_index}); }
void draw_view_font_text(const char* text, int16 x, int16 y, uint8 red, uint8 green, uint8 blue)
{
  report_standin_call("draw_view_font_text", {x, y, red, green, blue}, 0, text);
}
int16 view_font_text_width(const char* text) { return int16(6 * strlen(text)); }
int16 view_font_height() { return 12; }
int16 main_menu_button_at(int16 x, int16 y) { return int16(report_standin_call("main_menu_button_at", {x, y}, NONE)); }
bool track_main_menu_button(int16 item) { return standin_says("track_main_menu_button", {item}, 1); }

// Stand in for the HUD panel and its buffer: nothing is drawn, there is no
// buffer.
void redraw_interface_panel() { standin_says("redraw_interface_panel"); }
SDL_Surface* hud_buffer_surface() { return nullptr; }
void release_hud_buffer() {}
