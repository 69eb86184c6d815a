// Stands in for the element parsers of players, weapons and damage kicks until they are built.
#include "accept_any_parser.h"
#include "monsters.h"
#include "player.h"
#include "weapons.h"

XML_ElementParser* player_parser_tree()
{
  static XML_AcceptAnyParser parser("player");
  return &parser;
}

XML_ElementParser* weapons_parser_tree()
{
  static XML_AcceptAnyParser parser("weapons");
  return &parser;
}

XML_ElementParser* damage_kicks_parser_tree()
{
  static XML_AcceptAnyParser parser("damage_kicks");
  return &parser;
}
