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

void (*standin_monster_damaged)(int16, int16, int16, const world_coord3d*, const damage_definition*, int16) = nullptr;
void (*standin_monsters_alerted)(int16, int16, int16) = nullptr;

// Stands in for the monsters' tick: no monster moves yet.
void move_monsters() { standin_step("move_monsters"); }

// Stands in for a monster's damage: nothing is hurt yet.
void monster_take_damage(int16 monster_index, int16 aggressor_index, int16 aggressor_type,
                         const world_coord3d* epicenter, const damage_definition* damage, int16 projectile_index)
{
  if (standin_monster_damaged)
    standin_monster_damaged(monster_index, aggressor_index, aggressor_type, epicenter, damage, projectile_index);
}

// Stands in for alerting the monsters around a caller: none listens yet.
void alert_nearby_monsters(int16 target_index, int16 caller_index, int16 flags)
{
  if (standin_monsters_alerted)
    standin_monsters_alerted(target_index, caller_index, flags);
}
