#ifndef CORVANE_GP2X_BUTTONS_H
#define CORVANE_GP2X_BUTTONS_H

#include "cstypes.h"

// Declared ahead of its module.
// The handheld's button word and display area.
uint32 gp2x_read_buttons();
void gp2x_map_registers();
void gp2x_release_registers();
void gp2x_set_display_area(int16 x, int16 y, int16 width, int16 height);

#endif
