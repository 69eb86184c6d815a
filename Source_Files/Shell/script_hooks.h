// Hooks the world calls at its events, for a script language to attach to.
#ifndef CORVANE_SCRIPT_HOOKS_H
#define CORVANE_SCRIPT_HOOKS_H

#include "cstypes.h"

void script_hook_light_activated(int16 light_index);
void script_hook_platform_activated(int16 polygon_index);

void script_hook_world_tick();
// Clears the scripts' compass overrides of every player; returns 0.
int16 clear_script_compass_overrides();
void script_hook_level_entered(int16 compass_overrides_cleared);
void script_hook_level_leaving();
void script_hook_level_cleanup();

#endif
