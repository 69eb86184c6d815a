// Stands in for the element parsers of platforms and scenery until they are built.
#include "accept_any_parser.h"

XML_ElementParser* platforms_parser_tree()
{
  static XML_AcceptAnyParser parser("platforms");
  return &parser;
}

XML_ElementParser* scenery_parser_tree()
{
  static XML_AcceptAnyParser parser("scenery");
  return &parser;
}
