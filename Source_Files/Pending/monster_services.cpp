// Stand-ins for the monsters' creation, movement, attacks and damage.
#include "monsters.h"

#include "objects.h"
#include "pathfinding.h"
#include "physics.h"
#include "placement.h"
#include "player.h"
#include "standin_hooks.h"

bool (*standin_monsters_fit)(int16, world_distance, world_distance, const damage_definition*) = nullptr;

// Stands in for the crushing check: there are no monsters, so all fit.
bool platform_fits_monsters(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                            const damage_definition* crushing_damage)
{
  return !standin_monsters_fit ||
         standin_monsters_fit(polygon_index, new_floor_height, new_ceiling_height, crushing_damage);
}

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

// Stands in for waking a monster: it becomes active and unlocked, without a
// path or a target.
void monster_set_active(int16 monster_index)
{
  report_standin_call("monster_set_active", {monster_index});
  monster_data* monster = get_monster_data(monster_index);
  monster->flags = uint16((monster->flags & 0xD3E3) | MONSTER_IS_ACTIVE_BIT);
  monster->path = NONE;
  monster->target_index = NONE;
  monster->mode = _monster_unlocked;
}

// Stands in for sending a monster back to sleep: it stands, without a path.
void monster_set_inactive(int16 monster_index)
{
  report_standin_call("monster_set_inactive", {monster_index});
  monster_data* monster = get_monster_data(monster_index);
  monster->action = _monster_is_stationary;
  if (monster->path != NONE)
    free_path(monster->path);
  monster->path = NONE;
  monster->flags = uint16(monster->flags & ~MONSTER_IS_ACTIVE_BIT);
}

// Stands in for a change of action: the action only, no shape.
void monster_change_action(int16 monster_index, int16 action)
{
  report_standin_call("monster_change_action", {monster_index, action});
  get_monster_data(monster_index)->action = action;
}

// Stands in for a change of mode: the mode and what it does to the target.
void monster_change_mode(int16 monster_index, int16 mode, int16 target_index)
{
  monster_data* monster = get_monster_data(monster_index);
  monster->mode = mode;
  if (mode == _monster_locked) {
    monster->target_index = target_index;
    monster->flags = uint16(monster->flags & ~_monster_target_hurt_it);
  } else if (mode == _monster_unlocked) {
    monster->target_index = NONE;
  }
}

// Stands in for asking for a path: the mark, and with stop the old path
// goes and a moving monster halts.
void monster_needs_path(int16 monster_index, bool stop)
{
  monster_data* monster = get_monster_data(monster_index);
  if (stop) {
    if (monster->path != NONE)
      free_path(monster->path);
    monster->path = NONE;
    if (monster->action == _monster_is_moving)
      monster->action = _monster_is_stationary;
  }
  monster->flags = uint16(monster->flags | _monster_needs_path);
}

// Stands in for starting an attack: none starts unless a test says.
bool try_monster_attack(int16 monster_index)
{
  return report_standin_call("try_monster_attack", {monster_index}) != 0;
}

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

