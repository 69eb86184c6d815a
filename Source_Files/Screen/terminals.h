// Terminals: the level's terminal texts and each player's reading state.
#ifndef CORVANE_TERMINALS_H
#define CORVANE_TERMINALS_H

#include <cstddef>

#include "cstypes.h"

const size_t SIZEOF_player_terminal_data = 20;

// Whether the player has a terminal open.
bool player_at_terminal(int16 player_index);
// One tick of a reading player's keys; may set the player's teleport.
void terminal_handle_keys(int16 player_index, uint32 action_flags);
void count_down_terminal_phase(int16 player_index);
// Ends the player's session (an open terminal raises its exit event).
void leave_terminal(int16 player_index);
// Ends the session because the player was hurt.
void kick_player_from_terminal(int16 player_index);
void mark_terminal_dirty(int16 player_index);
// Opens the terminal for the player; completion_state is the level's
// mission state (0 not finished, 1 finished, 2 failed).
void open_terminal(int16 player_index, int16 terminal_id, int16 completion_state);

// Replaces the level's terminal records (length 0: none).
void unpack_terminal_records(const uint8* data, int32 length);
// Restores each player's terminal state, 20 bytes a player.
void load_player_terminal_states(const uint8* data, int16 player_count);
// The level's terminal records in their packed form, for saved games: its
// size in bytes, and the records packed into a buffer of that size.
int32 packed_terminal_data_size();
void pack_terminal_records(uint8* buffer, int32 size);
// Each player's terminal state packed, 20 bytes a player.
void save_player_terminal_states(uint8* buffer, int16 player_count);

// Declared ahead of its module.
// The terminal keys newly pressed by the local player.
uint32 terminal_key_flags(const uint8* keys);
void initialize_terminal_manager();
struct screen_rectangle;
// Draws the viewed player's terminal into the frame when it needs redrawing.
void render_computer_interface(const screen_rectangle& frame);

#endif
