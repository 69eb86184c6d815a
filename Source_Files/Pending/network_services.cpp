// Stand-in for the network topology.
#include "network.h"
#include "standin_hooks.h"

int16 standin_local_player_index = 0;

// Stands in for the topology's local player: player 0 unless a test says.
int16 net_get_local_player_index() { return standin_local_player_index; }
