// Stand-ins for the level script's event traps that the world raises.
#ifndef CORVANE_PENDING_SCRIPT_SERVICES_H
#define CORVANE_PENDING_SCRIPT_SERVICES_H

#include "cstypes.h"

void raise_light_activated_event(int16 light_index);
void raise_platform_activated_event(int16 polygon_index);

#endif
