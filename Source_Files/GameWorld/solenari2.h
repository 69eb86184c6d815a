// The world tick, level entry and exit, and the small game rules that the
// world modules share.
#ifndef CORVANE_SOLENARI2_H
#define CORVANE_SOLENARI2_H

#include "cstypes.h"

// A body entered new_polygon: the polygon's type acts (triggers, platforms);
// player_index is NONE for a monster.
void handle_polygon_entry(int16 old_polygon_index, int16 new_polygon_index, int16 player_index);

// The level's mission: 0 not finished, 1 finished, 2 failed.
int16 level_completion_state();

#endif
