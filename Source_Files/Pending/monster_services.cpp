// Stand-ins for the monsters' targeting, alerts and movement.
#include "monsters.h"

#include <algorithm>

#include "objects.h"
#include "physics.h"
#include "player.h"
#include "standin_hooks.h"

int16 (*standin_monster_above)(int16, const world_coord3d&, world_distance&) = nullptr;
void (*standin_monster_bumped)(int16, int16) = nullptr;
void (*standin_monster_target_moved)(int16, int16) = nullptr;
void (*standin_monsters_alerted)(int16, int16, int16) = nullptr;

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

// Stands in for gathering nearby monsters until the monsters' movement is
// built: the visible monster objects (not dying) of the polygon's
// neighbours, each once.
bool gather_nearby_monsters(std::vector<int16>* list, size_t maximum_count, int16 polygon_index, bool)
{
  const polygon_data* polygon = polygon_data_at(polygon_index);
  const int16* neighbours = get_map_indexes(polygon->first_neighbor_index, polygon->neighbor_count);
  if (!neighbours)
    return false;
  bool found = false;
  for (int16 n = 0; n < polygon->neighbor_count; ++n) {
    int16 next = polygon_data_at(neighbours[n])->first_object;
    for (size_t steps = objects.size(); steps > 0 && next != NONE; --steps) {
      const object_data* object = get_object_data(next);
      const monster_data* monster = GET_OBJECT_OWNER(object) == _object_is_monster ? monster_slot_at(object->permutation) : nullptr;
      if (OBJECT_IS_VISIBLE(object) && monster && SLOT_IS_USED(monster) && !MONSTER_IS_DYING(monster)) {
        found = true;
        if (list && list->size() < maximum_count && std::find(list->begin(), list->end(), next) == list->end())
          list->push_back(next);
      }
      next = object->next_object;
    }
  }
  return found;
}

// Stands in for the attitudes until the monsters' movement is built: by
// the classes the definitions name as enemies and friends.
int16 monster_relation(int16 monster_index, int16 other_index)
{
  const monster_definition* a = monster_definition_at(get_monster_data(monster_index)->type);
  const uint32 other_class = monster_definition_at(get_monster_data(other_index)->type)->monster_class;
  return (a->enemies & other_class) ? 2 : (a->friends & other_class) ? 1 : 0;
}

// Stands in for sight: nobody sees anybody unless a test answers.
bool monster_can_see(int16 viewer_index, int16 target_index, bool full_circle)
{
  return report_standin_call("monster_can_see", {viewer_index, target_index, full_circle}) != 0;
}

// Stands in for the target search: none unless a test answers.
int16 find_monster_target(int16 monster_index, bool full_circle)
{
  return int16(report_standin_call("find_monster_target", {monster_index, full_circle}, NONE));
}

// Stands in for locking on a target: a dormant monster wakes, and locks on
// it or lets go.
void monster_retarget(int16 monster_index, int16 target_index)
{
  report_standin_call("monster_retarget", {monster_index, target_index});
  monster_data* monster = get_monster_data(monster_index);
  if (target_index == monster_index)
    return;
  if (target_index == NONE) {
    if (MONSTER_IS_ACTIVE(monster) && monster->mode != _monster_unlocked) {
      monster_change_mode(monster_index, _monster_unlocked, NONE);
      monster_needs_path(monster_index, false);
    }
    return;
  }
  if (!MONSTER_IS_ACTIVE(monster))
    monster_set_active(monster_index);
  monster_needs_path(monster_index, false);
  monster_change_mode(monster_index, _monster_locked, target_index);
}

// Stands in for a monster's reaction to a hurt or an alert: reported only.
bool monster_react_to(int16 monster_index, int16 other_index, int16 hurt)
{
  return report_standin_call("monster_react_to", {monster_index, other_index, hurt}) != 0;
}

// Stands in for the monsters hearing that one of them began to die.
void monster_died(int16 monster_index) { report_standin_call("monster_died", {monster_index}); }

// Stands in for following a new path: reported only.
void monster_follow_path(int16 monster_index) { report_standin_call("monster_follow_path", {monster_index}); }

// Stands in for the monsters' path cost: every crossing costs 1.
int32 monster_path_cost(int16, int16, int16, void*) { return 1; }

// Stands in for walking: reported only.
void monster_walk(int16 monster_index) { report_standin_call("monster_walk", {monster_index}); }

// Stands in for being thrown back: reported only.
void apply_external_velocity(int16 monster_index)
{
  report_standin_call("apply_external_velocity", {monster_index});
}

// Stands in for alerting the monsters around a caller: none listens yet.
void alert_nearby_monsters(int16 target_index, int16 caller_index, int16 flags)
{
  if (standin_monsters_alerted)
    standin_monsters_alerted(target_index, caller_index, flags);
}
