// The stand-ins' one font: every glyph of one width.
#ifndef CORVANE_STANDIN_FONT_H
#define CORVANE_STANDIN_FONT_H

#include "cstypes.h"

struct sdl_font_info {
  uint8 first_character;
  uint8 last_character;
  int16 advance;
};

#endif
