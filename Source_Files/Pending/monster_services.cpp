// Stand-ins for the monsters' module.
#include "csalerts.h"
#include "csstrings.h"
#include "monsters.h"
#include "physics.h"
#include "standin_hooks.h"

bool (*standin_monsters_fit)(int16, world_distance, world_distance, const damage_definition*) = nullptr;
int16 (*standin_monster_above)(int16, const world_coord3d&, world_distance&) = nullptr;
void (*standin_monster_bumped)(int16, int16) = nullptr;
void (*standin_monster_target_moved)(int16, int16) = nullptr;

int16 (*standin_monster_created)(const object_location&, int16) = nullptr;

// Stands in for the monster definitions' dimensions: every monster there is
// is a player's body.
void get_monster_dimensions(int16, world_distance* radius, world_distance* height)
{
  *radius = 204;
  *height = 819;
}

// Stands in for creating a monster: none is made unless a test makes one.
int16 create_monster(const object_location& location, int16 type)
{
  return standin_monster_created ? standin_monster_created(location, type) : int16(NONE);
}

// Stands in for activating a monster: nothing acts yet.
void monster_set_active(int16 monster_index)
{
  if (standin_service_called)
    standin_service_called("monster_set_active", monster_index, 0);
}

// Stand in for a type's shapes and sounds: nothing is loaded.
void mark_monster_collections(int16 type, bool load)
{
  if (type != NONE && standin_service_called)
    standin_service_called("mark_monster_collections", type, load);
}
void load_monster_sounds(int16 type)
{
  if (type != NONE && standin_service_called)
    standin_service_called("load_monster_sounds", type, 0);
}

// Stands in for the monsters' per-game counter reset.
void reset_monster_counters() {}

// Stands in for the crushing check: there are no monsters, so all fit.
bool platform_fits_monsters(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                            const damage_definition* crushing_damage)
{
  return !standin_monsters_fit ||
         standin_monsters_fit(polygon_index, new_floor_height, new_ceiling_height, crushing_damage);
}

// Stands in for the monsters' bounded accessor.
monster_data* get_monster_data(int16 monster_index)
{
  vassert_msg(uint16(monster_index) < monsters.size(),
              format_into_buffer(shared_text_buffer, "monster index #%d is out of range", monster_index));
  monster_data* monster = &monsters[size_t(monster_index)];
  vassert_msg(SLOT_IS_USED(monster),
              format_into_buffer(shared_text_buffer, "monster index #%d (%p) is unused", monster_index,
                                 static_cast<void*>(monster)));
  return monster;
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
