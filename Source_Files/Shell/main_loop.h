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

// The button word during play. On a desktop a key that the game reads
// itself (a key binding, an in-game key, a terminal's key while the local
// player reads one, any key while the console takes a line) stands in for
// no button there, so that every key has one meaning.
uint32 game_button_word();
// The button word as the current game state reads it.
uint32 state_button_word();

// The main menu's presses start over: a button held now acts only once it
// has been released.
void reset_main_menu_input();
// Play's START starts over: START held now (the key that closed the dialog
// before the game, say) pauses only once it has been released.
void reset_game_input();

// SIGTERM and SIGINT end the program as the window's close does. Installed
// before SDL starts, so that SDL keeps its own handlers out (it installs them
// only over the default action) and no quit is lost at any moment.
void install_quit_signal_handlers();
// A quit that the main loop could not take at once (a menu or a wait took
// the event from SDL's queue, or a signal brought it); the next pass of the
// main loop asks for _quitting.
void request_quit();
bool quit_requested();
// Takes the pending quit (true when there was one); the main loop acts on it.
bool take_quit_request();
// Empties SDL's queue while a menu or a wait holds the main loop up: the
// key state follows the keyboard and a quit is kept for the main loop. True
// once a quit is pending.
bool pump_events_while_blocked();
// Busy-waits for the milliseconds with events pumped; ends early once a
// quit is pending.
void wait_while_blocked(uint32 milliseconds);
// Waits on the machine clock for a key, mouse or joystick button press, at
// most timeout_ms (WAIT_WITHOUT_LIMIT: without limit); true when one came.
// A quit ends the wait and is kept for the main loop.
bool wait_for_press_while_blocked(uint32 timeout_ms);

#endif
