// Stands in for the dialogs' "theme" and "player_name" element parsers until they are built.
#include "accept_any_parser.h"

XML_ElementParser* build_theme_parser_tree()
{
  static XML_AcceptAnyParser parser("theme");
  return &parser;
}

XML_ElementParser* get_player_name_parser()
{
  static XML_AcceptAnyParser parser("player_name");
  return &parser;
}
