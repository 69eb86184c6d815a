// Stand-ins for the monsters' module.
#include "monsters.h"

#include "csalerts.h"
#include "csstrings.h"
#include "objects.h"
#include "standin_hooks.h"

bool (*standin_monsters_fit)(int16, world_distance, world_distance, const damage_definition*) = nullptr;

// Stands in for the monsters' per-game counter reset.
void reset_monster_counters() {}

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

namespace {
monster_definition standin_definitions[NUMBER_OF_MONSTER_TYPES];
const uint16 _monster_object_is_solid = 0x0010;
} // namespace

// Stands in for the definition table: every definition zero until a test
// fills one in.
monster_definition* monster_definition_at(int16 type)
{
  monster_definition* definition =
      uint16(type) < NUMBER_OF_MONSTER_TYPES ? &standin_definitions[type] : nullptr;
  vassert(definition);
  return definition;
}

// Stands in for giving the players' vision to the marine's definition.
void set_player_vision(angle half_visual_arc, angle half_vertical_visual_arc, world_distance visual_range,
                       world_distance dark_visual_range)
{
  report_standin_call("set_player_vision", {half_visual_arc, half_vertical_visual_arc, visual_range, dark_visual_range});
}

// Stands in for monster creation: a dormant record in the first free slot
// with a solid object of its own at the location.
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
    report_standin_call("create_monster", {type, location.polygon_index, int32(i)});
    return int16(i);
  }
  return NONE;
}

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
