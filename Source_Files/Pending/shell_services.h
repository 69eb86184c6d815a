// Stand-ins for the game flow's script hooks that the world calls.
#ifndef CORVANE_PENDING_SHELL_SERVICES_H
#define CORVANE_PENDING_SHELL_SERVICES_H

#include "cstypes.h"

void script_hook_light_activated(int16 light_index);
void script_hook_platform_activated(int16 polygon_index);

#endif
