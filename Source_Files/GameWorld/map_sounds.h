// Sounds played at places of the map.
#ifndef CORVANE_MAP_SOUNDS_H
#define CORVANE_MAP_SOUNDS_H

#include "cstypes.h"

// Plays the sound at the polygon's centre, on its floor.
void play_polygon_sound(int16 polygon_index, int16 sound_index);

#endif
