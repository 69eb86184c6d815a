// Stand-ins for the monsters' calls that the world's geometry and objects
// make; they go when the monsters' modules arrive.
#ifndef CORVANE_PENDING_MONSTER_SERVICES_H
#define CORVANE_PENDING_MONSTER_SERVICES_H

#include <vector>

#include "map.h"

// Stands in for the crushing check before a platform changes a polygon's heights.
bool platform_fits_monsters(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                            const damage_definition* crushing_damage);
// Stands in for the monsters' reaction to a floor moved under them.
void monster_floor_moved(int16 monster_index, int16 polygon_index, world_distance new_floor_height);
// Stands in for gathering the monsters and players around a polygon.
bool gather_nearby_monsters(std::vector<int16>* list, size_t maximum_count, int16 polygon_index,
                            bool with_solid_scenery);

// Test-side: the crushing check stand-in refuses a change of this polygon
// that leaves less than minimum_gap between floor and ceiling (NONE: every
// change fits again), and keeps the damage it was last handed.
void set_pending_monster_obstruction(int16 polygon_index, world_distance minimum_gap);
const damage_definition* pending_last_crushing_damage();

#endif
