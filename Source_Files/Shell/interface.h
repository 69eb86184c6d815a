// Game states and the interface flow around modal screens.
#ifndef CORVANE_INTERFACE_H
#define CORVANE_INTERFACE_H

#include "cstypes.h"

// Game states the world asks for while a game runs.
enum {
  _begin_display_of_epilogue = 4,
  _game_in_progress = 8,
  _close_game = 10,
  _switch_demo = 11,
  _revert_game = 12,
  _change_level = 13
};

// Asks for a change of game state; the game flow acts on it between ticks.
void request_game_state(int16 new_state);
// The level to load for _change_level; asked for right after that state.
void set_change_level_destination(int16 level_number);
// The current game state.
int16 get_game_state();
// Whether the running game's input comes from a player (single or network),
// not from a demo or a replay.
bool game_is_played_live();

// Pauses play for a modal screen, and undoes it.
void pause_game();
void resume_game();

void hide_mouse_cursor();
// Before a modal alert; the cursor stays hidden after it.
void show_mouse_cursor();
// Redraws what the current game state shows.
void refresh_screen_on_activation();

#endif
