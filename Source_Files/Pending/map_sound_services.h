// Stand-ins for the map sounds that the world's modules play at places.
#ifndef CORVANE_PENDING_MAP_SOUND_SERVICES_H
#define CORVANE_PENDING_MAP_SOUND_SERVICES_H

#include "cstypes.h"

void play_polygon_sound(int16 polygon_index, int16 sound_index);

#endif
