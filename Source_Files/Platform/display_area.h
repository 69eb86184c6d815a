// The part of the 640x480 screen surface that the handheld's LCD shows.
#ifndef CORVANE_DISPLAY_AREA_H
#define CORVANE_DISPLAY_AREA_H

#include "cstypes.h"

struct SDL_Surface;

struct display_area {
  int16 x, y, width, height;
};

// Shows that rectangle of the surface on the LCD. A desktop window always
// shows the whole surface; the area is only remembered.
void gp2x_set_display_area(int16 x, int16 y, int16 width, int16 height);
// The area last asked for; the whole surface before any call.
display_area current_display_area();

// The LCD's size on the handheld.
const int LCD_WIDTH = 320;
const int LCD_HEIGHT = 240;

// Scales the area of `from` to fill all of `to` (nearest pixel; a part of the
// area outside `from` shows as pixel value 0). Both surfaces have the same
// bytes per pixel; false, with nothing drawn, when they have not or the area
// is empty.
bool show_display_area(SDL_Surface* from, const display_area& area, SDL_Surface* to);

// The surface the LCD shows: on the handheld the 320x240 video surface behind
// the one the program draws into, elsewhere the video surface itself.
SDL_Surface* lcd_surface();

#endif
