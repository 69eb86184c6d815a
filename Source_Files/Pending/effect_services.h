// Stand-ins for the effects that the world's modules make; they go when the
// effects module arrives.  The stand-in keeps a record of what was asked so
// that tests can see it.
#ifndef CORVANE_PENDING_EFFECT_SERVICES_H
#define CORVANE_PENDING_EFFECT_SERVICES_H

#include <vector>

#include "world.h"

// Stands in for making an effect at a location: records it, makes nothing
// and returns NONE.
int16 new_effect(const world_coord3d* origin, int16 polygon_index, int16 type, angle facing);

struct pending_effect_call {
  world_coord3d origin;
  int16 polygon_index;
  int16 type;
  angle facing;
};
const std::vector<pending_effect_call>& pending_effect_calls();
void clear_pending_effect_calls();

#endif
