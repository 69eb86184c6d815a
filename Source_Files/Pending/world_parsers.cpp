// Stands in for the element parsers of items, control panels and weapons until they are built.
#include "accept_any_parser.h"
#include "devices.h"
#include "items.h"
#include "weapons.h"

XML_ElementParser* items_parser_tree()
{
  static XML_AcceptAnyParser parser("items");
  return &parser;
}

XML_ElementParser* control_panels_parser_tree()
{
  static XML_AcceptAnyParser parser("control_panels");
  return &parser;
}

XML_ElementParser* weapons_parser_tree()
{
  static XML_AcceptAnyParser parser("weapons");
  return &parser;
}
