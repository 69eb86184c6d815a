/*
 * Fills in a level's description. Most of the level's methods append one plan to the matching
 * array and hand back its index, which later calls use to refer to that record, so points and
 * rooms come before the panels and objects that name them. Rooms share corners because a point is
 * looked up before it is made. Items and monsters go through object() and also raise counts in the
 * placement table, which is made on first use. Room and point indexes are stored as given, without
 * a check here.
 */
#include "scenario_model.h"

#include <algorithm>

namespace scenario {

// Both "becoming" states aim at the intensity of the side being entered: becoming_active ends at
// on, becoming_inactive at off. The steady states that follow hold the same value, so there is no
// jump when the change is over. No deltas are passed, so nothing is random.
light_plan steady_light(double on, double off)
{
  light_plan light;
  light.primary_active = state(_constant_lighting_function, 30, on);
  light.secondary_active = state(_constant_lighting_function, 30, on);
  light.becoming_active = state(_smooth_lighting_function, 30, on);
  light.primary_inactive = state(_constant_lighting_function, 30, off);
  light.secondary_inactive = state(_constant_lighting_function, 30, off);
  light.becoming_inactive = state(_smooth_lighting_function, 30, off);
  return light;
}

// Closed at the start because the platform comes from the ceiling and is initially extended. Both
// heights keep their NONE default and so come from the neighbouring rooms.
platform_plan door(int16 speed, int16 delay)
{
  platform_plan door;
  door.type = 0;
  door.speed = speed;
  door.delay = delay;
  door.static_flags = _platform_is_initially_extended | _platform_deactivates_at_initial_level |
                      _platform_extends_floor_to_ceiling | _platform_comes_from_ceiling |
                      _platform_is_player_controllable | _platform_is_monster_controllable |
                      _platform_reverses_direction_when_obstructed | _platform_is_door;
  return door;
}

// Without the initially-extended flag the floor starts low, and without the monster flag only
// players can work it.
platform_plan lift(int16 speed, int16 delay)
{
  platform_plan lift;
  lift.type = 4;
  lift.speed = speed;
  lift.delay = delay;
  lift.static_flags = _platform_deactivates_at_initial_level | _platform_comes_from_floor |
                      _platform_is_player_controllable | _platform_reverses_direction_when_obstructed;
  return lift;
}

// Reuses a point at exactly these coordinates, so that rooms built side by side name the same
// corner indexes and thus share a line. Indexes are int16, which bounds the number of points.
int16 level::point(world_distance x, world_distance y)
{
  const int16 found = point_at(x, y);
  if (found != NONE)
    return found;
  world_point2d p = {x, y};
  points.push_back(p);
  return int16(points.size() - 1);
}

int16 level::point_at(world_distance x, world_distance y) const
{
  // A linear search for an exact match: a corner one unit off counts as another point. The first
  // match wins.
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].x == x && points[i].y == y)
      return int16(i);
  }
  return NONE;
}

// The plan is copied in. Later additions may move the array, so keep the returned index rather
// than a reference to the element; the same goes for the other arrays.
int16 level::light(const light_plan& light)
{
  lights.push_back(light);
  return int16(lights.size() - 1);
}

int16 level::liquid(const liquid_plan& liquid)
{
  liquids.push_back(liquid);
  return int16(liquids.size() - 1);
}

int16 level::room(const room_plan& room)
{
  rooms.push_back(room);
  return int16(rooms.size() - 1);
}

// The plan is taken by value, so a caller can reuse one plan for many rooms; any points in it are
// replaced. Corners go round the edge: in an empty level, (0, 0) to (4, 2) makes points 0, 1, 2,
// 3, and a neighbour from (4, 0) to (8, 2) then gets 1, 4, 5, 2, sharing the side between 1 and 2.
int16 level::rectangle(world_distance x0, world_distance y0, world_distance x1, world_distance y1, room_plan room)
{
  room.points = {point(x0, y0), point(x1, y0), point(x1, y1), point(x0, y1)};
  return this->room(room);
}

int16 level::ambient_sound(int16 sound, int16 volume)
{
  ambient_sound_image_data image = {0, sound, volume};
  ambient_sounds.push_back(image);
  return int16(ambient_sounds.size() - 1);
}

int16 level::random_sound(const random_sound_plan& sound)
{
  random_sounds.push_back(sound);
  return int16(random_sounds.size() - 1);
}

int16 level::terminal(const terminal_plan& terminal)
{
  terminals.push_back(terminal);
  return int16(terminals.size() - 1);
}

void level::panel(const panel_plan& panel) { panels.push_back(panel); }

