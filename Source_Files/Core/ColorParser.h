// The shared "color" element: fills one entry of a bound list of colours.
#ifndef CORVANE_COLORPARSER_H
#define CORVANE_COLORPARSER_H

#include "cstypes.h"

class XML_ElementParser;

struct rgb_color {
  uint16 red, green, blue;
};

// For attaching under an owner's element.
XML_ElementParser* get_color_parser();
// The owner binds its list before each use, in its own element's on_start
// or on_attributes_done. A length of 0 or less means one colour without
// "index" (entry 0).
void bind_color_parser(rgb_color* list, int32 list_length);

#endif
