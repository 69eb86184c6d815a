// Stand-ins for the effects module.
#include "effects.h"
#include "standin_records.h"

namespace {
std::vector<pending_effect_call>& calls()
{
  static std::vector<pending_effect_call> recorded;
  return recorded;
}
} // namespace

// Stands in for creating an effect: only records the request.
int16 new_effect(const world_coord3d* origin, int16 polygon_index, int16 type, angle facing)
{
  pending_effect_call call = {origin ? *origin : world_coord3d(), polygon_index, type, facing};
  calls().push_back(call);
  return NONE;
}

const std::vector<pending_effect_call>& pending_effect_calls() { return calls(); }

void clear_pending_effect_calls() { calls().clear(); }
