// Stand-ins for the effects module.
#include "effects.h"
#include "standin_hooks.h"

void (*standin_effect_made)(const world_coord3d*, int16, int16, angle) = nullptr;

// Stands in for creating an effect: nothing is made.
int16 new_effect(const world_coord3d* origin, int16 polygon_index, int16 type, angle facing)
{
  if (standin_effect_made)
    standin_effect_made(origin, polygon_index, type, facing);
  return NONE;
}

// Stands in for the effects' tick: none is made yet.
void update_effects() { standin_step("update_effects"); }

// Stands in for removing the ending effects at level exit: there are none.
void remove_ending_effects() { standin_step("remove_ending_effects"); }
