// Stand-ins for the shell and game flow until it is built.
#include "cheats.h"
#include "gp2x_menus.h"
#include "input_task.h"
#include "interface.h"
#include "preferences.h"
#include "script_hooks.h"
#include "shell.h"

#include <cstdlib>

#include "accept_any_parser.h"
#include "standin_hooks.h"

int16 standin_game_state = _game_in_progress;
bool standin_game_played_live = true;

// Stands in for the game flow's state: a game in progress unless a test says.
int16 get_game_state() { return standin_game_state; }

// Stands in for who plays: a player unless a test says.
bool game_is_played_live() { return standin_game_played_live; }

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

// Stands in for the game flow's hook after a light switches.
void script_hook_light_activated(int16) {}

// Stands in for the game flow's hook after a platform changes state.
void script_hook_platform_activated(int16) {}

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
