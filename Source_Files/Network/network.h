// Network state and the gathered players.
#ifndef CORVANE_NETWORK_H
#define CORVANE_NETWORK_H

#include "cstypes.h"

// The local player's index in the topology.
int16 net_get_local_player_index();

// The game type's reaction to a kill; whether it counts in the statistics.
bool net_game_player_killed(int16 victim_index, int16 aggressor_player_index);

#endif
