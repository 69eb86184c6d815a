// Stands in for the element parser of weapons until it is built.
#include "accept_any_parser.h"
#include "weapons.h"

XML_ElementParser* weapons_parser_tree()
{
  static XML_AcceptAnyParser parser("weapons");
  return &parser;
}
