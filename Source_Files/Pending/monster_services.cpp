// Stand-ins for the monsters' module.
#include "standin_records.h"
#include "monsters.h"

// Stands in for the monsters' per-game counter reset.
void reset_monster_counters() {}

namespace {
int16 obstructed_polygon = NONE;
world_distance obstruction_gap = 0;
const damage_definition* last_crushing_damage = nullptr;
} // namespace

// Stands in for the crushing check: every monster fits, unless a test has
// put an obstruction in the polygon.
bool platform_fits_monsters(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                            const damage_definition* crushing_damage)
{
  last_crushing_damage = crushing_damage;
  return polygon_index != obstructed_polygon ||
         int32(new_ceiling_height) - int32(new_floor_height) >= int32(obstruction_gap);
}

void set_pending_monster_obstruction(int16 polygon_index, world_distance minimum_gap)
{
  obstructed_polygon = polygon_index;
  obstruction_gap = minimum_gap;
}

const damage_definition* pending_last_crushing_damage() { return last_crushing_damage; }

// Stands in for the monsters' reaction to a moved floor.
void monster_floor_moved(int16, int16, world_distance) {}

// Stands in for gathering nearby monsters: nothing is gathered.
bool gather_nearby_monsters(std::vector<int16>*, size_t, int16, bool) { return false; }
