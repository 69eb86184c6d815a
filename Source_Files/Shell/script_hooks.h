// Hooks the world and the screen call at their events, for a script language
// to attach to.  No script engine attaches here: each hook does nothing but
// tell the listener set, when there is one.
#ifndef CORVANE_SCRIPT_HOOKS_H
#define CORVANE_SCRIPT_HOOKS_H

#include "cstypes.h"
#include "world.h"

void script_hook_light_activated(int16 light_index);
void script_hook_platform_activated(int16 polygon_index);
void script_hook_player_revived(int16 player_index);
void script_hook_player_killed(int16 player_index, int16 aggressor_player_index, int16 death_action,
                               int16 projectile_index);
// Each hit that leaves a monster with vitality below 1; the killing player
// and the projectile may be NONE.
void script_hook_monster_killed(int16 monster_index, int16 aggressor_player_index, int16 projectile_index);
// Also for oxygen taken away.
void script_hook_player_damaged(int16 player_index, int16 aggressor_player_index, int16 aggressor_monster_index,
                                int16 damage_type, int16 damage_amount, int16 projectile_index);

void script_hook_recharge_started(int16 panel_class, int16 player_index, int16 side_index);
void script_hook_recharge_stopped(int16 panel_class, int16 player_index, int16 side_index);
void script_hook_tag_switch_used(int16 tag, int16 player_index);
void script_hook_light_switch_used(int16 light_index, int16 player_index);
void script_hook_platform_switch_used(int16 polygon_index, int16 player_index);
void script_hook_terminal_entered(int16 terminal_id);
void script_hook_terminal_exited(int16 terminal_id);
void script_hook_pattern_buffer_used(int16 permutation);
void script_hook_item_gained(int16 item_type, int16 player_index);
void script_hook_item_created(int16 object_index);
// At every detonation, with the projectile's owner (NONE) and where it went off.
void script_hook_projectile_detonated(int16 projectile_type, int16 owner_index, int16 polygon_index,
                                      const world_coord3d& location);

void script_hook_world_tick();
// Clears the scripts' compass overrides of every player; returns 0.
int16 clear_script_compass_overrides();
void script_hook_level_entered(int16 compass_overrides_cleared);
void script_hook_level_leaving();
void script_hook_level_cleanup();

// Each frame: 0, no script camera (the frame asks the level script's).
int16 script_hook_camera_active();

// Who hears the hooks as they are called: one entry for each hook that
// tells of an event, any of them left null.
struct script_hook_listener {
  void (*light_activated)(int16 light_index);
  void (*platform_activated)(int16 polygon_index);
  void (*player_revived)(int16 player_index);
  void (*player_killed)(int16 player_index, int16 aggressor_player_index, int16 death_action, int16 projectile_index);
  void (*monster_killed)(int16 monster_index, int16 aggressor_player_index, int16 projectile_index);
  void (*player_damaged)(int16 player_index, int16 aggressor_player_index, int16 aggressor_monster_index,
                         int16 damage_type, int16 damage_amount, int16 projectile_index);
  void (*recharge_started)(int16 panel_class, int16 player_index, int16 side_index);
  void (*recharge_stopped)(int16 panel_class, int16 player_index, int16 side_index);
  void (*tag_switch_used)(int16 tag, int16 player_index);
  void (*light_switch_used)(int16 light_index, int16 player_index);
  void (*platform_switch_used)(int16 polygon_index, int16 player_index);
  void (*terminal_entered)(int16 terminal_id);
  void (*terminal_exited)(int16 terminal_id);
  void (*pattern_buffer_used)(int16 permutation);
  void (*item_gained)(int16 item_type, int16 player_index);
  void (*item_created)(int16 object_index);
  void (*projectile_detonated)(int16 projectile_type, int16 owner_index, int16 polygon_index,
                               const world_coord3d& location);
  void (*world_ticked)();
  void (*level_entered)(int16 compass_overrides_cleared);
  void (*level_leaving)();
  void (*level_cleaned_up)();
};
// Installs the listener (the caller keeps it alive; null, none); returns the
// one it replaces, so that the new one can pass the hooks on to it.
const script_hook_listener* set_script_hook_listener(const script_hook_listener* listener);

#endif
