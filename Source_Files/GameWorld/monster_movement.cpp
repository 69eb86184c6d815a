// How a monster decides whom to fight and how it gets there: attitudes,
// sight, the target search, locking and losing a target, the alerts that
// wake the monsters around a fight, the walk with its obstacles, platforms,
// ledges and liquids, and the small services the players' physics and the
// platforms call.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "csalerts.h"
#include "dynamic_limits.h"
#include "flood_map.h"
#include "map_geometry.h"
#include "media.h"
#include "monster_definitions.h"
#include "monsters.h"
#include "object_positions.h"
#include "objects.h"
#include "pathfinding.h"
#include "physics.h"
#include "platforms.h"
#include "player.h"
#include "projectiles.h"
#include "scenery.h"
#include "solenari2.h"

namespace {

// Transfer modes that make a target hard to see.
const int16 _xfer_invisibility = 2;
const int16 _xfer_subtle_invisibility = 3;

// Gatherings test this bit on scenery only. It shares the object's flags word with the owner,
// which sits in the low three bits.
const uint16 _object_is_solid = 0x0010;

// An alert wakes the same caller's neighbours at most once in this many
// ticks.
const int32 ALERT_DELAY_TICKS = 30;
// Monsters of activation mode 1 that one alert can send on a target search of their own. Those
// past the count are still woken, but this alert starts no search for them.
const size_t MAXIMUM_NOTED_MONSTERS = 32;
// How far to the side a blocked monster looks for room.
const world_distance EVASION_DISTANCE = WORLD_ONE / 2;

// Every cost added along a path stops at the largest value instead of
// wrapping round to a negative one, which would read as impassable.
int32 saturating_add(int32 a, int64 b)
{
  // The sum is made in 64 bits, so it cannot wrap before it is compared: a cost of 2147483000 plus
  // 0x200000 comes out as 2147483647. Only the upper end is clamped, as the callers test for a
  // cost above 0 before they add to it.
  const int64 sum = int64(a) + b;
  return sum > std::numeric_limits<int32>::max() ? std::numeric_limits<int32>::max() : int32(sum);
}

// The objects and monsters arrays as they stand, for the collision loops,
// which change neither: the accessors' checks on bounds kept in registers.
struct record_view {
  // Pointers and counts are taken once, when the view is built. A view must therefore not be kept
  // across anything that resizes either array.
  object_data* const objects_first = objects.data();
  const uint32 object_count = uint32(objects.size());
  monster_data* const monsters_first = monsters.data();
  const uint32 monster_count = uint32(monster_slot_count());

  // As get_object_data.
  object_data* object(int32 object_index) const
  {
    // Made unsigned, a negative index such as -1 becomes 4294967295, so one comparison turns away
    // both negative and too large indexes. Those and free slots go to the checked accessor.
    const uint32 at = uint32(object_index);
    return at < object_count && SLOT_IS_USED(objects_first + at) ? objects_first + at
                                                                   : checked_object_data(object_index);
  }
  // As get_monster_data.
  monster_data* monster(int16 monster_index) const
  {
    // The index passes through uint16 first, so -1 becomes 65535 and fails the same single
    // comparison.
    const uint32 at = uint16(monster_index);
    return at < monster_count && SLOT_IS_USED(monsters_first + at) ? monsters_first + at
                                                                    : checked_monster_data(monster_index);
  }
};

// As monster_definition_at, inline for the collision loops.
inline const monster_definition* definition_of_type(int16 type)
{
  // Types outside the table, negative ones included, are left to monster_definition_at, so the
  // table is indexed directly only within its bounds.
  return uint16(type) < NUMBER_OF_MONSTER_TYPES ? &monster_definitions[type] : monster_definition_at(type);
}

// The one list of nearby objects, emptied before each use.
std::vector<int16> nearby_objects;

// A gathering's mark on each object slot, so that it tells an object it holds
// already without searching its list; made with the movement lists.
std::vector<uint32> gathering_marks;
// Slots start at 0 and the first gathering uses 1, so a slot holding 0 never looks gathered.
uint32 gathering_mark = 0;

// A new mark, on the objects the list holds already; false when the marks
// do not cover the objects array (then the list is searched).
bool mark_gathered(const std::vector<int16>& gathered)
{
  // The marks are sized once, in reserve_monster_movement_lists. If the objects array has grown
  // since, a high object index would fall outside them.
  if (gathering_marks.size() < objects.size())
    return false;
  // When the counter wraps to 0, marks left by very old gatherings could equal a new one, so the
  // slots are wiped and counting starts again at 1.
  if (++gathering_mark == 0) {
    std::fill(gathering_marks.begin(), gathering_marks.end(), 0);
    gathering_mark = 1;
  }
  // The list may arrive with objects already in it. Marking them first keeps gather_objects from
  // adding them a second time.
  uint32* const marks = gathering_marks.data();
  const size_t count = gathering_marks.size();
  for (int16 object_index : gathered)
    if (uint16(object_index) < count)
      marks[uint16(object_index)] = gathering_mark;
  return true;
}

monster_definition* definition_of(const monster_data* monster) { return monster_definition_at(monster->type); }

object_data* object_of(const monster_data* monster) { return get_object_data(monster->object_index); }

// A monster that is losing its lock still counts as fighting its target. Attitudes, reactions and
// the check on moved targets ask this before they rely on target_index.
bool is_locked_or_losing(const monster_data* monster)
{
  return monster->mode == _monster_locked || monster->mode == _monster_losing_lock;
}

world_point2d point_of(const object_data* object)
{
  world_point2d p = {object->location.x, object->location.y};
  return p;
}

int16 difficulty() { return dynamic_world->game_information.difficulty_level; }

// Object lists are walked at most once round the objects array, so that a
// damaged list cannot hold a walk for ever.
template <typename F>
void for_each_object_in_polygon(int16 polygon_index, F&& f)
{
  // The callback returns true to go on to the next object and false to end the walk.
  int16 object_index = polygon_data_at(polygon_index)->first_object;
  for (size_t steps = objects.size() + 1; steps > 0 && object_index != NONE; --steps) {
    object_data* object = get_object_data(object_index);
    // The link is read before the callback runs, so the callback may change the object it is given
    // without breaking the walk.
    const int16 next = object->next_object;
    if (!f(object_index, object))
      return;
    object_index = next;
  }
}

// The flood cost of an alert and of a target search: one per polygon, a zone
// border crossed at most once and only when the alert allows it, solid lines
// closed unless the alert passes them.
int32 monster_alert_cost(int16, int16 line_index, int16 destination_polygon_index, void* caller_data)
{
  // The flags are written as well as read. Once a zone border is crossed,
  // _alert_beyond_zone_border stays set for the rest of the flood, which both refuses a second
  // border and lets the caller see that the flood has gone past one.
  int32& flags = *static_cast<int32*>(caller_data);
  if (polygon_data_at(destination_polygon_index)->type == _polygon_is_zone_border) {
    if (!(flags & _alert_crosses_zone_border) || (flags & _alert_beyond_zone_border))
      return -1;
    flags |= _alert_beyond_zone_border;
  }
  if (!(flags & _alert_passes_solid_lines) && (line_data_at(line_index)->flags & SOLID_LINE_BIT))
    return -1;
  // With every open polygon costing the same, the flood spreads by number of polygons and not by
  // distance or area.
  return 1;
}

void object_dimensions(const object_data* object, world_distance& radius, world_distance& height)
{
  // What permutation holds depends on the owner: a monster index for monsters, the value handed to
  // get_scenery_dimensions for scenery. Other owners have no size here, so callers must pass only
  // these two kinds.
  switch (GET_OBJECT_OWNER(object)) {
  case _object_is_monster: {
    // As get_monster_dimensions.
    const monster_definition* definition = definition_of_type(get_monster_data(object->permutation)->type);
    radius = definition->radius;
    height = definition->height;
    break;
  }
  case _object_is_scenery:
    get_scenery_dimensions(object->permutation, radius, height);
    break;
  default:
    vassert(false);
  }
}

void gather_around(int16 polygon_index)
{
  // The result lands in the shared nearby_objects list, which the next gathering overwrites. A
  // caller must be done with the list before anything else gathers, blocking_object_by_walking
  // included.
  nearby_objects.clear();
  gather_nearby_monsters(&nearby_objects, dynamic_limit_value(_dynamic_limit_local_collision), polygon_index,
                         true);
}

// Sideways out of the way: a quarter turn to a random side, taken when 512
// units that way stay on the same floor.
void monster_evade(int16 monster_index)
{
  monster_data* monster = get_monster_data(monster_index);
  object_data* object = object_of(monster);
  // One random bit picks the side. Only that side is tried; if it is closed, the monster stays as
  // it is until a later call.
  const angle facing =
      NORMALIZE_ANGLE((next_global_random() & 1) ? object->facing + QUARTER_CIRCLE : object->facing - QUARTER_CIRCLE);
  const world_point2d from = point_of(object);
  world_point2d to = from;
  move_point2d(to, EVASION_DISTANCE, facing);
  const world_distance floor = polygon_data_at(object->polygon)->floor_height;
  // Lines along the sidestep are checked before anything is written, so an early return leaves
  // facing, path and waypoint distance untouched.
  polygon_walk walk(object->polygon, from, to);
  for (int16 line_index; (line_index = walk.exit_line()) != NONE;) {
    if ((line_data_at(line_index)->flags & SOLID_LINE_BIT) || !walk.cross(line_index))
      return;
    const polygon_data* polygon = polygon_data_at(walk.polygon_index());
    if (polygon->floor_height != floor || polygon->type == _polygon_is_monster_impassable)
      return;
  }
  if (walk.bounded())
    return;
  // The old path started from another heading, so it is given up. The monster then walks 512 units
  // the new way before monster_follow_path runs again, finds no path, and either heads for a
  // target in the same polygon or asks for a new one.
  object->facing = facing;
  if (monster->path != NONE) {
    free_path(monster->path);
    monster->path = NONE;
  }
  monster->waypoint_distance = EVASION_DISTANCE;
}

// The attack timing closing a walking tick.
void monster_attack_timing(int16 monster_index)
{
  monster_data* monster = get_monster_data(monster_index);
  const monster_definition* definition = definition_of(monster);
  // Berserk monsters count three per tick. With a frequency of 60 they pass it after 21 ticks
  // (63), others after 61.
  monster->ticks_since_attack = int16(monster->ticks_since_attack + ((monster->flags & _monster_is_berserk) ? 3 : 1));
  // An attack is considered only on a tick when the animation frame changes and only while locked.
  // The counter above still runs on the other ticks, so the wait is not lost.
  if (!(object_of(monster)->flags & _object_changed_frame) || monster->mode != _monster_locked)
    return;
  // The value is a number of ticks to wait, so a larger one means rarer attacks. From 60, an alien
  // waits 180 at level 0, 120 at level 1, 30 at level 3 and 15 at level 4; level 2 has no case and
  // leaves 60.
  int32 frequency = definition->attack_frequency;
  if (definition->flags & _monster_is_alien) {
    switch (difficulty()) {
    case 0:
      frequency *= 3;
      break;
    case 1:
      frequency *= 2;
      break;
    case 3:
      frequency /= 2;
      break;
    case 4:
      frequency /= 4;
      break;
    }
  }
  if (frequency >= monster->ticks_since_attack)
    return;
  // A successful attack rouses the neighbours against the same target. The alert does not carry
  // _alert_ignores_delay, so rapid attacks are held to the alert delay.
  if (try_monster_attack(monster_index)) {
    alert_nearby_monsters(monster->target_index, monster_index, _alert_crosses_zone_border);
  } else if (monster->action == _monster_is_waiting_to_attack_again) {
    // A monster that stood waiting for its next shot and could not take it gives up its stand and
    // asks for a path, or it would go on waiting where it cannot attack.
    monster_change_action(monster_index, _monster_is_stationary);
    monster_needs_path(monster_index, true);
  }
}

// Clear and changes-height let the look ahead go on into further polygons. The other three end it,
// and the platform results are then decided by the platform's own tests.
enum look_ahead_result { _ahead_is_clear, _ahead_changes_height, _ahead_stops, _ahead_enters_platform,
                         _ahead_leaves_platform };

// Whether a liquid ahead keeps a monster that may not enter it out.
bool liquid_stops(const monster_definition* definition, const polygon_data* polygon, world_distance own_floor)
{
  if (polygon->media_index == NONE)
    return false;
  const media_data* media = media_data_at(size_t(uint16(polygon->media_index)));
  if (!media)
    return false;
  uint32 allowed;
  // Types 0, 1 and 2 have a permission each; every other type is judged by the sewage permission.
  switch (media->type) {
  case 0:
    allowed = _monster_enters_water;
    break;
  case 1:
    allowed = _monster_enters_lava;
    break;
  case 2:
    allowed = _monster_enters_goo;
    break;
  default:
    allowed = _monster_enters_sewage;
    break;
  }
  if (definition->flags & allowed)
    return false;
  // A dangerous liquid stops the monster at any depth, others only when deeper than half its
  // height: at height 800, water 300 deep is waded and 500 deep is not. The floor must also be
  // lower than the monster's own, so one already standing in liquid can still walk level or climb
  // out.
  const int32 depth = int32(media->height) - polygon->floor_height;
  const int32 limit = media_type_is_dangerous(media->type) ? 0 : definition->height / 2;
  return depth > limit && polygon->floor_height < own_floor;
}

} // namespace

