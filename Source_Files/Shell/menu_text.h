// Text of the handheld's menus: the view font, straight onto the video
// surface.
#ifndef CORVANE_MENU_TEXT_H
#define CORVANE_MENU_TEXT_H

#include "cstypes.h"

// The text's width in pixels in the view font.
int menu_text_width(const char* text);
// The view font's height: ascent + descent + leading.
int menu_font_height();
// Draws the text with its baseline at y, in the colour (red, green, blue);
// nothing without a video surface.
void draw_menu_text(const char* text, int x, int y, const uint8 colour[3]);
// The same, centred horizontally on the video surface.
void draw_centred_text(const char* text, int y, const uint8 colour[3]);

#endif
