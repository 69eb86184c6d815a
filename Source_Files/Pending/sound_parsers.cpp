// Stands in for the sound manager's "sounds" element parser until it is built.
#include "accept_any_parser.h"

XML_ElementParser* get_sounds_parser()
{
  static XML_AcceptAnyParser parser("sounds");
  return &parser;
}
