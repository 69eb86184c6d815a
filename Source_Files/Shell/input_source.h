// Where the shell reads the keyboard's and the mouse's state.
#ifndef CORVANE_INPUT_SOURCE_H
#define CORVANE_INPUT_SOURCE_H

#include "cstypes.h"

// Declared ahead of its module.
// The key-state array, indexed by SDL key code (323 entries).
const uint8* input_key_state();

#endif
