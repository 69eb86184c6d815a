// What the input side's stand-ins read, for tests to steer: the terminal
// keys.
#ifndef CORVANE_INPUT_STANDINS_H
#define CORVANE_INPUT_STANDINS_H

#include "cstypes.h"

extern uint32 standin_terminal_keys;

#endif
