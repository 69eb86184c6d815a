// Game states and the interface flow around modal screens.
#ifndef CORVANE_INTERFACE_H
#define CORVANE_INTERFACE_H

#include "cstypes.h"

// Game states.
enum { _game_in_progress = 8 };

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
