// The main loop and the dispatch of events to the current game state.
#ifndef CORVANE_MAIN_LOOP_H
#define CORVANE_MAIN_LOOP_H

#include <SDL.h>

#include "cstypes.h"

// Frame composition reads these; keys switch them.
extern bool fps_display_on;
extern bool position_display_on;

// One pass of the main loop; main_loop runs passes until _quitting.
void main_loop_pass();
void main_loop();

void dispatch_event(SDL_Event& event);
void handle_state_input(SDL_Event& event);
void handle_game_key(SDL_Event& event);
// The next free "Screenshot_%04d.bmp" of the local data directory.
void save_screenshot();
// Music, network audio and moving sound sources; also run by dialog loops.
void idle_step();
bool shift_and_control_held();
void stop_all_sounds();

// Events are handled during a game at most this often (milliseconds).
const uint32 GAME_EVENT_INTERVAL = 167;

#endif
