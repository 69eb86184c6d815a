// Stands in for the element parser of platforms until it is built.
#include "accept_any_parser.h"

XML_ElementParser* platforms_parser_tree()
{
  static XML_AcceptAnyParser parser("platforms");
  return &parser;
}
