// Stand-ins for the monsters' creation, movement, attacks and damage.
#include "monsters.h"

#include "objects.h"
#include "physics.h"
#include "placement.h"
#include "player.h"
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

// Stands in for pushing a monster until the monsters' attacks are built.
void push_monster(int16 monster_index, world_distance vertical_push, angle direction, world_distance push)
{
  report_standin_call("push_monster", {monster_index, vertical_push, direction, push});
}

// Stands in for the target search until the monsters' movement is built: no
// target unless a test says.
int16 find_monster_target(int16 monster_index, bool full_circle)
{
  return int16(report_standin_call("find_monster_target", {monster_index, full_circle}, NONE));
}

// Stands in for gathering nearby monsters: nothing is gathered.
bool gather_nearby_monsters(std::vector<int16>*, size_t, int16, bool) { return false; }

namespace {
const uint16 _monster_object_is_solid = 0x0010;
} // namespace

// Stands in for monster creation: a dormant record in the first free slot
// with a solid object of its own at the location, counted by placement.
int16 create_monster(const object_location& location, int16 type)
{
  for (size_t i = 0; i < monsters.size(); ++i) {
    monster_data* monster = &monsters[i];
    if (SLOT_IS_USED(monster))
      continue;
    const int16 object_index = new_object_at_location(location, 0);
    if (object_index == NONE)
      return NONE;
    object_data* object = get_object_data(object_index);
    SET_OBJECT_OWNER(object, _object_is_monster);
    object->flags |= _monster_object_is_solid;
    object->permutation = int16(i);
    *monster = monster_data();
    monster->type = type;
    monster->vitality = NONE;
    monster->flags = SLOT_IS_USED_BIT | _monster_never_activated;
    monster->path = NONE;
    monster->target_index = NONE;
    monster->goal_polygon_index = NONE;
    monster->action = _monster_is_stationary;
    monster->mode = _monster_unlocked;
    monster->object_index = object_index;
    object_was_created(_object_is_monster, type);
    report_standin_call("create_monster", {type, location.polygon_index, int32(i)});
    return int16(i);
  }
  return NONE;
}

// Stands in for waking a monster: nothing acts yet.
void monster_set_active(int16 monster_index) { report_standin_call("monster_set_active", {monster_index}); }

// Stands in for the monsters hearing that one of them began to die.
void monster_died(int16 monster_index) { report_standin_call("monster_died", {monster_index}); }

// Stands in for damage around a point: nobody is hurt.
void damage_monsters_in_radius(int16 aggressor_index, int16 aggressor_type, const world_coord3d& epicentre,
                               int16 epicentre_polygon_index, world_distance radius,
                               const damage_definition& damage, int16 projectile_index)
{
  report_standin_call("damage_monsters_in_radius",
                      {aggressor_index, aggressor_type, epicentre.x, epicentre.y, epicentre.z, epicentre_polygon_index,
                       radius, damage.type, damage.base, projectile_index});
}

void (*standin_monster_damaged)(int16, int16, int16, const world_coord3d*, const damage_definition*, int16) = nullptr;
void (*standin_monsters_alerted)(int16, int16, int16) = nullptr;

// Stands in for the monsters' tick: no monster moves yet.
void move_monsters() { report_standin_call("move_monsters", {}); }

// Stands in for a monster's damage: only players' bodies are hurt yet, and
// without a kick.
void monster_take_damage(int16 monster_index, int16 aggressor_index, int16 aggressor_type,
                         const world_coord3d* epicenter, const damage_definition* damage, int16 projectile_index)
{
  if (standin_monster_damaged)
    standin_monster_damaged(monster_index, aggressor_index, aggressor_type, epicenter, damage, projectile_index);
  if (damage && MONSTER_IS_PLAYER(get_monster_data(monster_index)))
    player_take_damage(monster_index, aggressor_index, aggressor_type, *damage, projectile_index);
}

// Stands in for alerting the monsters around a caller: none listens yet.
void alert_nearby_monsters(int16 target_index, int16 caller_index, int16 flags)
{
  if (standin_monsters_alerted)
    standin_monsters_alerted(target_index, caller_index, flags);
}
