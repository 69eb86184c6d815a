// The shell's clock, in milliseconds.
#ifndef CORVANE_SHELL_CLOCK_H
#define CORVANE_SHELL_CLOCK_H

#include "cstypes.h"

// Declared ahead of its module.
uint32 shell_ticks();

#endif
