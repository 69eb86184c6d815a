// Stand-ins for the level script's event traps.
#include "script_interpreter.h"

// Stands in for arming the script's light_activated trap.
void raise_light_activated_event(int16) {}

// Stands in for arming the script's platform_activated trap.
void raise_platform_activated_event(int16) {}
