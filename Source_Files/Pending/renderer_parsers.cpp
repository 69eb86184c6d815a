// Stands in for the renderer's root element parsers until the renderer is built.
#include "accept_any_parser.h"

XML_ElementParser* infravision_parser_tree()
{
  static XML_AcceptAnyParser parser("infravision");
  return &parser;
}

XML_ElementParser* animated_textures_parser()
{
  static XML_AcceptAnyParser parser("animated_textures");
  return &parser;
}

XML_ElementParser* get_view_parser()
{
  static XML_AcceptAnyParser parser("view");
  return &parser;
}

XML_ElementParser* get_landscapes_parser()
{
  static XML_AcceptAnyParser parser("landscapes");
  return &parser;
}
