// The stored form of a terminal's text: a map file keeps it encoded, the
// screen decodes it to show it, and the data builder encodes it.
#ifndef CORVANE_TERMINAL_TEXT_ENCODING_H
#define CORVANE_TERMINAL_TEXT_ENCODING_H

#include <cstddef>

#include "cstypes.h"

// Encodes or decodes a stored text in place (the two are the same walk).
void toggle_terminal_text_encoding(uint8* text, size_t length);

#endif
