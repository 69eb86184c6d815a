// What the input side's stand-ins read, for tests to steer: the clock and
// the terminal keys.
#ifndef CORVANE_INPUT_STANDINS_H
#define CORVANE_INPUT_STANDINS_H

#include "cstypes.h"

// The clock reads standin_clock_ms while standin_clock_from_tests is set.
extern bool standin_clock_from_tests;
extern uint32 standin_clock_ms;
extern uint32 standin_terminal_keys;

#endif
