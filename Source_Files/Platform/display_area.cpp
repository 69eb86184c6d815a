#include "display_area.h"

namespace {
display_area shown = {0, 0, 640, 480};
}

void gp2x_set_display_area(int16 x, int16 y, int16 width, int16 height)
{
  // The SDL this builds against has no scaler call: the whole surface stays
  // visible, and the area is kept for whoever asks which one is meant.
  shown = {x, y, width, height};
}

display_area current_display_area() { return shown; }
