// Network state and the gathered players.
#ifndef CORVANE_NETWORK_H
#define CORVANE_NETWORK_H

#include "cstypes.h"

// The local player's index in the topology.
int16 net_get_local_player_index();

#endif