// ---- Attitudes and sight ----

int16 monster_relation(int16 monster_index, int16 other_index)
{
  // How the first monster regards the second, which need not be mutual. The tests run in order and
  // the first match wins, so each hostile case overrides a class listed among the friends.
  const monster_data* monster = get_monster_data(monster_index);
  const monster_data* other = get_monster_data(other_index);
  const monster_definition* definition = definition_of(monster);
  const uint32 other_class = definition_of(other)->monster_class;
  if (definition->enemies & other_class)
    return _monster_is_hostile;
  if (monster->flags & _monster_is_berserk)
    return _monster_is_hostile;
  // Whoever is already the target stays hostile even when its class is neutral or friendly, so a
  // fight begun over an injury is not dropped at the next check.
  if (MONSTER_IS_ACTIVE(monster) && is_locked_or_losing(monster) && monster->target_index == other_index)
    return _monster_is_hostile;
  // Monsters of this class turn on players once three civilians have been killed by them. The test
  // stands before the friends test, or the friendship would hide it.
  if ((definition->monster_class & monster_class_bit(_class_vesk)) && MONSTER_IS_PLAYER(other) &&
      dynamic_world->civilians_killed_by_players >= 3)
    return _monster_is_hostile;
  if (definition->friends & other_class)
    return _monster_is_friend;
  return _monster_is_neutral;
}

bool monster_can_see(int16 viewer_index, int16 target_index, bool full_circle)
{
  const monster_data* viewer = get_monster_data(viewer_index);
  const monster_definition* definition = definition_of(viewer);
  const object_data* eye = object_of(viewer);
  const object_data* target = object_of(get_monster_data(target_index));

  // Differences are taken in 32 bits, as two 16-bit coordinates at opposite ends of the map can
  // lie further apart than 16 bits hold.
  const int32 dx = int32(target->location.x) - eye->location.x;
  const int32 dy = int32(target->location.y) - eye->location.y;
  const int32 dz = int32(target->location.z) - eye->location.z;
  const int32 adx = std::abs(dx), ady = std::abs(dy);
  // The longer side plus half the shorter stands in for the true distance without a square root.
  // It never falls short and runs at most about 12 percent over: sides of 300 and 400 give 550
  // instead of 500.
  const int32 distance = adx > ady ? adx + ady / 2 : ady + adx / 2;

  if (!full_circle) {
    const angle yaw = angle_of_vector(dx, dy);
    // Only the size of the height difference is used, so the same vertical arc serves for looking
    // up and looking down.
    const angle pitch = angle_of_vector(distance, std::abs(dz));
    // A plain difference of two angles, not reduced round the circle.
    const int16 off_axis = int16(yaw - eye->facing);
    if (std::abs(int32(off_axis)) > definition->half_visual_arc)
      return false;
    if (!(pitch < definition->half_vertical_visual_arc ||
          pitch >= NUMBER_OF_ANGLES - definition->half_vertical_visual_arc))
      return false;
  }
  // A target drawn in either mode is noticed only within the dark range. This holds for
  // full_circle calls too, which waive the angles but not the ranges.
  if ((target->transfer_mode == _xfer_invisibility || target->transfer_mode == _xfer_subtle_invisibility) &&
      distance > definition->dark_visual_range)
    return false;
  if (distance > definition->visual_range)
    return false;

  // The costliest test comes last: the sight line is followed from polygon to polygon, and one
  // line that is not transparent ends it.
  polygon_walk walk(eye->polygon, point_of(eye), point_of(target));
  for (int16 line_index; (line_index = walk.exit_line()) != NONE;) {
    if (!(line_data_at(line_index)->flags & TRANSPARENT_LINE_BIT) || !walk.cross(line_index))
      return false;
  }
  // Reaching the target's x and y is not enough; the walk must end in the polygon the target is
  // in. Otherwise places that share map coordinates without being joined could see each other.
  return !walk.bounded() && walk.polygon_index() == target->polygon;
}

