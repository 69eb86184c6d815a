// Stand-ins for the shell and game flow until it is built.
#include "interface.h"
#include "script_hooks.h"
#include "shell.h"

#include <cstdlib>

#include "map.h"
#include "standin_hooks.h"

// Stand in for the hooks of panels and items (empty routines).
void script_hook_recharge_started(int16, int16, int16) {}
void script_hook_recharge_stopped(int16, int16, int16) {}
void script_hook_tag_switch_used(int16, int16) {}
void script_hook_light_switch_used(int16, int16) {}
void script_hook_platform_switch_used(int16, int16) {}
void script_hook_terminal_entered(int16) {}
void script_hook_pattern_buffer_used(int16) {}
void script_hook_item_gained(int16, int16) {}
void script_hook_item_created(int16) {}
void script_hook_projectile_detonated(int16, int16, int16, const world_coord3d&) {}

// Stands in for the game flow's hook after a light switches.
void script_hook_light_activated(int16) {}

// Stands in for the game flow's hook after a platform changes state.
void script_hook_platform_activated(int16) {}

// Stand in for the game flow's hooks of the players' events.
void script_hook_player_revived(int16 player_index)
{
  report_standin_call("script_hook_player_revived", {player_index});
}
void script_hook_player_killed(int16 player_index, int16 aggressor_player_index, int16 death_action,
                               int16 projectile_index)
{
  report_standin_call("script_hook_player_killed",
                      {player_index, aggressor_player_index, death_action, projectile_index});
}
// Stands in for the game flow's hook of a monster killed.
void script_hook_monster_killed(int16 monster_index, int16 aggressor_player_index, int16 projectile_index)
{
  report_standin_call("script_hook_monster_killed", {monster_index, aggressor_player_index, projectile_index});
}
void script_hook_player_damaged(int16 player_index, int16 aggressor_player_index, int16 aggressor_monster_index,
                                int16 damage_type, int16 damage_amount, int16 projectile_index)
{
  report_standin_call("script_hook_player_damaged", {player_index, aggressor_player_index, aggressor_monster_index,
                                                     damage_type, damage_amount, projectile_index});
}





// Stand in for the game flow's script hooks: empty routines.
void script_hook_world_tick() { report_standin_call("script_hook_world_tick", {}); }
int16 clear_script_compass_overrides() { return 0; }
void script_hook_level_entered(int16) { report_standin_call("script_hook_level_entered", {}); }
void script_hook_level_leaving() { report_standin_call("script_hook_level_leaving", {}); }
void script_hook_level_cleanup() { report_standin_call("script_hook_level_cleanup", {}); }
