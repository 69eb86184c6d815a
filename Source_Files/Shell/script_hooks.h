// Hooks the world calls at its events, for a script language to attach to.
#ifndef CORVANE_SCRIPT_HOOKS_H
#define CORVANE_SCRIPT_HOOKS_H

#include "cstypes.h"

void script_hook_light_activated(int16 light_index);
void script_hook_platform_activated(int16 polygon_index);

#endif