// ---- Targets ----

int16 find_monster_target(int16 monster_index, bool full_circle)
{
  const monster_data* monster = get_monster_data(monster_index);
  // A sleeping monster looks for players alone, in player order, and takes the first that is
  // hostile and visible. It does not flood the map.
  if (!MONSTER_IS_ACTIVE(monster)) {
    for (int16 i = 0; i < dynamic_world->player_count; ++i) {
      const int16 body = players[i].monster_index;
      if (monster_relation(monster_index, body) == _monster_is_hostile &&
          monster_can_see(monster_index, body, full_circle))
        return body;
    }
    return NONE;
  }

  const bool sees_without_looking = (definition_of(monster)->flags & _monster_sees_without_looking) != 0;
  const bool everyone_counts = (static_world->environment_flags & _environment_stripped) != 0;
  // The search may cross one zone border, and solid lines close it. monster_alert_cost changes
  // this value as the flood goes on, so each search needs a fresh one.
  int32 datum = _alert_crosses_zone_border;
  // A call with a polygon starts the flood and calls with NONE carry it on. The flood's state lies
  // outside this function, so nothing inside the loop may start another. Nearer polygons come
  // first, so the result is the first match by polygons crossed and not the closest by distance.
  for (int16 polygon_index = flood_step(object_of(monster)->polygon, NO_FLOOD_COST_LIMIT, monster_alert_cost,
                                        _flagged_breadth_first, &datum);
       polygon_index != NONE;
       polygon_index = flood_step(NONE, NO_FLOOD_COST_LIMIT, monster_alert_cost, _flagged_breadth_first, &datum)) {
    int16 found = NONE;
    for_each_object_in_polygon(polygon_index, [&](int16, object_data* object) {
      if (GET_OBJECT_OWNER(object) != _object_is_monster || OBJECT_IS_INVISIBLE(object))
        return true;
      const int16 other_index = object->permutation;
      const monster_data* other = get_monster_data(other_index);
      // The dying are passed over before the attitude is asked, as a monster still locked on a
      // dying target would count it as hostile and pick it again.
      if (other_index == monster_index || MONSTER_IS_DYING(other))
        return true;
      if (monster_relation(monster_index, other_index) != _monster_is_hostile)
        return true;
      if (!sees_without_looking && !monster_can_see(monster_index, other_index, full_circle))
        return true;
      // Sleeping monsters are not worth a fight unless the environment is stripped; players count
      // whether active or not.
      if (!MONSTER_IS_ACTIVE(other) && !MONSTER_IS_PLAYER(other) && !everyone_counts)
        return true;
      // The false returned after this ends only the walk of this polygon's list; the test of found
      // below then ends the flood.
      found = other_index;
      return false;
    });
    if (found != NONE)
      return found;
  }
  return NONE;
}

void monster_retarget(int16 monster_index, int16 target_index)
{
  if (target_index == monster_index)
    return;
  monster_data* monster = get_monster_data(monster_index);
  // No target means unlock. Sleeping and already unlocked monsters are left alone, so they ask for
  // no needless path.
  if (target_index == NONE) {
    if (MONSTER_IS_ACTIVE(monster) && monster->mode != _monster_unlocked) {
      monster_change_mode(monster_index, _monster_unlocked, NONE);
      monster_needs_path(monster_index, false);
    }
    return;
  }
  // The monster is woken first, because the sound, the flag and the mode change below deal with an
  // active monster.
  if (!MONSTER_IS_ACTIVE(monster))
    monster_set_active(monster_index);

  const monster_definition* definition = definition_of(monster);
  const uint32 target_class = definition_of(get_monster_data(target_index))->monster_class;
  // A new target of a friendly class gets its own sound. The ordinary one plays only when the
  // monster was unlocked, so a switch from one enemy to another is silent.
  if (target_index != monster->target_index && (definition->friends & target_class))
    sound_at_object(monster->object_index, definition->friendly_activation_sound);
  else if (monster->mode == _monster_unlocked)
    sound_at_object(monster->object_index, definition->activation_sound);

  // The flag says that the present target did the hurting, so it must not pass to a new one.
  // Retargeting the same monster keeps it.
  if (MONSTER_IS_ACTIVE(monster) && is_locked_or_losing(monster) && target_index != monster->target_index)
    monster->flags = uint16(monster->flags & ~_monster_target_hurt_it);
  monster_needs_path(monster_index, false);
  monster_change_mode(monster_index, _monster_locked, target_index);
}

bool monster_react_to(int16 monster_index, int16 other_index, int16 hurt)
{
  monster_data* monster = get_monster_data(monster_index);
  // True means the monster is now fighting the other one or was already. Players and the dying do
  // not react, whatever was done to them.
  if (MONSTER_IS_PLAYER(monster) || MONSTER_IS_DYING(monster))
    return false;

  // The monster already has this target, so no attitude is asked. Contact renews a lock that was
  // being lost, and a hit is remembered in the flag.
  if (MONSTER_IS_ACTIVE(monster) && is_locked_or_losing(monster) && other_index == monster->target_index) {
    if (monster->mode == _monster_losing_lock) {
      monster_change_mode(monster_index, _monster_locked, monster->target_index);
      monster_needs_path(monster_index, false);
    }
    if (hurt)
      monster->flags = uint16(monster->flags | _monster_target_hurt_it);
    return true;
  }

  // The flag concerned another target or none, so it is dropped even when no reaction follows.
  monster->flags = uint16(monster->flags & ~_monster_target_hurt_it);
  const monster_definition* definition = definition_of(monster);
  const monster_data* other = get_monster_data(other_index);
  // A monster that runs from its target is not provoked here, and a dying opponent is not worth
  // turning to.
  if (MONSTER_IS_DYING(other) || (definition->flags & _monster_runs_from_target))
    return false;
  const uint32 other_class = definition_of(other)->monster_class;
  // Three grounds for a fight: the other's class is an enemy, it hurt this monster and its class
  // is neither friend nor enemy, or this monster is berserk. A hit from a friendly class is thus
  // forgiven unless the monster is berserk.
  const bool reacts = (definition->enemies & other_class) ||
                      (hurt && !((definition->friends | definition->enemies) & other_class)) ||
                      (monster->flags & _monster_is_berserk);
  if (!reacts)
    return false;
  // Retargeting can clear the hurt flag, so the flag is set only after this call.
  monster_retarget(monster_index, other_index);
  if (hurt)
    monster->flags = uint16(monster->flags | _monster_target_hurt_it);
  return true;
}

void monster_bumped(int16 body_monster_index, int16 monster_index)
{
  // A bump counts as contact without injury: it provokes a monster against enemies, or against
  // anyone when berserk, but not against neutrals.
  monster_react_to(monster_index, body_monster_index, 0);
}

// ---- Alerts ----

