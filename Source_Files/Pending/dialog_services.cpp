// Stand-ins for the start-level chooser and the player name element.
#include "player_name.h"
#include "game_flow.h"
#include "game_wad.h"
#include "accept_any_parser.h"
#include "standin_hooks.h"

// Stands in for the "player_name" element, accepting its content silently.
XML_ElementParser* get_player_name_parser()
{
  static XML_AcceptAnyParser parser("player_name");
  return &parser;
}

// Stands in for the start-level chooser, which takes the first level.
int16 run_start_level_dialog(const std::vector<entry_point>& levels)
{
  return int16(report_standin_call("run_start_level_dialog", {int32(levels.size())}, levels.empty() ? -1 : 0));
}
