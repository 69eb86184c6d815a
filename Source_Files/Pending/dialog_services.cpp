// Stand-in for the player name element.
#include "player_name.h"
#include "accept_any_parser.h"
#include "standin_hooks.h"

// Stands in for the "player_name" element, accepting its content silently.
XML_ElementParser* get_player_name_parser()
{
  static XML_AcceptAnyParser parser("player_name");
  return &parser;
}