void alert_nearby_monsters(int16 target_index, int16 caller_index, int16 flags)
{
  monster_data* caller = get_monster_data(caller_index);
  // The comparison is strict: after an alert at tick 100 the same caller's next one passes at tick
  // 131.
  if (!(flags & _alert_ignores_delay) && !(dynamic_world->tick_count - caller->last_alert_tick > ALERT_DELAY_TICKS))
    return;

  // A fixed array on the stack, so an alert allocates nothing for its notes.
  int16 noted[MAXIMUM_NOTED_MONSTERS];
  size_t noted_count = 0;
  // Going through uint16 keeps a flag in the top bit from filling the upper half of the wider
  // value with ones.
  int32 datum = uint16(flags);
  for (int16 polygon_index = flood_step(object_of(caller)->polygon, NO_FLOOD_COST_LIMIT, monster_alert_cost,
                                        _flagged_breadth_first, &datum);
       polygon_index != NONE;
       polygon_index = flood_step(NONE, NO_FLOOD_COST_LIMIT, monster_alert_cost, _flagged_breadth_first, &datum)) {
    // Read after flood_step, which may just have marked the crossing of a zone border. The filters
    // below judge this polygon's monsters by that state.
    const int32 reached = datum;
    for_each_object_in_polygon(polygon_index, [&](int16, object_data* object) {
      if (GET_OBJECT_OWNER(object) != _object_is_monster)
        return true;
      if (OBJECT_IS_INVISIBLE(object) && !(reached & _alert_reaches_hidden))
        return true;
      const int16 index = object->permutation;
      monster_data* monster = get_monster_data(index);
      if (MONSTER_IS_PLAYER(monster) || index == caller_index || index == target_index)
        return true;
      // Past a zone border, monsters that were never activated sleep on, so a fight does not wake
      // them ahead of time.
      if ((reached & _alert_beyond_zone_border) && (monster->flags & _monster_never_activated))
        return true;
      if ((monster->flags & _monster_is_deaf) && !(reached & _alert_reaches_deaf))
        return true;
      // A monster with a firm lock is left to its own fight; one that is losing its lock can still
      // be turned.
      if (monster->mode == _monster_locked)
        return true;

      if (!MONSTER_IS_ACTIVE(monster)) {
        // Waking comes before the choice of target. What follows depends on the activation mode: 2
        // and 3 do no more when the alert only activates, 1 is noted for a search of its own, and
        // the rest go on to the hostility tests.
        monster_set_active(index);
        if ((reached & _alert_only_activates) &&
            (monster->activation_mode == 2 || monster->activation_mode == 3))
          return true;
        if (monster->activation_mode == 1) {
          if (noted_count < MAXIMUM_NOTED_MONSTERS)
            noted[noted_count++] = index;
          return true;
        }
      }
      // The announced target is preferred. Only a monster not hostile to it looks at the caller,
      // so one noisy attack can turn the caller's own enemies on it.
      if (target_index != NONE && monster_relation(index, target_index) == _monster_is_hostile)
        monster_react_to(index, target_index, 0);
      else if (monster_relation(index, caller_index) == _monster_is_hostile)
        monster_react_to(index, caller_index, 0);
      return true;
    });
  }

  // Their own search floods the map again, so it waits until this flood is
  // done.
  while (noted_count > 0) {
    const int16 index = noted[--noted_count];
    // A search that finds nobody passes NONE on, which leaves the woken monster unlocked.
    monster_retarget(index, find_monster_target(index, true));
  }
  // The delay starts even when the alert reached nobody, so a lone monster does not flood the map
  // at every attack.
  caller->last_alert_tick = dynamic_world->tick_count;
}

// ---- Losing and forgetting targets ----

void monster_target_moved(int16 monster_index, int16 old_polygon_index)
{
  const monster_data* moved = get_monster_data(monster_index);
  if (!MONSTER_IS_PLAYER(moved))
    handle_polygon_entry(old_polygon_index, object_of(moved)->polygon, NONE);

  // Bounded by both the limit and the array, as the limit may be larger than the slots that exist.
  const size_t count = std::min(size_t(dynamic_limit_value(_dynamic_limit_monsters)), monsters.size());
  for (size_t i = 0; i < count; ++i) {
    monster_data* monster = &monsters[i];
    const int16 index = int16(i);
    // Everyone fighting the monster that moved is found by a scan of the slots, as a monster keeps
    // no list of those hunting it.
    if (SLOT_IS_FREE(monster) || !MONSTER_IS_ACTIVE(monster) || monster->target_index != monster_index ||
        !is_locked_or_losing(monster))
      continue;
    // The full circle is used: a monster already fighting does not lose its target merely by
    // facing another way.
    if (!monster_can_see(index, monster_index, true)) {
      // The first unseen move sets the count to 0 and later ones add 1. With an intelligence of 2,
      // the first and second unseen moves leave the lock fading and the third loses it.
      if (monster->mode == _monster_locked)
        monster->unseen_target_moves = 0;
      else
        monster->unseen_target_moves = int16(monster->unseen_target_moves + 1);
      monster_change_mode(index,
                          monster->unseen_target_moves < definition_of(monster)->intelligence ? _monster_losing_lock
                                                                                                : _monster_lost_lock,
                          monster->target_index);
    } else if (monster->mode == _monster_losing_lock) {
      monster_change_mode(index, _monster_locked, monster_index);
    }
    // While the lock fades the monster keeps the path it has. In the other modes the target's new
    // place calls for a new path.
    if (monster->mode != _monster_losing_lock)
      monster_needs_path(index, false);
  }
}

void monster_died(int16 monster_index)
{
  monster_data* dead = get_monster_data(monster_index);
  if (!MONSTER_IS_PLAYER(dead))
    projectiles_forget_monster(monster_index);
  // A sleeping monster is skipped here, so its path and target fields are neither read nor reset.
  if (MONSTER_IS_ACTIVE(dead)) {
    dead->mode = _monster_unlocked;
    dead->target_index = NONE;
    // The path must be handed back before its index is forgotten, or its slot would stay taken.
    if (dead->path != NONE)
      free_path(dead->path);
    dead->path = NONE;
    dead->flags = uint16(dead->flags & ~_monster_needs_path);
  }

  const size_t count = std::min(size_t(dynamic_limit_value(_dynamic_limit_monsters)), monsters.size());
  for (size_t i = 0; i < count; ++i) {
    monster_data* monster = &monsters[i];
    const int16 index = int16(i);
    if (SLOT_IS_FREE(monster) || !MONSTER_IS_ACTIVE(monster) || monster->target_index != monster_index)
      continue;
    // The search runs while target_index still names the dead monster, and counts on that one
    // already being marked as dying so that it is not chosen again.
    const int16 next = find_monster_target(index, true);
    // Cleared before the retarget, so that monster_retarget compares the new target with no target
    // and not with the dead one.
    monster->target_index = NONE;
    monster_needs_path(index, false);
    // Played by each active monster that had this target, whichever of them, if any, made the
    // kill.
    sound_at_object(monster->object_index, definition_of(monster)->kill_sound);
    if (next != NONE) {
      monster_retarget(index, next);
    } else {
      // With no target left there is nothing to wait for. The monster is set moving, so that
      // monster_walk does not hold it in its waiting branch.
      if (monster->action == _monster_is_waiting_to_attack_again)
        monster_change_action(index, _monster_is_moving);
      monster_change_mode(index, _monster_unlocked, NONE);
    }
  }
}

// ---- Paths ----

void monster_follow_path(int16 monster_index)
{
  monster_data* monster = get_monster_data(monster_index);
  object_data* object = object_of(monster);
  // A target in the same polygon is approached in a straight line, with no path needed. Its
  // position overrides the path's point below, but the path is still advanced.
  const bool target_here = monster->mode == _monster_locked && monster->target_index != NONE &&
                           object_of(get_monster_data(monster->target_index))->polygon == object->polygon;
  world_point2d point = point_of(object);
  bool finished = false;
  if (monster->path == NONE) {
    if (!target_here) {
      monster_needs_path(monster_index, true);
      return;
    }
  } else {
    // The next point is written into point; true means the path has come to its end. The index is
    // then dropped without a call of free_path, unlike in monster_evade, which gives up a path
    // midway.
    finished = next_path_point(monster->path, point);
    if (finished)
      monster->path = NONE;
  }

  if (target_here) {
    point = point_of(object_of(get_monster_data(monster->target_index)));
  } else if (finished) {
    // At the end of a path the facing and waypoint distance stay as they were. An unlocked monster
    // also forgets its goal, and one that teleports out when deactivated goes to sleep here, at
    // its journey's end.
    monster_needs_path(monster_index, false);
    if (monster->mode == _monster_unlocked) {
      monster->goal_polygon_index = NONE;
      if (monster->flags & _monster_teleports_out_when_deactivated)
        monster_set_inactive(monster_index);
    }
    return;
  }
  object->facing = angle_of_vector(int32(point.x) - object->location.x, int32(point.y) - object->location.y);
  // The leg's length becomes the countdown that monster_walk lowers by its speed. At 0 or below it
  // calls this function again for the next leg.
  monster->waypoint_distance = point_distance_2d(point_of(object), point);
}

