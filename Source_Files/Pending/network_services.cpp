// Stand-in for the network topology.
#include "network.h"
#include "standin_records.h"

namespace {
int16 local_player_index = 0;
}

// Stands in for the topology's local player: player 0 unless a test says.
int16 net_get_local_player_index() { return local_player_index; }
void set_pending_local_player_index(int16 index) { local_player_index = index; }
