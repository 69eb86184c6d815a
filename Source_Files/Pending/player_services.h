// Stand-ins for the players' operations that other world modules call.
#ifndef CORVANE_PENDING_PLAYER_SERVICES_H
#define CORVANE_PENDING_PLAYER_SERVICES_H

#include "cstypes.h"

bool try_and_subtract_player_item(int16 player_index, int16 item_type);

#endif