int32 monster_path_cost(int16 source_polygon_index, int16 line_index, int16 destination_polygon_index,
                        void* caller_data)
{
  const monster_pathfinding_data* data = static_cast<const monster_pathfinding_data*>(caller_data);
  const monster_definition* definition = data->definition;
  const polygon_data* source = polygon_data_at(source_polygon_index);
  const polygon_data* destination = polygon_data_at(destination_polygon_index);
  const line_data* line = line_data_at(line_index);

  // The polygon being left sets the base cost, so a path pays for ground covered and not for the
  // number of polygons. A negative result closes the step; once closed, the tests below add
  // nothing to it.
  int32 cost = source->area;
  // A solid line of variable elevation stays open here, since a platform beside it may open the
  // way. The platform tests below decide it.
  if ((line->flags & SOLID_LINE_BIT) && !(line->flags & VARIABLE_ELEVATION_LINE_BIT))
    cost = -1;
  if (cost > 0) {
    for_each_object_in_polygon(destination_polygon_index, [&](int16, object_data* object) {
      // Each monster standing in the next polygon adds 2097152, so paths bend round crowds where a
      // way round exists, without closing the crowded way.
      if (GET_OBJECT_OWNER(object) == _object_is_monster)
        cost = saturating_add(cost, 0x200000);
      return true;
    });
  }
  // Polygons of tiny area are closed to paths, whatever lies beyond them.
  if (source->area < 1024)
    cost = -1;

  bool heights_tested = true;
  if (cost > 0 && destination->type == _polygon_is_platform) {
    // Platforms move, so their present floor says little about whether they can be crossed. The
    // platform's own test replaces the ledge and headroom tests, and only an illegal entry closes
    // the way.
    if (platform_allows_monster_entry(destination->permutation, source_polygon_index, definition->height,
                                      definition->minimum_ledge_delta,
                                      definition->maximum_ledge_delta) == _entry_is_illegal) {
      cost = -1;
    } else {
      // Twice the charge for a monster: a route over a platform is taken when a way round would
      // cost more than that.
      cost = saturating_add(cost, 0x400000);
      heights_tested = false;
    }
  }
  if (cost > 0 && source->type == _polygon_is_platform) {
    if (platform_allows_monster_exit(source->permutation, destination_polygon_index, definition->height,
                                     definition->minimum_ledge_delta,
                                     definition->maximum_ledge_delta) == _exit_is_illegal)
      cost = -1;
    else
      heights_tested = false;
  }

  // A drop counts as a negative rise, so the minimum limits how far down the monster goes and the
  // maximum how far up. The square makes steep steps dear in both directions: 100 units up or down
  // add 10000.
  if (heights_tested) {
    const int32 rise = int32(destination->floor_height) - source->floor_height;
    if (rise < definition->minimum_ledge_delta || rise > definition->maximum_ledge_delta)
      cost = -1;
    else if (int32(line->lowest_adjacent_ceiling) - line->highest_adjacent_floor < definition->height)
      cost = -1;
    else if (cost > 0)
      cost = saturating_add(cost, int64(rise) * rise);
  }

  // The opening must be at least as wide as the monster: a radius of 256 needs a line of 512.
  if (line->length < 2 * int32(definition->radius))
    cost = -1;

  if (cost > 0) {
    // A zone border is open only to a path with a destination polygon, so aimless wandering keeps
    // to its own zone.
    if (destination->type == _polygon_is_monster_impassable || destination->type == _polygon_is_teleporter)
      cost = -1;
    else if (destination->type == _polygon_is_zone_border && !data->has_destination_polygon)
      cost = -1;
    else if (destination->media_index != NONE) {
      const media_data* media = media_data_at(size_t(uint16(destination->media_index)));
      // Liquid above the floor adds twice the area of the polygon ahead. Between two polygons of
      // 1000000 each, the step costs 3000000 instead of 1000000, so a dry way of moderate length
      // wins.
      if (media && media->height > destination->floor_height)
        cost = saturating_add(cost, 2 * int64(destination->area));
    }
  }
  return cost;
}

// ---- Walking ----

