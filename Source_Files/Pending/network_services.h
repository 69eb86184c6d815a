// Stand-in for the network topology that level loading asks about; it goes
// when network play arrives.
#ifndef CORVANE_PENDING_NETWORK_SERVICES_H
#define CORVANE_PENDING_NETWORK_SERVICES_H

#include "cstypes.h"

// Stands in for the local player's index in the topology.
int16 net_get_local_player_index();
// Sets what the stand-in answers (for tests).
void set_pending_local_player_index(int16 index);

#endif
