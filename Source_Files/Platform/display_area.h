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
// area outside `from` shows as pixel value 0), or only the rows of `to` from
// first_row up to end_row (-1: its last). Both surfaces have the same bytes
// per pixel; false, with nothing drawn, when they have not or the area is
// empty.
bool show_display_area(SDL_Surface* from, const display_area& area, SDL_Surface* to, int first_row = 0,
                       int end_row = -1);
// The rows of an LCD lcd_height tall, from first_row up to end_row, that show
// rows of the surface from top up to bottom when it shows the area (a row
// or so more at the end, never one too few).
void lcd_rows_showing(const display_area& area, int lcd_height, int top, int bottom, int& first_row, int& end_row);

// The surface the LCD shows: on the handheld the 320x240 video surface behind
// the one the program draws into, elsewhere the video surface itself.
SDL_Surface* lcd_surface();

#endif
