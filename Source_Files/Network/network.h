// Network state and the gathered players.
#ifndef CORVANE_NETWORK_H
#define CORVANE_NETWORK_H

#include "cstypes.h"

struct entry_point;

// The local player's index in the topology, and the number of players in it.
int16 net_get_local_player_index();
int16 NetGetNumberOfPlayers();
// Loads the entry's level of a network game: the host sends it (and the
// physics) and loads it, a joiner waits for it.  False when none came.
bool net_load_next_level(const entry_point* entry);

// The game type's reaction to a kill; whether it counts in the statistics.
bool net_game_player_killed(int16 victim_index, int16 aggressor_player_index);

#endif