// Looks the corners up with point_at() and makes none, so the room must be built first;
// coordinates that match no point leave NONE in the plan. Texture and flags keep their defaults.
void level::panel(int16 room, world_distance ax, world_distance ay, world_distance bx, world_distance by, int16 type,
                  int16 permutation)
{
  panel_plan plan;
  plan.room = room;
  plan.a = point_at(ax, ay);
  plan.b = point_at(bx, by);
  plan.type = type;
  plan.permutation = permutation;
  panel(plan);
}

void level::wall(int16 a, int16 b, bool transparent)
{
  wall_plan wall;
  wall.a = a;
  wall.b = b;
  wall.transparent = transparent;
  walls.push_back(wall);
}

// The meaning of index and facing depends on kind: the wrappers below pass a team, a checkpoint or
// a type as index, and sound_source() passes its volume as facing.
int16 level::object(int16 kind, int16 index, int16 room, world_distance x, world_distance y, world_distance z,
                    angle facing, uint16 flags)
{
  object_plan object;
  object.kind = kind;
  object.index = index;
  object.room = room;
  object.location.x = x;
  object.location.y = y;
  object.location.z = z;
  object.facing = facing;
  object.flags = flags;
  objects.push_back(object);
  return int16(objects.size() - 1);
}

int16 level::player_start(int16 room, world_distance x, world_distance y, angle facing, int16 team)
{
  return object(OBJECT_PLAYER_START, team, room, x, y, 0, facing);
}

int16 level::goal(int16 room, world_distance x, world_distance y, int16 checkpoint)
{
  return object(OBJECT_GOAL, checkpoint, room, x, y);
}

int16 level::scenery(int16 room, world_distance x, world_distance y, int16 scenery_type, angle facing)
{
  return object(OBJECT_SCENERY, scenery_type, room, x, y, 0, facing);
}

int16 level::item(int16 room, world_distance x, world_distance y, int16 item_type)
{
  const int16 index = object(OBJECT_ITEM, item_type, room, x, y);
  object_frequency_definition& rule = item_rule(item_type);
  ++rule.initial_count;
  // Keeps the maximum from falling below the initial count, yet leaves a higher one alone: counts
  // of 2 and 2 become 3 and 3, while 2 and 5 become 3 and 5.
  rule.maximum_count = std::max(rule.maximum_count, rule.initial_count);
  return index;
}

int16 level::monster(int16 room, world_distance x, world_distance y, int16 monster_type, angle facing, uint16 flags,
                     world_distance z)
{
  // object() takes z before facing and flags, unlike this method, where z comes last.
  const int16 index = object(OBJECT_MONSTER, monster_type, room, x, y, z, facing, flags);
  object_frequency_definition& rule = monster_rule(monster_type);
  ++rule.initial_count;
  rule.maximum_count = std::max(rule.maximum_count, rule.initial_count);
  return index;
}

int16 level::sound_source(int16 room, world_distance x, world_distance y, int16 sound, int16 volume)
{
  return object(OBJECT_SOUND_SOURCE, sound, room, x, y, 0, volume);
}

void level::annotation(int16 room, world_distance x, world_distance y, const std::string& text, int16 type)
{
  annotation_plan note;
  note.type = type;
  note.room = room;
  note.location.x = x;
  note.location.y = y;
  note.text = text;
  annotations.push_back(note);
}

namespace {

// Finds the rule of a type in the half of the table that starts at first: monster type 5 is entry
// 64 + 5 = 69. The reference points into the vector, so it holds only until placement is resized
// or replaced. A type out of range throws, since it would otherwise reach the other half or leave
// the table.
object_frequency_definition& placement_rule(std::vector<object_frequency_definition>& placement, int16 type,
                                            size_t first, const char* kind)
{
  // Made before the size check, so an empty table is accepted and any other wrong size, set by a
  // caller, is refused.
  if (placement.empty())
    placement.assign(2 * MAXIMUM_OBJECT_TYPES, object_frequency_definition());
  if (placement.size() != 2 * size_t(MAXIMUM_OBJECT_TYPES))
    throw scenario_error("placement holds 64 item rules and 64 monster rules");
  if (type < 0 || type >= MAXIMUM_OBJECT_TYPES)
    throw scenario_error(std::string(kind) + " type " + std::to_string(type) + " has no placement rule");
  return placement[first + size_t(type)];
}

} // namespace

object_frequency_definition& level::item_rule(int16 item_type)
{
  return placement_rule(placement, item_type, 0, "item");
}

object_frequency_definition& level::monster_rule(int16 monster_type)
{
  return placement_rule(placement, monster_type, MAXIMUM_OBJECT_TYPES, "monster");
}

} // namespace scenario
