// The shared "shape" element: sets a bound shape reference.
#ifndef CORVANE_SHAPESPARSER_H
#define CORVANE_SHAPESPARSER_H

#include "cstypes.h"

class XML_ElementParser;

XML_ElementParser* get_shape_parser();
// The owner binds its target before each use, in its own element's
// on_start or on_attributes_done. With none_allowed, an element without
// "coll" and "seq"/"frame" sets the target to none (0xFFFF).
void bind_shape_parser(uint16* target, bool none_allowed);

#endif
