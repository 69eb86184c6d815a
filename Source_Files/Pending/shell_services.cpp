// Stand-ins for the shell and game flow until it is built.
#include "cheats.h"
#include "films.h"
#include "gp2x_menus.h"
#include "input_task.h"
#include "interface.h"
#include "preferences.h"
#include "script_hooks.h"
#include "shell.h"

#include <cstdlib>

#include "accept_any_parser.h"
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

// Stands in for the game flow's cursor hiding.
void hide_mouse_cursor() {}

// Stands in for the ten-slot save list: the player cancels.
bool choose_save_slot(FileSpecifier&, int16, const char*, const char*) { return false; }

// Stands in for the ten-slot saved-game list: the player cancels.
bool choose_saved_game_slot(FileSpecifier&, int16, const FileSpecifier*) { return false; }

// Stands in for the shell's cursor call.
void show_mouse_cursor() {}

// Stands in for the shell's redraw of the current game state.
void refresh_screen_on_activation() {}

// Stands in for the shell's allocation with purge: nothing is loaded yet that
// could be released, so it is a plain allocation.
void* allocate_with_purge(size_t size) { return std::malloc(size); }

namespace {
graphics_preferences_data graphics_record = {};
player_preferences_data player_record = {};
input_preferences_data input_record = {};
sound_preferences_data sound_record = {};
network_preferences_data network_record = {};
environment_preferences_data environment_record = {};
bool standin_environment_defaults = (environment_record.non_vantro_warning = true);
} // namespace

// Stand in for the records as read from the preferences file: zero but for
// the world's foreign-data warning, which is on.
graphics_preferences_data* graphics_prefs = &graphics_record;
player_preferences_data* player_prefs = &player_record;
input_preferences_data* input_prefs = &input_record;
sound_preferences_data* sound_prefs = &sound_record;
network_preferences_data* network_prefs = &network_record;
environment_preferences_data* environment_prefs = &environment_record;

// The shell's "cheats" element accepts its content silently until it is built.
XML_ElementParser* get_cheats_parser()
{
  static XML_AcceptAnyParser parser("cheats");
  return &parser;
}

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
