// Stand-ins for the preference dialogs and the player name element.
#include "preferences_dialogs.h"
#include "player_name.h"
#include "accept_any_parser.h"
#include "standin_hooks.h"

// Stands in for the "player_name" element, accepting its content silently.
XML_ElementParser* get_player_name_parser()
{
  static XML_AcceptAnyParser parser("player_name");
  return &parser;
}

// Stands in for the preference dialogs.
void preferences_dialog(void*) { standin_says("preferences_dialog"); }
