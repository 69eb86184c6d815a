// Stands in for the "dynamic_limits" element parser until the dynamic limits take ZML.
#include "accept_any_parser.h"

XML_ElementParser* dynamic_limits_parser_tree()
{
  static XML_AcceptAnyParser parser("dynamic_limits");
  return &parser;
}
