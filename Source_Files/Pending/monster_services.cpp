// Stand-ins for the monsters' movement, attacks and damage.
#include "monsters.h"
#include "standin_hooks.h"

bool (*standin_monsters_fit)(int16, world_distance, world_distance, const damage_definition*) = nullptr;

// Stands in for the crushing check: there are no monsters, so all fit.
bool platform_fits_monsters(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                            const damage_definition* crushing_damage)
{
  return !standin_monsters_fit ||
         standin_monsters_fit(polygon_index, new_floor_height, new_ceiling_height, crushing_damage);
}

// Stands in for the monsters' reaction to a moved floor.
void monster_floor_moved(int16, int16, world_distance) {}

// Stands in for gathering nearby monsters: nothing is gathered.
bool gather_nearby_monsters(std::vector<int16>*, size_t, int16, bool) { return false; }
