// What the drawing modules share among themselves.
#ifndef CORVANE_SCREEN_DRAWING_INTERNAL_H
#define CORVANE_SCREEN_DRAWING_INTERNAL_H

#include "screen_drawing.h"

struct SDL_Rect;

// The area drawing may touch: the clipping limit inside the surface, or the
// whole surface; false when it is empty.
bool clip_area_of(SDL_Surface* surface, screen_rectangle& area);
// Shows the part of the rectangle inside the surface when the surface is
// the video surface.
void update_drawn_area(SDL_Surface* surface, int x, int y, int w, int h);
// SDL_BlitSurface's pixels and rectangles, made eight pixels at a time for
// an 8-bit picture onto a 16-bit surface.
void blit_picture(SDL_Surface* picture, SDL_Rect* from, SDL_Surface* target, SDL_Rect* to);
// The "font" element over the seven interface fonts.
void bind_interface_font_parser();

#endif
