// Stand-ins for the screen and HUD: the terminal records that level loading
// hands over go when the terminals arrive.  The stand-in keeps what it was given so that
// tests can see it.
#ifndef CORVANE_PENDING_SCREEN_SERVICES_H
#define CORVANE_PENDING_SCREEN_SERVICES_H

#include <vector>

#include "cstypes.h"

// Stands in for replacing the level's terminal records (length 0: none).
void unpack_terminal_records(const uint8* data, int32 length);
// Stands in for restoring each player's terminal state, 20 bytes a player.
void load_player_terminal_states(const uint8* data, int16 player_count);

const size_t SIZEOF_player_terminal_data = 20;

// The bytes last handed over.
const std::vector<uint8>& pending_terminal_records();
const std::vector<uint8>& pending_player_terminal_states();

#endif