void monster_walk(int16 monster_index)
{
  monster_data* monster = get_monster_data(monster_index);
  const monster_definition* definition = definition_of(monster);
  object_data* object = object_of(monster);

  // Nothing to follow and nobody to fight: the monster asks for a path and sits this tick out,
  // including its attack timing.
  if (monster->path == NONE && monster->mode != _monster_locked && monster->action == _monster_is_stationary) {
    monster_needs_path(monster_index, false);
    return;
  }

  // Speed follows the difficulty for aliens, then the berserk state. From 64, levels 0, 1, 3 and 4
  // give 56, 60, 72 and 80, and a berserk alien at level 4 moves at 120.
  int32 speed = definition->speed;
  if (definition->flags & _monster_is_alien) {
    switch (difficulty()) {
    case 0:
      speed -= speed / 8;
      break;
    case 1:
      speed -= speed / 16;
      break;
    case 3:
      speed += speed / 8;
      break;
    case 4:
      speed += speed / 4;
      break;
    }
  }
  if (monster->flags & _monster_is_berserk)
    speed += speed / 2;

  if (monster->action == _monster_is_waiting_to_attack_again) {
    // Waiting counts double, once here and once in monster_attack_timing, so a monster standing
    // for its next shot gets it sooner than one that walks.
    monster->ticks_since_attack = int16(monster->ticks_since_attack + 1);
    monster_attack_timing(monster_index);
    return;
  }

  // Only a trial position so far. The object is moved further down, once obstacles, platforms,
  // liquids and heights have all allowed it.
  world_point2d next = point_of(object);
  move_point2d(next, world_distance(speed), object->facing);
  world_coord3d location = {next.x, next.y, object->location.z};
  const int16 blocker = find_blocking_object(monster_index, object->facing, location);

  if (blocker == NONE) {
    look_ahead_result result = _ahead_is_clear;
    int16 platform_index = NONE;
    int16 platform_neighbour = NONE;
    const world_distance own_floor = polygon_data_at(object->polygon)->floor_height;
    // Monsters that float or fly pass over liquids, so the liquid test is left out for them.
    const uint32 free_flags = definition->flags & (_monster_floats | _monster_flies);

    world_point2d ahead = point_of(object);
    // The look reaches 128 units past the monster's edge, so doors, ledges and liquids are met
    // before the body touches them.
    move_point2d(ahead, world_distance(definition->radius + 128), object->facing);
    polygon_walk walk(object->polygon, point_of(object), ahead);
    int16 previous_polygon = NONE;
    for (;;) {
      const int16 polygon_index = walk.polygon_index();
      const polygon_data* polygon = polygon_data_at(polygon_index);
      const int16 line_index = walk.exit_line();
      if (polygon->type == _polygon_is_platform) {
        vassert_msg(polygon->permutation != NONE, "Assertion failed: *feature_index!=NONE");
        if (polygon_index == object->polygon) {
          // On its own platform the monster matters to the platform only if the look ahead leaves
          // it. With no line crossed, the result stays clear.
          const int16 beyond = line_index == NONE ? int16(NONE) : polygon_across_line(polygon_index, line_index);
          if (beyond != NONE) {
            result = _ahead_leaves_platform;
            platform_index = polygon->permutation;
            platform_neighbour = beyond;
          }
        } else {
          result = _ahead_enters_platform;
          platform_index = polygon->permutation;
          platform_neighbour = previous_polygon;
        }
        // A platform ends the look ahead whichever way it is met, and its result replaces a change
        // of height found before it.
        break;
      }

      if (((definition->flags & _monster_floats) && polygon->floor_height > monster->desired_height) ||
          int32(polygon->ceiling_height) < int32(object->location.z) + definition->height) {
        monster->desired_height = polygon->floor_height;
        result = _ahead_changes_height;
      }
      if (definition->flags & _monster_flies) {
        if (polygon->floor_height > monster->desired_height) {
          monster->desired_height = polygon->floor_height;
          result = _ahead_changes_height;
        }
        // The ceiling is applied after the floor, so it wins where the gap is too low for the
        // monster. Under a ceiling of 1024, a height of 800 caps the desired height at 224.
        if (int32(polygon->ceiling_height) < int32(monster->desired_height) + definition->height) {
          monster->desired_height = world_distance(polygon->ceiling_height - definition->height);
          result = _ahead_changes_height;
        }
        // Even with the right desired height, the monster's present height may not fit the gap
        // ahead yet, so the change must be reported until it does.
        if (object->location.z < polygon->floor_height ||
            int32(object->location.z) + definition->height > polygon->ceiling_height)
          result = _ahead_changes_height;
      }
      // Such a monster does not follow its target out over a floor more than 512 below its desired
      // height.
      if ((definition->flags & _monster_keeps_its_height) && monster->mode == _monster_locked &&
          int32(monster->desired_height) - polygon->floor_height > 512)
        result = _ahead_stops;
      if (!free_flags && liquid_stops(definition, polygon, own_floor)) {
        result = _ahead_stops;
        // A locked monster waits at the edge, from where it may still attack. Others ask for a way
        // round.
        if (monster->mode != _monster_locked)
          monster_needs_path(monster_index, false);
      }
      if (result != _ahead_is_clear && result != _ahead_changes_height)
        break;

      bool at_wall = false;
      if (line_index == NONE) {
        at_wall = walk.bounded();
      } else {
        // Kept for the platform case: entering a platform is judged from the polygon the look came
        // from.
        previous_polygon = polygon_index;
        at_wall = !walk.cross(line_index);
      }
      if (at_wall) {
        // Within 128 units of the waypoint, the wall counts as having arrived: at 0 the step below
        // calls monster_follow_path, which turns to the next leg. Further off, the path is taken
        // to be no good.
        if (monster->waypoint_distance < 128) {
          monster->waypoint_distance = 0;
        } else {
          monster_needs_path(monster_index, true);
          result = _ahead_stops;
        }
        break;
      }
      if (line_index == NONE)
        break;
    }

    bool moves = true;
    switch (result) {
    case _ahead_stops:
      moves = false;
      break;
    case _ahead_enters_platform:
      switch (platform_allows_monster_entry(platform_index, platform_neighbour, definition->height,
                                            definition->minimum_ledge_delta, definition->maximum_ledge_delta)) {
      case _entry_is_illegal:
        monster_needs_path(monster_index, true);
        break;
      case _entry_will_be_legal:
        // The platform is asked only on ticks where the masked bits are all 0: a mask of 15 asks
        // on every sixteenth tick, so a waiting monster does not press the door without pause.
        if (!(dynamic_world->tick_count & definition->door_retry_mask))
          request_platform_state(platform_index, true);
        monster->flags = uint16(monster->flags | _monster_was_blocked);
        moves = false;
        break;
      default:
        break;
      }
      break;
    case _ahead_leaves_platform:
      switch (platform_allows_monster_exit(platform_index, platform_neighbour, definition->height,
                                           definition->minimum_ledge_delta, definition->maximum_ledge_delta)) {
      case _exit_is_illegal:
        monster_needs_path(monster_index, true);
        break;
      case _exit_will_be_legal:
        // The way off will open by itself, so the monster waits without asking the platform for
        // anything.
        monster->flags = uint16(monster->flags | _monster_was_blocked);
        moves = false;
        break;
      default:
        break;
      }
      break;
    case _ahead_changes_height:
      // Forward movement waits until the monster is within 256 units of the height it wants, so it
      // climbs or sinks most of the way before it crosses the edge.
      moves = std::abs(int32(object->location.z) - monster->desired_height) <= 256;
      break;
    case _ahead_is_clear:
      break;
    }

    if (moves) {
      // A tick that uses up the leg goes to choosing the next one, and the object is not moved in
      // it.
      monster->waypoint_distance = world_distance(monster->waypoint_distance - speed);
      if (monster->waypoint_distance <= 0) {
        monster_follow_path(monster_index);
      } else {
        // translate_object can change the object's polygon, so the old one is saved to tell
        // whether those hunting this monster must check their sight again.
        const int16 old_polygon = object->polygon;
        translate_object(monster->object_index, location, NONE);
        if (object->polygon != old_polygon)
          monster_target_moved(monster_index, old_polygon);
      }
      if (monster->action == _monster_is_stationary)
        monster_change_action(monster_index, _monster_is_moving);
    }
  } else {
    const object_data* obstacle = get_object_data(blocker);
    // Scenery cannot be fought or talked out of the way, so the monster tries to step aside.
    if (GET_OBJECT_OWNER(obstacle) != _object_is_monster) {
      monster_evade(monster_index);
    } else {
      const int16 other_index = obstacle->permutation;
      monster_data* other = get_monster_data(other_index);
      const monster_definition* other_definition = definition_of(other);
      const bool is_locked_target = monster->mode == _monster_locked && monster->target_index == other_index;
      // Neither enemy nor target, and no rage: the monster makes way or finds something else to
      // do. In the other case below, whoever stands in the way becomes the target.
      if (!(definition->enemies & other_definition->monster_class) && !is_locked_target &&
          !(monster->flags & _monster_is_berserk)) {
        if (!MONSTER_IS_PLAYER(other) && monster->mode == _monster_locked) {
          // A locked monster steps round a fellow and keeps its target. The next branch does its
          // work inside its own condition: if the other is fighting someone, this monster may join
          // in, and the empty body means nothing more is needed.
          monster_evade(monster_index);
        } else if (MONSTER_IS_ACTIVE(other) && is_locked_or_losing(other) && other->target_index != NONE &&
                   monster_react_to(monster_index, other->target_index, 0)) {
        } else if (monster->mode == _monster_unlocked && !(next_global_random() & 7) &&
                   (monster->goal_polygon_index == NONE || monster->goal_polygon_index == object->polygon)) {
          // One chance in eight per blocked tick, and only without a goal or in the goal's
          // polygon. This thins out idle monsters that jostle each other.
          monster_set_inactive(monster_index);
        } else {
          monster_needs_path(monster_index, false);
          if (monster->mode != _monster_locked)
            monster_change_mode(monster_index, _monster_unlocked, NONE);
        }
        monster->flags = uint16(monster->flags | _monster_was_blocked);
      } else {
        monster_retarget(monster_index, other_index);
        if (definition->flags & _monster_explodes_on_contact) {
          const object_data* other_object = object_of(other);
          // The other's middle must lie strictly between this monster's feet and top. With feet at
          // 0 and a height of 400, a body 800 high standing at 100 has its middle at 500 and sets
          // nothing off.
          const int32 middle = int32(other_object->location.z) + other_definition->height / 2;
          if (middle > object->location.z && middle < int32(object->location.z) + definition->height) {
            // The dying action is set before monster_died, because the searches made there pass
            // over dying monsters and must not find this one. The return then skips the attack
            // timing, as there is no attack left to make.
            monster_change_action(monster_index, _monster_is_dying_hard);
            monster_died(monster_index);
            return;
          }
        }
        // Floats to the level of what it ran into, so that its attack meets the target at its own
        // height.
        if (definition->flags & _monster_floats)
          monster->desired_height = object_of(other)->location.z;
      }
    }
    if (monster->action == _monster_is_moving)
      monster_change_action(monster_index, _monster_is_stationary);
    // Blocked ticks count twice as well, since monster_attack_timing adds its own below.
    monster->ticks_since_attack = int16(monster->ticks_since_attack + 1);
  }

  monster_attack_timing(monster_index);
}

