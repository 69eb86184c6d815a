// Game states and the interface flow around modal screens.
#ifndef CORVANE_INTERFACE_H
#define CORVANE_INTERFACE_H

#include "cstypes.h"
#include "game_states.h"

// Who supplies the running game's input.
enum {
  _single_player,
  _network_player,
  _demo,
  _replay,
  _replay_from_file
};

// The pictures of the picture states 0.._showing_closing.
const int16 NUMBER_OF_SCREENS = 8;
struct screen_data {
  int16 screen_base;
  int16 screen_count;
  int32 duration;
};
const screen_data* get_screen_data(int16 index);

// Ticks (1/30 s) for ever: such a phase is never counted down.
const int32 INDEFINITE_PHASE = 0x7FFFFFFF;

struct game_state_data {
  int16 state;
  int16 user;
  int32 phase;
  uint32 last_ticks_on_idle;
  int16 current_screen; // in _change_level the level to load
  bool network_audio_open;
  int16 main_menu_display_count;
  int16 highlighted_main_menu_entry;
  uint32 last_highlight_change;
};
// The one record, read and written by the game flow.
extern game_state_data game_state;

// Called at every change of game_state.state with the old and the new
// state (tests watch the flow through it); nullptr for none.
void set_game_state_observer(void (*observer)(int16 old_state, int16 new_state));
// Changes game_state.state, telling the observer.
void set_game_state(int16 new_state);

// Tests of the world alone take its three calls into the game flow
// (request_game_state, set_change_level_destination, advance_to_pending_level)
// through these in place of the flow; nullptr gives them back to the flow.
struct game_flow_requests {
  void (*request_game_state)(int16 new_state);
  void (*set_change_level_destination)(int16 level_number);
  bool (*advance_to_pending_level)();
};
void set_game_flow_requests(const game_flow_requests* requests);
const game_flow_requests* get_game_flow_requests();

int16 get_game_state();
int16 get_game_user();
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

// Once per main-loop pass: counts the state's timer down and runs the
// world while a game is in progress.
void interface_idle();
// The last step of start-up: the intro pictures, or the main menu.
void initialize_game_state();

void show_main_menu();
void display_quit_screens();
void next_game_screen();
void display_screen(int16 base);
void skip_current_picture();
void stop_interface_fade();
void close_picture_with_fade(int16 picture, bool fade_music);
void leave_menu_picture();
// Tests: no picture shown yet, as at program start.
void forget_shown_pictures();
// A chapter or end screen from the map file; skipped when it has none.
void show_scenario_screen(int16 picture, bool fade_world_first, bool slow);
void clear_screen();
void redraw_current_picture();

// Menu 129 is the main menu, 128 the game menu.
const int16 MAIN_MENU = 129;
const int16 GAME_MENU = 128;
void do_menu_item(int16 menu, int16 item, bool shift_and_control);
void handle_menu_mouse_click(int16 x, int16 y, bool shift_and_control);
void run_preferences_from_menu();

void draw_main_menu_entries();
void highlight_main_menu_entry(int16 entry);
bool main_menu_item_enabled(int16 item);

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
