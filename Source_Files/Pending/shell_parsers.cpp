// Stands in for the shell's "cheats" and "keyboard" element parsers until they are built.
#include "accept_any_parser.h"

XML_ElementParser* get_cheats_parser()
{
  static XML_AcceptAnyParser parser("cheats");
  return &parser;
}

XML_ElementParser* get_keyboard_parser()
{
  static XML_AcceptAnyParser parser("keyboard");
  return &parser;
}