void apply_external_velocity(int16 monster_index)
{
  monster_data* monster = get_monster_data(monster_index);
  if (monster->external_velocity == 0)
    return;
  const monster_definition* definition = definition_of(monster);
  object_data* object = object_of(monster);
  // Only the size of the push is stored. Its direction is taken from the present facing on each
  // call, so a monster that turns while being pushed is pushed another way.
  const angle backwards = NORMALIZE_ANGLE(object->facing + HALF_CIRCLE);

  world_point2d next = point_of(object);
  move_point2d(next, monster->external_velocity, backwards);
  world_coord3d location = {next.x, next.y, object->location.z};
  world_distance floor = 0, ceiling = 0;
  int16 supporting_polygon = NONE;
  // The position is clipped before the search for obstacles, so that the search tests the place
  // the monster would really end up in.
  clip_movement_against_walls(object->polygon, object->location, location, definition->maximum_ledge_delta,
                              definition->height, floor, ceiling, supporting_polygon);
  // Something behind the monster cancels the movement but not the slowing below, so a push against
  // an obstacle still runs out.
  if (find_blocking_object(monster_index, backwards, location) == NONE) {
    const int16 old_polygon = object->polygon;
    translate_object(monster->object_index, location, NONE);
    if (object->polygon != old_polygon)
      monster_target_moved(monster_index, old_polygon);
  }

  // In the air the push carries on; on the ground it dies away.
  const bool airborne = object->location.z > polygon_data_at(object->polygon)->floor_height &&
                        !(definition->flags & (_monster_flies | _monster_floats));
  if (!airborne) {
    // Each tick on the ground takes 5 off, and anything that comes to 49 or less stops at once: 60
    // goes to 55, 50 and then 0.
    const int16 slowed = int16(uint16(monster->external_velocity) - 5);
    monster->external_velocity = slowed <= 49 ? world_distance(0) : slowed;
  }
}

// ---- Collisions ----

namespace {

// The gathering of gather_nearby_monsters, into gathered.  Each object it
// adds goes, in order, to added(object index, object, its monster or null);
// a true from added ends the gathering there.
template <typename F>
bool gather_objects(std::vector<int16>& gathered, size_t maximum_count, int16 polygon_index, bool with_solid_scenery,
                    F&& added)
{
  const polygon_data* polygon = polygon_data_at(polygon_index);
  const int16* neighbours = get_map_indexes(polygon->first_neighbor_index, polygon->neighbor_count);
  // Without a neighbour list there is nothing to walk. blocking_object_by_position treats this
  // case the same way, as no blocker.
  if (!neighbours)
    return false;
  bool found = false;
  const bool marked = mark_gathered(gathered);
  const record_view view;
  for (int16 n = 0; n < polygon->neighbor_count; ++n) {
    const int16 neighbour = neighbours[n];
    // Indexes outside the map and detached polygons are skipped, and their objects are not seen.
    if (neighbour < 0 || neighbour >= dynamic_world->polygon_count ||
        (polygon_data_at(neighbour)->flags & POLYGON_IS_DETACHED))
      continue;
    // The walk of for_each_object_in_polygon, with the arrays held in
    // registers: a gathering changes neither.
    int16 object_index = polygon_data_at(neighbour)->first_object;
    for (size_t steps = view.object_count + 1; steps > 0 && object_index != NONE; --steps) {
      const object_data* object = view.object(object_index);
      const int16 here = object_index;
      // Moved on at once, so that each continue below goes to the next object and not round the
      // same one.
      object_index = object->next_object;
      const uint16 flags = object->flags;
      if (flags & _object_is_invisible)
        continue;
      const monster_data* monster = nullptr;
      bool wanted = false;
      switch (flags & 7) {
      case _object_is_monster:
        monster = view.monster(object->permutation);
        wanted = !MONSTER_IS_DYING(monster);
        break;
      case _object_is_scenery:
        wanted = with_solid_scenery && (flags & _object_is_solid);
        break;
      default:
        break;
      }
      if (!wanted)
        continue;
      // Set before the limit and the duplicate test: the return value says that something suitable
      // is around, even when nothing new went into the list.
      found = true;
      if (gathered.size() >= maximum_count)
        continue;
      if (marked) {
        // One comparison instead of a search of the list. The slot can be indexed directly because
        // mark_gathered has found the marks to cover the objects array.
        uint32& mark = gathering_marks[size_t(here)];
        if (mark == gathering_mark)
          continue;
        mark = gathering_mark;
      } else if (std::find(gathered.begin(), gathered.end(), here) != gathered.end()) {
        continue;
      }
      gathered.push_back(here);
      // Called only for objects just added, never for duplicates or for those past the limit, so a
      // blocker beyond the limit goes unnoticed. blocking_object_by_position has to reproduce
      // that.
      if (added(here, object, monster))
        return found;
    }
  }
  return found;
}

} // namespace

bool gather_nearby_monsters(std::vector<int16>* list, size_t maximum_count, int16 polygon_index,
                            bool with_solid_scenery)
{
  // With no list given, the shared one is used and emptied first. A caller's own list is added to,
  // and what it already holds counts towards the maximum.
  std::vector<int16>& gathered = list ? *list : nearby_objects;
  if (!list)
    gathered.clear();
  return gather_objects(gathered, maximum_count, polygon_index, with_solid_scenery,
                        [](int16, const object_data*, const monster_data*) { return false; });
}

namespace {

// Whether other, standing in a monster's gathering, stands in its way: the
// monster (own_object its object, of own_radius) at (x, y, z) to top, facing.
inline bool stands_in_the_way(int16 monster_index, angle facing, int32 x, int32 y, int32 z, int32 top,
                              int32 own_radius, const object_data* other, const monster_data* other_monster)
{
  world_distance radius = 0, height = 0;
  if (other_monster) {
    const monster_definition* other_definition = definition_of_type(other_monster->type);
    radius = other_definition->radius;
    height = other_definition->height;
  } else {
    object_dimensions(other, radius, height);
  }
  const int32 other_z = other->location.z;
  // The heights must truly overlap. A monster whose top is at 800 is not blocked by one standing
  // at exactly 800, nor by one it stands on.
  if (!(other_z < top && z < other_z + height))
    return false;
  // For two monsters of radius 256 the reach is 512; the one with the lower index uses 384 against
  // the other, so it can still walk on where the other stops.
  int32 reach = int32(radius) + own_radius;
  // Of two monsters walking into each other, the later one gives way a
  // little, so that they do not both stop.
  if (other_monster && other->permutation > monster_index && !MONSTER_IS_PLAYER(other_monster))
    reach = reach / 2 + reach / 4;
  const int32 dx = int32(other->location.x) - x;
  const int32 dy = int32(other->location.y) - y;
  // The reach is a square box and not a circle, which saves a multiplication and makes corners
  // count as contact.
  if (std::abs(dx) >= reach || std::abs(dy) >= reach)
    return false;
  const angle direction = angle_of_vector(dx, dy);
  // True when the other lies less than an eighth of a turn to either side of the facing. At 30
  // degrees off, 30 - 45 becomes 345, above 270; at 60 degrees it is 15 and fails. What is beside
  // or behind does not block, so overlapping monsters can walk apart.
  return NORMALIZE_ANGLE(direction - facing - EIGHTH_CIRCLE) > THREE_QUARTER_CIRCLE;
}

// Whether a gathering takes the object: a visible living monster (its
// record in monster, else null) or solid scenery when asked.
inline bool gathering_takes(const record_view& view, const object_data* object, const monster_data*& monster,
                            bool with_solid_scenery = true)
{
  monster = nullptr;
  const uint16 flags = object->flags;
  if (flags & _object_is_invisible)
    return false;
  // These rules must stay the same as those in gather_objects. If they differ, the walk and the
  // position query no longer find the same blocker.
  switch (flags & 7) {
  case _object_is_monster:
    monster = view.monster(object->permutation);
    return !MONSTER_IS_DYING(monster);
  case _object_is_scenery:
    return with_solid_scenery && (flags & _object_is_solid);
  default:
    return false;
  }
}

} // namespace

bool gathering_takes_object(const object_data* object, bool with_solid_scenery)
{
  const monster_data* monster;
  return gathering_takes(record_view(), object, monster, with_solid_scenery);
}

