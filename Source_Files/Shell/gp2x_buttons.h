// The handheld's button word and the mouse as a game controller.
#ifndef CORVANE_GP2X_BUTTONS_H
#define CORVANE_GP2X_BUTTONS_H

#include "cstypes.h"

// Declared ahead of its module.
uint32 gp2x_read_buttons();
bool gp2x_button_bit(uint32 buttons, int16 index);
void enter_mouse_mode(int16 input_device);
void exit_mouse_mode(int16 input_device);
void mouse_idle(int16 input_device);
void test_mouse(_fixed* yaw, _fixed* pitch, _fixed* forward);
void mouse_buttons_to_keys(uint8* keys);

#endif
