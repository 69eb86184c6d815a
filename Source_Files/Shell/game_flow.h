// Starting, changing and ending games.
#ifndef CORVANE_GAME_FLOW_H
#define CORVANE_GAME_FLOW_H

#include <vector>

#include "cstypes.h"

class FileSpecifier;
struct player_start_data;
struct entry_point;

// Prepares and starts a game of the kind (_single_player .. _replay_from_file);
// prompt asks for the start level (single player) or the film (replay).
// False when no game started.
bool begin_game(int16 kind, bool prompt);
void start_game(int16 user, bool changing_level);
void finish_game(bool return_to_main_menu);
void abandon_game_start(bool network_game, bool was_recording, bool leave);

bool load_saved_game(FileSpecifier& file);
void choose_and_load_saved_game();
bool setup_players_and_enter_level(bool network_game, player_start_data* starts, int16 count);

void handle_network_game(bool gather);
bool join_networked_level();

// Shows the alert of the pending game error and clears it.
void report_game_error();

// The start-level chooser: the level picked, or -1 when cancelled.
int16 choose_start_level();
// Its dialog over the levels: the level number of the chosen entry, or -1.
int16 run_start_level_dialog(const std::vector<entry_point>& levels);

#endif