int32 gathering_cut(int32 limit, int32 up_to, bool with_solid_scenery)
{
  // The result is the place just past the object that fills the limit: with a limit of 64 and the
  // first 64 objects all taken, it is 64. An object at or beyond that place would not be gathered.
  if (limit <= 0)
    return 0;
  // The lists in the query's order, until the limit is reached, or until
  // the objects left up to up_to could not reach it.
  const record_view view;
  // at counts places along all the lists together, taken or not, so it does not restart with a new
  // polygon.
  int32 at = 0, taken = 0;
  for (int16 polygon_index : object_positions.query_polygons) {
    // Even if every place left up to up_to were taken, the limit must still be within reach. With
    // a limit of 64 and up_to 70, eight rejected objects leave 0 + 71 - 8 = 63, and the count
    // stops.
    for (int16 object_index = polygon_data_at(polygon_index)->first_object;
         object_index != NONE && taken + up_to + 1 - at >= limit; ++at) {
      const object_data* object = view.object(object_index);
      const monster_data* monster;
      taken += gathering_takes(view, object, monster, with_solid_scenery);
      if (taken >= limit)
        return at + 1;
      object_index = object->next_object;
    }
    if (taken + up_to + 1 - at < limit)
      break;
  }
  // The limit is not filled by up_to, so no place up to there is cut off.
  return INT32_MAX;
}

namespace {

// find_blocking_object by walking the lists.
int16 blocking_object_by_walking(int16 monster_index, angle facing, const world_coord3d& location)
{
  const monster_data* monster = get_monster_data(monster_index);
  const monster_definition* definition = definition_of(monster);
  const object_data* object = object_of(monster);
  const int16 own_object = monster->object_index;
  const int32 x = location.x, y = location.y, z = location.z;
  const int32 top = z + definition->height;
  const int32 own_radius = definition->radius;
  // The objects around, in the order gathered, each looked at as it is
  // gathered: the first in the way ends the gathering.
  int16 blocker = NONE;
  // gather_objects adds to what it is given, so leftovers of the last query must go first.
  nearby_objects.clear();
  gather_objects(nearby_objects, dynamic_limit_value(_dynamic_limit_local_collision), object->polygon, true,
                 [&](int16 other_index, const object_data* other, const monster_data* other_monster) {
                   // The monster's own object is gathered like the rest and uses up one of the
                   // limited places; it is only ignored as a blocker.
                   if (other_index == own_object ||
                       !stands_in_the_way(monster_index, facing, x, y, z, top, own_radius, other, other_monster))
                     return false;
                   blocker = other_index;
                   return true;
                 });
  return blocker;
}

// find_blocking_object through the object positions of the pass: of the
// objects near enough to be in the way, the one a walk would gather first,
// when the walk would gather it at all.  False when the lists cannot be
// indexed.
bool blocking_object_by_position(int16 monster_index, angle facing, const world_coord3d& location, int16& blocker)
{
  const monster_data* monster = get_monster_data(monster_index);
  const monster_definition* definition = definition_of(monster);
  const polygon_data* polygon = polygon_data_at(object_of(monster)->polygon);
  const int16* neighbours = get_map_indexes(polygon->first_neighbor_index, polygon->neighbor_count);
  blocker = NONE;
  // True with no blocker is a complete answer and agrees with the walk, which gathers nothing here
  // either.
  if (!neighbours)
    return true;
  begin_object_position_query();
  // The query is opened first and then given this polygon's surroundings. gathering_cut later
  // walks the polygons of this same query.
  if (!take_object_positions_around(object_of(monster)->polygon))
    return false;

  const int16 own_object = monster->object_index;
  const int32 x = location.x, y = location.y, z = location.z;
  const int32 top = z + definition->height;
  const int32 own_radius = definition->radius;
  const record_view view;
  int32 first_place = -1;
  // Nothing further off than the monster's radius plus the largest there is could be within reach,
  // so distant objects are never looked at.
  for_each_object_near(x, y, own_radius + largest_object_radius(), [&](int16 other_index, int32 place) {
    // The lowest place is kept, whatever order the objects come in. Anything behind the best so
    // far is skipped before the dearer tests.
    if (other_index == own_object || (first_place >= 0 && place > first_place))
      return;
    const object_data* other = view.object(other_index);
    const monster_data* other_monster;
    if (gathering_takes(view, other, other_monster) &&
        stands_in_the_way(monster_index, facing, x, y, z, top, own_radius, other, other_monster)) {
      first_place = place;
      blocker = other_index;
    }
  });
  if (first_place < 0)
    return true;

  // The walk gathers as many objects as the limit allows: the blocker is
  // among them when fewer than that were taken before it.
  const int32 limit = int32(dynamic_limit_value(_dynamic_limit_local_collision));
  // With fewer places before the blocker than the limit, the list cannot have been full, so the
  // count is spared. Otherwise gathering_cut tells whether the walk would have stopped adding
  // before it.
  if (first_place >= limit && first_place >= gathering_cut(limit, first_place, true))
    blocker = NONE;
  return true;
}

} // namespace

int16 find_blocking_object(int16 monster_index, angle facing, const world_coord3d& location)
{
  // The result is an object index, not a monster index, as the blocker may be scenery. Outside a
  // pass, or when the lists cannot be indexed, the lists are walked instead.
  if (object_positions.in_pass) {
    int16 blocker = NONE;
    if (blocking_object_by_position(monster_index, facing, location, blocker)) {
#ifndef NDEBUG
      // Where assertions are compiled in, both ways run and must agree, so a change to one has to
      // be matched in the other.
      vassert(blocker == blocking_object_by_walking(monster_index, facing, location));
#endif
      return blocker;
    }
  }
  return blocking_object_by_walking(monster_index, facing, location);
}

void monster_floor_moved(int16 monster_index, int16 polygon_index, world_distance new_floor_height)
{
  const monster_data* monster = get_monster_data(monster_index);
  if (MONSTER_IS_PLAYER(monster)) {
    adjust_player_for_polygon_height_change(monster_index, polygon_index, new_floor_height);
    return;
  }
  object_data* object = object_of(monster);
  // Only a monster standing exactly on the floor is carried along; one in the air keeps its
  // height. The polygon must still hold its old floor height when this is called, or the
  // comparison finds nobody standing on it.
  if (object->location.z == polygon_data_at(polygon_index)->floor_height)
    object->location.z = new_floor_height;
}

int16 find_monster_above(int16 monster_index, const world_coord3d& location, world_distance& height)
{
  const monster_data* monster = get_monster_data(monster_index);
  const object_data* body = object_of(monster);
  world_distance radius = 0, body_height = 0;
  get_monster_dimensions(monster_index, &radius, &body_height);
  // Solid scenery is gathered along with the monsters, so the index returned below is an object
  // index.
  gather_around(body->polygon);
  for (int16 other_index : nearby_objects) {
    if (other_index == monster->object_index)
      continue;
    const object_data* other = get_object_data(other_index);
    world_distance other_radius = 0, other_height = 0;
    object_dimensions(other, other_radius, other_height);
    // Squares of map distances can pass 32 bits, so the sums are made in 64.
    const int64 reach = int64(radius) + other_radius;
    const int64 dx = int64(other->location.x) - location.x, dy = int64(other->location.y) - location.y;
    const int64 here_x = int64(other->location.x) - body->location.x,
                here_y = int64(other->location.y) - body->location.y;
    const int64 distance = dx * dx + dy * dy;
    // Ignored when out of touch at the new place, or when the move does not bring the two closer.
    // Two bodies that already overlap can therefore still separate.
    if (distance >= reach * reach || distance >= here_x * here_x + here_y * here_y)
      continue;
    // The other is wholly above the body, which passes beneath it.
    if (int32(location.z) + body_height < other->location.z)
      continue;
    const int32 top = int32(other->location.z) + other_height;
    // A top at or above the feet is a collision. A lower one can be stood on, so height is raised
    // to it, and never lowered; the caller must set height before the call.
    if (top >= location.z)
      return other_index;
    if (top > height)
      height = world_distance(top);
  }
  return NONE;
}

void reserve_monster_movement_lists()
{
  nearby_objects.reserve(dynamic_limit_value(_dynamic_limit_local_collision));
  // Run this after the objects array has its final size: the marks get one slot per object, and
  // without full cover gatherings fall back to searching their lists.
  gathering_marks.assign(objects.size(), 0);
  gathering_mark = 0;
  reserve_object_positions();
}
