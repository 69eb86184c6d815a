// Stand-ins for the monsters' movement, attacks and damage.
#include "monsters.h"
#include "physics.h"
#include "standin_hooks.h"

bool (*standin_monsters_fit)(int16, world_distance, world_distance, const damage_definition*) = nullptr;
int16 (*standin_monster_above)(int16, const world_coord3d&, world_distance&) = nullptr;
void (*standin_monster_bumped)(int16, int16) = nullptr;
void (*standin_monster_target_moved)(int16, int16) = nullptr;

// Stands in for the crushing check: there are no monsters, so all fit.
bool platform_fits_monsters(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                            const damage_definition* crushing_damage)
{
  return !standin_monsters_fit ||
         standin_monsters_fit(polygon_index, new_floor_height, new_ceiling_height, crushing_damage);
}

// Stands in for the monsters' reaction to a moved floor: a player's body
// follows it, as lifts need.
void monster_floor_moved(int16 monster_index, int16 polygon_index, world_distance new_floor_height)
{
  if (MONSTER_IS_PLAYER(get_monster_data(monster_index)))
    adjust_player_for_polygon_height_change(monster_index, polygon_index, new_floor_height);
}

// Stands in for the obstacle search of a moving body: nothing is in the way.
int16 find_monster_above(int16 monster_index, const world_coord3d& location, world_distance& height)
{
  return standin_monster_above ? standin_monster_above(monster_index, location, height) : int16(NONE);
}

// Stands in for a monster's reaction to being bumped.
void monster_bumped(int16 body_monster_index, int16 monster_index)
{
  if (standin_monster_bumped)
    standin_monster_bumped(body_monster_index, monster_index);
}

// Stands in for the monsters' reaction to a target changing polygon.
void monster_target_moved(int16 monster_index, int16 old_polygon_index)
{
  if (standin_monster_target_moved)
    standin_monster_target_moved(monster_index, old_polygon_index);
}

// Stands in for gathering nearby monsters: nothing is gathered.
bool gather_nearby_monsters(std::vector<int16>*, size_t, int16, bool) { return false; }
