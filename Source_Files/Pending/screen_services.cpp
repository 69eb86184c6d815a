// Stand-ins for the screen: the world colours shown again, the interface's
// screen fills, the view font's text and the main menu's buttons.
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

// Stand in for showing the world colours again.
void show_world_colors() { standin_says("show_world_colors"); }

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

