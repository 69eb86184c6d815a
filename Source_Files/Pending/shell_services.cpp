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


// Stand in for ending and rewinding the film being recorded until films are
// built.
void finish_film() { report_standin_call("finish_film", {}); }
void rewind_film_recording() { report_standin_call("rewind_film_recording", {}); }


// Stands in for the game flow's cursor hiding.
void hide_mouse_cursor() {}

// Stands in for the ten-slot save list: the player cancels.
bool choose_save_slot(FileSpecifier&, int16, const char*, const char*) { return false; }

// Stands in for the ten-slot saved-game list: the player cancels.
bool choose_saved_game_slot(FileSpecifier&, int16, const FileSpecifier*) { return false; }

// Stands in for the shell's cursor call.
void show_mouse_cursor() {}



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

// The shell's "cheats" and "keyboard" elements accept their content silently until they are built.
XML_ElementParser* get_cheats_parser()
{
  static XML_AcceptAnyParser parser("cheats");
  return &parser;
}

XML_ElementParser* get_keyboard_parser()
{
  static XML_AcceptAnyParser parser("keyboard");
  return &parser;
}

int32 standin_input_tick_count = 0;

// Stands in for the input task's tick count.
int32 get_input_tick_count() { return standin_input_tick_count; }
void sync_input_tick_count()
{
  report_standin_call("sync_input_tick_count", {});
  standin_input_tick_count = dynamic_world ? dynamic_world->tick_count : 0;
}

// Stands in for the films: nothing is recorded or replayed.
void service_film_queues() { report_standin_call("service_film_queues", {}); }
void reset_recording_queues() { report_standin_call("reset_recording_queues", {}); }

// Stand in for the game flow's script hooks: empty routines.
void script_hook_world_tick() { report_standin_call("script_hook_world_tick", {}); }
int16 clear_script_compass_overrides() { return 0; }
void script_hook_level_entered(int16) { report_standin_call("script_hook_level_entered", {}); }
void script_hook_level_leaving() { report_standin_call("script_hook_level_leaving", {}); }
void script_hook_level_cleanup() { report_standin_call("script_hook_level_cleanup", {}); }
