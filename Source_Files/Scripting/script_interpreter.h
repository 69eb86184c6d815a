// The level script's interpreter and its event traps.
#ifndef CORVANE_SCRIPT_INTERPRETER_H
#define CORVANE_SCRIPT_INTERPRETER_H

#include "cstypes.h"

// Arm the traps light_activated and platform_activated.
void raise_light_activated_event(int16 light_index);
void raise_platform_activated_event(int16 polygon_index);

#endif
