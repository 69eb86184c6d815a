// Stands in for the screen and HUD's root element parsers until they are built.
#include "accept_any_parser.h"

XML_ElementParser* interface_parser_tree()
{
  static XML_AcceptAnyParser parser("interface");
  return &parser;
}

XML_ElementParser* motion_sensor_parser_tree()
{
  static XML_AcceptAnyParser parser("motion_sensor");
  return &parser;
}

XML_ElementParser* overhead_map_parser_tree()
{
  static XML_AcceptAnyParser parser("overhead_map");
  return &parser;
}

XML_ElementParser* faders_parser_tree()
{
  static XML_AcceptAnyParser parser("faders");
  return &parser;
}
