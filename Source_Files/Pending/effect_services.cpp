// Stand-ins for the effects module.
#include "effects.h"
#include "objects.h"
#include "standin_hooks.h"

void (*standin_effect_made)(const world_coord3d*, int16, int16, angle) = nullptr;

// Stands in for the arrival shimmer: the object shows at once.
void teleport_object_in(int16 object_index)
{
  SET_OBJECT_INVISIBILITY(get_object_data(object_index), false);
  report_standin_call("teleport_object_in", {object_index});
}

// Stands in for the departure shimmer until the effects are built: the
// object is hidden at once.
void teleport_object_out(int16 object_index)
{
  SET_OBJECT_INVISIBILITY(get_object_data(object_index), true);
  report_standin_call("teleport_object_out", {object_index});
}

// Stands in for creating an effect: nothing is made.
int16 new_effect(const world_coord3d* origin, int16 polygon_index, int16 type, angle facing)
{
  if (standin_effect_made)
    standin_effect_made(origin, polygon_index, type, facing);
  return NONE;
}

// Stands in for the effects' tick: none is made yet.
void update_effects() { report_standin_call("update_effects", {}); }

// Stands in for removing the ending effects at level exit: there are none.
void remove_ending_effects() { report_standin_call("remove_ending_effects", {}); }
