// The part of the 640x480 screen surface that the handheld's LCD shows.
#ifndef CORVANE_DISPLAY_AREA_H
#define CORVANE_DISPLAY_AREA_H

#include "cstypes.h"

struct display_area {
  int16 x, y, width, height;
};

// Shows that rectangle of the surface on the LCD. A desktop window always
// shows the whole surface; the area is only remembered.
void gp2x_set_display_area(int16 x, int16 y, int16 width, int16 height);
// The area last asked for; the whole surface before any call.
display_area current_display_area();

#endif
