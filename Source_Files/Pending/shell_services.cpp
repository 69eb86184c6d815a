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

// Stands in for the game flow's next level.
void set_change_level_destination(int16 level_number)
{
  report_standin_call("set_change_level_destination", {level_number});
}

// Stands in for the game flow's pause before a modal screen.
void pause_game() {}

// Stands in for the game flow's resume after a modal screen.
void resume_game() {}

// Stands in for the shell's redraw of the current game state.
void refresh_screen_on_activation() {}

// Stands in for the shell's allocation with purge: nothing is loaded yet that
// could be released, so it is a plain allocation.
void* allocate_with_purge(size_t size) { return std::malloc(size); }

int16 standin_game_state = _game_in_progress;
bool standin_game_played_live = true;

// Stands in for the game state record: a game in progress until a test
// says, then what was last requested.
int16 get_game_state() { return standin_game_state; }

// Stands in for the game flow's state requests: each is kept as asked.
void request_game_state(int16 new_state)
{
  report_standin_call("request_game_state", {new_state});
  standin_game_state = new_state;
}

// Stands in for the game flow's user test: a player unless a test says.
bool game_is_played_live() { return standin_game_played_live; }

// Stands in for the level change: the game goes on, no level is loaded.
bool advance_to_pending_level()
{
  report_standin_call("advance_to_pending_level", {});
  if (standin_game_state != _change_level)
    return false;
  standin_game_state = _game_in_progress;
  return true;
}

// Stand in for the game flow's script hooks: empty routines.
void script_hook_world_tick() { report_standin_call("script_hook_world_tick", {}); }
int16 clear_script_compass_overrides() { return 0; }
void script_hook_level_entered(int16) { report_standin_call("script_hook_level_entered", {}); }
void script_hook_level_leaving() { report_standin_call("script_hook_level_leaving", {}); }
void script_hook_level_cleanup() { report_standin_call("script_hook_level_cleanup", {}); }
