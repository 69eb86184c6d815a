// Stand-ins for the screen and HUD: terminal records, the players' terminal
// states, the glyph measure and the root element parsers.
#include "fades.h"
#include "game_window.h"
#include "motion_sensor.h"
#include "overhead_map.h"
#include "sdl_fonts.h"
#include "terminals.h"
#include "standin_records.h"
#include "accept_any_parser.h"

namespace {
std::vector<uint8> terminal_records;
std::vector<uint8> terminal_states;
} // namespace

// Stands in for the terminals' unpacking: the bytes are only kept.
void unpack_terminal_records(const uint8* data, int32 length)
{
  if (data && length > 0)
    terminal_records.assign(data, data + length);
  else
    terminal_records.clear();
}

// Stands in for the players' terminal states: the bytes are only kept.
void load_player_terminal_states(const uint8* data, int16 player_count)
{
  if (data && player_count > 0)
    terminal_states.assign(data, data + size_t(player_count) * SIZEOF_player_terminal_data);
  else
    terminal_states.clear();
}

const std::vector<uint8>& pending_terminal_records() { return terminal_records; }
const std::vector<uint8>& pending_player_terminal_states() { return terminal_states; }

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
