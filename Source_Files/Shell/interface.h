// Game states and the interface flow around modal screens.
#ifndef CORVANE_INTERFACE_H
#define CORVANE_INTERFACE_H

#include "cstypes.h"

// Game states.
enum {
  _showing_intro,
  _display_main_menu,
  _showing_chapter,
  _showing_prologue,
  _showing_epilogue,
  _showing_credits,
  _showing_demo_interlude,
  _showing_closing,
  _game_in_progress,
  _quitting,
  _returning_to_menu,
  _switch_demo,
  _revert_game,
  _change_level,
  _begin_display_of_epilogue,
  _network_game_over
};

int16 get_game_state();
// Asks for a change of state; in a game, 4 means the epilogue (the game is
// won) and _change_level waits for advance_to_pending_level.
void request_game_state(int16 new_state);
// The user is the single player or the network player, not a demo or a
// replay.
bool game_is_played_live();
// The level to load for _change_level; asked for right after that state.
void set_change_level_destination(int16 level_number);
// In _change_level loads the stored level and returns true; else false.
bool advance_to_pending_level();

// Pauses play for a modal screen, and undoes it.
void pause_game();
void resume_game();

void hide_mouse_cursor();
// Before a modal alert; the cursor stays hidden after it.
void show_mouse_cursor();
// Redraws what the current game state shows.
void refresh_screen_on_activation();

// Declared ahead of its module.
class FileSpecifier;
// Loads the saved game and starts it for the single player; false when it
// does not load.
bool load_saved_game(FileSpecifier& file);

#endif
