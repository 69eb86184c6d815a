// Stand-ins for the screen and HUD: terminal records, the players' terminal
// states, the glyph measure and the root element parsers.
#include "fades.h"
#include "game_window.h"
#include "motion_sensor.h"
#include "overhead_map.h"
#include "sdl_fonts.h"
#include "terminals.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"
#include "standin_font.h"

void (*standin_terminal_records_read)(const uint8*, int32) = nullptr;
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

// Stands in for the in-game interface's start: there is none yet.
void init_game_interface() {}

// Stands in for the HUD: nothing is drawn.
void update_hud(int16 ticks_elapsed) { standin_step("update_hud", ticks_elapsed); }

// Stands in for the screen fades: none runs.
bool step_screen_fade()
{
  standin_step("step_screen_fade");
  return false;
}
void end_screen_fade() { standin_step("end_screen_fade"); }
void set_liquid_fade_effect(int16 fade_effect) { standin_step("set_liquid_fade_effect", fade_effect); }
