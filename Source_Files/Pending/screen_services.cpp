// Stand-ins for the screen and HUD: terminal records, the players' terminal
// states, the glyph measure and the root element parsers.
#include <cstdarg>
#include <cstdio>

#include "fades.h"
#include "game_window.h"
#include "screen.h"
#include "motion_sensor.h"
#include "overhead_map.h"
#include "sdl_fonts.h"
#include "terminals.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"
#include "standin_font.h"

void (*standin_terminal_records_read)(const uint8*, int32) = nullptr;
void (*standin_screen_message_shown)(const char*) = nullptr;

namespace {
void told(const char* name, int32 first, int32 second)
{
  if (standin_service_called)
    standin_service_called(name, first, second);
}
} // namespace

// Stands in for the world fades: nothing is shown.
void start_world_fade(int16 fade_type) { told("start_world_fade", fade_type, 0); }

// Stand in for the HUD's redraw marks: there is no HUD.
void inventory_item_changed(int16 player_index, int16 item_type)
{
  told("inventory_item_changed", player_index, item_type);
}
void flag_energy_redraw() {}
void flag_oxygen_redraw() {}

// Stands in for the screen messages: the text is only formatted.
void show_screen_message(const char* format, ...)
{
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  if (standin_screen_message_shown)
    standin_screen_message_shown(text);
}

// Stands in for opening a terminal: nothing is shown.
void open_terminal(int16 player_index, int16 terminal_id, int16)
{
  told("open_terminal", player_index, terminal_id);
}
void (*standin_terminal_states_read)(const uint8*, int16) = nullptr;

// Stands in for the terminals' unpacking: nothing is kept.
void unpack_terminal_records(const uint8* data, int32 length)
{
  if (standin_terminal_records_read)
    standin_terminal_records_read(data, length);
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
