// Stand-ins for the monsters' module.
#include "monster_services.h"
#include "monsters.h"

// Stands in for the monsters' per-game counter reset.
void reset_monster_counters() {}

// Stands in for the crushing check: every monster fits.
bool platform_fits_monsters(int16, world_distance, world_distance, const damage_definition*) { return true; }

// Stands in for the monsters' reaction to a moved floor.
void monster_floor_moved(int16, int16, world_distance) {}

// Stands in for gathering nearby monsters: nothing is gathered.
bool gather_nearby_monsters(std::vector<int16>*, size_t, int16, bool) { return false; }
