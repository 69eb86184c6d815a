// Hooks the world calls at its events, for a script language to attach to.
#ifndef CORVANE_SCRIPT_HOOKS_H
#define CORVANE_SCRIPT_HOOKS_H

#include "cstypes.h"

void script_hook_light_activated(int16 light_index);
void script_hook_platform_activated(int16 polygon_index);
void script_hook_player_revived(int16 player_index);
void script_hook_player_killed(int16 player_index, int16 aggressor_player_index, int16 death_action,
                               int16 projectile_index);
// Also for oxygen taken away.
void script_hook_player_damaged(int16 player_index, int16 aggressor_player_index, int16 aggressor_monster_index,
                                int16 damage_type, int16 damage_amount, int16 projectile_index);

#endif
