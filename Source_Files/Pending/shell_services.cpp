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
#include "standin_hooks.h"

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
void script_hook_player_damaged(int16 player_index, int16 aggressor_player_index, int16 aggressor_monster_index,
                                int16 damage_type, int16 damage_amount, int16 projectile_index)
{
  report_standin_call("script_hook_player_damaged", {player_index, aggressor_player_index, aggressor_monster_index,
                                                     damage_type, damage_amount, projectile_index});
}

// Stands in for the game flow's state requests: nothing changes state.
void request_game_state(int16 new_state) { report_standin_call("request_game_state", {new_state}); }

// Stands in for the game flow's next level.
void set_change_level_destination(int16 level_number)
{
  report_standin_call("set_change_level_destination", {level_number});
}

// Stands in for the input side's tick count: there is no input yet.
void sync_input_tick_count() { report_standin_call("sync_input_tick_count", {}); }

// Stands in for the films' recording queues: nothing is recorded yet.
void reset_recording_queues() { report_standin_call("reset_recording_queues", {}); }

// Stand in for ending and rewinding the film being recorded until films are
// built.
void finish_film() { report_standin_call("finish_film", {}); }
void rewind_film_recording() { report_standin_call("rewind_film_recording", {}); }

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
graphics_preferences_data graphics_record = {false};
}

// Stands in for the graphics preferences as read from the preferences file.
graphics_preferences_data* graphics_prefs = &graphics_record;

namespace {
environment_preferences_data environment_record = {true};
}

// Stands in for the environment preferences as read from the preferences file.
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
