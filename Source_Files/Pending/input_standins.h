// What the input side's stand-ins read, for tests to steer: the keys held,
// the button word, the mouse's motion, the clock and the terminal keys.
#ifndef CORVANE_INPUT_STANDINS_H
#define CORVANE_INPUT_STANDINS_H

#include "cstypes.h"

// Keys and clock come from these while set, else from SDL.
extern bool standin_input_from_tests;
extern uint8 standin_key_state[323];
extern uint32 standin_button_word;
// Yaw, pitch and forward deltas handed out (and cleared) by the next mouse test.
extern _fixed standin_mouse_deltas[3];
extern bool standin_mouse_mode;
extern int standin_mouse_samples;
extern uint32 standin_clock_ms;
extern uint32 standin_terminal_keys;

#endif
