// The shell's millisecond clock.  Every wait and timer of the shell reads it,
// so a test can put a clock in its place that moves on at every read and
// busy waits still end.
#ifndef CORVANE_SHELL_CLOCK_H
#define CORVANE_SHELL_CLOCK_H

#include "cstypes.h"

// SDL's millisecond count, or the installed clock's.
uint32 shell_ticks();
// Busy-waits until the clock has moved on by milliseconds.
void shell_wait(uint32 milliseconds);
// Gives the processor back for milliseconds; does nothing under a test's
// clock, whose time moves only as it is read.
void shell_delay(uint32 milliseconds);
// A test's clock; nullptr goes back to SDL's.
void install_shell_clock(uint32 (*clock)());

#endif
