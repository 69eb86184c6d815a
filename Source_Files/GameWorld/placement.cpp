// Placement of monsters and items, and the choice of a player's start.
#include "placement.h"

#include "Logging.h"
#include "csalerts.h"
#include "game_wad.h"
#include "items.h"
#include "map_constructors.h"
#include "map_geometry.h"
#include "monsters.h"
#include "objects.h"
#include "player.h"

namespace {

const int16 FIRST_PLACED_MONSTER_TYPE = 1; // type 0 is a player's body
const int MAXIMUM_RANDOM_LOCATION_TRIES = 10;
const int MAXIMUM_FACING_TRIES = 4;
const world_distance FACING_CLEARANCE = 1024;

// Items first, then monsters, as the saved games keep them.
object_frequency_definition object_placement_info[2 * MAXIMUM_OBJECT_TYPES];
// Both names point into the one array above, each half indexed by type from 0 to
// MAXIMUM_OBJECT_TYPES - 1, so the array can be stored whole.
object_frequency_definition* const item_placement_info = object_placement_info;
object_frequency_definition* const monster_placement_info = object_placement_info + MAXIMUM_OBJECT_TYPES;

// A class other than monsters gets the item rules, and the type is not checked here: callers must
// pass one below MAXIMUM_OBJECT_TYPES.
object_frequency_definition& rule_of(int16 object_class, int16 type)
{
  return (object_class == _object_is_monster ? monster_placement_info : item_placement_info)[type];
}

// Governs monsters alone; items are placed whatever this option says.
bool monsters_in_play()
{
  return (dynamic_world->game_information.game_options & _monsters_replenish) != 0;
}

// The counts are arrays indexed by type, so a bad class or type has to stop here before a pointer
// into them is taken. The cast turns a negative type into a large one, and one comparison covers
// both ends.
void check_class_and_type(int16 object_class, int16 type)
{
  vassert_msg(uint16(type) < MAXIMUM_OBJECT_TYPES,
              "Assertion failed: object_type >= 0 && object_type < MAXIMUM_OBJECT_TYPES");
  vassert_msg(object_class == _object_is_monster || object_class == _object_is_item, "Assertion failed: false");
}

int16* current_count(int16 object_class, int16 type)
{
  return object_class == _object_is_monster ? &dynamic_world->current_monster_count[type]
                                            : &dynamic_world->current_item_count[type];
}

// Extras still allowed this level, set from random_count when the level starts. NONE there means
// no limit, and then this counter is neither tested nor lowered.
int16* random_left(int16 object_class, int16 type)
{
  return object_class == _object_is_monster ? &dynamic_world->random_monsters_left[type]
                                            : &dynamic_world->random_items_left[type];
}

// Holds a sum at the ends of int16 instead of letting it wrap: 32767 + 1 stays 32767.
int16 clamp16(int32 value)
{
  return int16(value > INT16_MAX ? INT16_MAX : value < INT16_MIN ? INT16_MIN : value);
}

// The index must lie below the world's count and inside the array as well, so a count larger than
// the array cannot lead past its end.
bool polygon_exists(int16 polygon_index)
{
  return polygon_index >= 0 && polygon_index < dynamic_world->polygon_count &&
         size_t(polygon_index) < map_polygons.size();
}

// Only reports; the rules keep their negative values. A negative initial count makes the loop in
// add_objects run zero times, and a negative minimum gives a shortfall that recreate_objects
// raises to 0. Both first and last are included.
void log_negative_counts(const object_frequency_definition* rules, int16 first, int16 last, const char* initial,
                         const char* minimum, const char* maximum)
{
  for (int16 type = first; type <= last; ++type) {
    if (rules[type].initial_count < 0)
      log_debug_message("%s", initial);
    if (rules[type].minimum_count < 0)
      log_debug_message("%s", minimum);
    if (rules[type].maximum_count < 0)
      log_debug_message("%s", maximum);
  }
}

// A saved location of the type from the map's objects, starting at a random
// one; false when none is free.
bool find_saved_location(int16 object_class, int16 type, object_location& location)
{
  const int16 kind = object_class == _object_is_monster ? int16(_saved_monster) : int16(_saved_item);
  // Drawn before the check for an empty map, so the call uses up one random number whether or not
  // the map has objects.
  const uint16 start = next_global_random();
  const size_t count = map_objects.size();
  if (count == 0)
    return false;
  for (size_t i = 0; i < count; ++i) {
    // Goes once round the whole list, wrapping at its end: with 10 objects and a draw of 27 it
    // looks at 7, 8, 9, then 0 to 6.
    const map_object& saved = map_objects[(start % count + i) % count];
    if (saved.type != kind || saved.index != type || !polygon_exists(saved.polygon_index))
      continue;
    object_location candidate = object_location();
    candidate.location = saved.location;
    candidate.polygon_index = saved.polygon_index;
    candidate.yaw = saved.facing;
    candidate.flags = saved.flags;
    // Visibility is ignored for saved places, so during play too an object may appear here in
    // front of a player.
    if (location_is_free(candidate, candidate.polygon_index, object_class, true, false)) {
      location = candidate;
      return true;
    }
  }
  return false;
}

// A random polygon's centre, up to ten tries; a monster also gets a facing
// with room ahead of it.
bool find_random_location(int16 object_class, bool initial, object_location& location)
{
  const int16 polygon_count = dynamic_world->polygon_count;
  if (polygon_count <= 0)
    return false;
  for (int tries = 0; tries < MAXIMUM_RANDOM_LOCATION_TRIES; ++tries) {
    object_location candidate = object_location();
    // A failed try goes back for a new draw, so a crowded level can use up all ten and give
    // nothing even though a free polygon exists.
    candidate.polygon_index = int16(next_global_random() % uint16(polygon_count));
    if (!polygon_exists(candidate.polygon_index))
      continue;
    world_point2d centre;
    polygon_centroid(candidate.polygon_index, centre);
    candidate.location.x = centre.x;
    candidate.location.y = centre.y;
    // initial is handed on as ignore_view: when the level is first filled, places in a player's
    // sight are allowed, while later ones must be out of sight.
    if (!location_is_free(candidate, candidate.polygon_index, object_class, initial, true))
      continue;
    if (object_class == _object_is_monster) {
      candidate.yaw = angle(next_global_random() & (NUMBER_OF_ANGLES - 1));
      // Looks for a point in some polygon FACING_CLEARANCE ahead, turning a quarter circle after
      // each failure. Starting at 30 degrees it tries 30, 120, 210 and 300; if all fail, the
      // fourth turn brings it back to 30 and the location is used with that facing.
      for (int turn = 0; turn < MAXIMUM_FACING_TRIES; ++turn) {
        world_point2d ahead;
        move_point_clipped(centre, ahead, candidate.yaw, FACING_CLEARANCE);
        if (find_destination_polygon(centre, ahead, candidate.polygon_index) != NONE)
          break;
        candidate.yaw = NORMALIZE_ANGLE(candidate.yaw + QUARTER_CIRCLE);
      }
    }
    location = candidate;
    return true;
  }
  return false;
}

// Compares x and y alone, so an object at another height over the same point still counts. The
// step limit ends the walk even if the list loops back on itself.
bool object_stands_at(int16 polygon_index, const world_point2d& at)
{
  int16 object_index = polygon_data_at(polygon_index)->first_object;
  for (size_t steps = objects.size() + 1; object_index != NONE && steps > 0; --steps) {
    const object_data* object = get_object_data(object_index);
    if (object->location.x == at.x && object->location.y == at.y)
      return true;
    object_index = object->next_object;
  }
  return false;
}

// What bars a random place depends on the class: a monster is kept out by monsters, projectiles
// and effects, an item by items alone. So an item may land in a polygon where a monster stands.
bool polygon_holds_owner_kind(int16 polygon_index, int16 object_class)
{
  int16 object_index = polygon_data_at(polygon_index)->first_object;
  for (size_t steps = objects.size() + 1; object_index != NONE && steps > 0; --steps) {
    const object_data* object = get_object_data(object_index);
    const int16 owner = int16(GET_OBJECT_OWNER(object));
    if (object_class == _object_is_monster
            ? (owner == _object_is_monster || owner == _object_is_projectile || owner == _object_is_effect)
            : owner == _object_is_item)
      return true;
    object_index = object->next_object;
  }
  return false;
}

// The monster types the rules can put into the level.
bool monster_type_may_appear(int16 type)
{
  // One source is enough: the first filling, the minimum kept up, or random extras, which need
  // both an allowance (NONE for unlimited) and a chance.
  const object_frequency_definition& rule = monster_placement_info[type];
  return rule.initial_count > 0 || rule.minimum_count > 0 ||
         ((rule.random_count > 0 || rule.random_count == NONE) && rule.random_chance > 1);
}

} // namespace

void placement_from_map(const uint8* monsters, const uint8* items)
{
  // Wipes the former rules, reads both halves, then clears monster type 0 again, since the stored
  // data may hold something for it.
  vassert_msg(monsters != nullptr && items != nullptr, "Assertion failed: _monsters != NULL && _items != NULL");
  for (object_frequency_definition& rule : object_placement_info)
    rule = object_frequency_definition();
  unpack_object_frequency_definition(monsters, monster_placement_info, MAXIMUM_OBJECT_TYPES);
  unpack_object_frequency_definition(items, item_placement_info, MAXIMUM_OBJECT_TYPES);
  // Players' bodies are never placed.
  monster_placement_info[0] = object_frequency_definition();

  log_negative_counts(monster_placement_info, FIRST_PLACED_MONSTER_TYPE, NUMBER_OF_MONSTER_TYPES - 1,
                      "bad monster initial count.;g;", "bad monster minimum count.;g;",
                      "bad monster maximum count.;g;");
  log_negative_counts(item_placement_info, 0, NUMBER_OF_DEFINED_ITEMS - 1, "bad item initial count.;g;",
                      "bad item minimum count.;g;", "bad item maximum count.;g;");
}

const object_frequency_definition* placement_table_data()
{
  return object_placement_info;
}

// Running this again in mid-level would place a second population and refill the random
// allowances.
void place_initial_objects()
{
  dynamic_world->level_counter_a = 0;
  dynamic_world->level_counter_b = 0;
  for (int16 type = FIRST_PLACED_MONSTER_TYPE; type < NUMBER_OF_MONSTER_TYPES; ++type) {
    const object_frequency_definition& rule = monster_placement_info[type];
    if (rule.initial_count != 0 && monsters_in_play())
      add_objects(_object_is_monster, type, rule.initial_count, true);
    // Set for a type with no initial count as well, since recreate_objects may still add extras of
    // it.
    dynamic_world->random_monsters_left[type] = rule.random_count;
  }
  for (int16 type = 0; type < NUMBER_OF_DEFINED_ITEMS; ++type) {
    const object_frequency_definition& rule = item_placement_info[type];
    if (rule.initial_count != 0)
      add_objects(_object_is_item, type, rule.initial_count, true);
    dynamic_world->random_items_left[type] = rule.random_count;
  }
}

void recreate_objects()
{
  // The pass keeps to the game's clock rather than to a tick remembered in
  // memory, so a restored game places exactly as the saved one would have.
  const int32 tick_count = dynamic_world->tick_count;
  // Acts on ticks 451, 902, 1353 and so on; tick 0 divides evenly too and is kept out by the first
  // test.
  if (tick_count <= 0 || tick_count % PLACEMENT_PERIOD != 0)
    return;

  // Monsters come before items, and types in rising order. Both passes draw from the same random
  // sequence, so another order would change what a given game places.
  const struct {
    int16 object_class, first, end;
  } passes[] = {{_object_is_monster, FIRST_PLACED_MONSTER_TYPE, NUMBER_OF_MONSTER_TYPES},
                {_object_is_item, 0, NUMBER_OF_DEFINED_ITEMS}};
  for (const auto& pass : passes) {
    if (pass.object_class == _object_is_monster && !monsters_in_play())
      continue;
    for (int16 type = pass.first; type < pass.end; ++type) {
      const object_frequency_definition& rule = rule_of(pass.object_class, type);
      const int32 current = *current_count(pass.object_class, type);
      int16* left = random_left(pass.object_class, type);
      // With a minimum of 3 and 1 in the level, 2 are missing; with 5 there, the -2 is raised to 0
      // and the surplus is left alone.
      int32 missing = int32(rule.minimum_count) - current;
      if (missing < 0)
        missing = 0;
      bool random_one = false;
      // The maximum limits the extra one alone; the shortfall is made up regardless. With minimum
      // 3, maximum 5 and 1 present, 2 + 1 is below 5, so the draw may raise the 2 to 3. The draw
      // comes last so that a type with no allowance or no room uses up no random number; moving it
      // would shift the sequence for everything after.
      if ((rule.random_count == NONE || *left > 0) && missing + current < rule.maximum_count &&
          next_global_random() < rule.random_chance) {
        ++missing;
        random_one = true;
      }
      if (missing > 0) {
        add_objects(pass.object_class, type, clamp16(missing), false);
        // The allowance goes down by one for the attempt, whether or not add_objects found a
        // place.
        if (random_one && rule.random_count != NONE)
          *left = int16(*left - 1);
      }
    }
  }
}

void object_was_created(int16 object_class, int16 type)
{
  check_class_and_type(object_class, type);
  int16* count = current_count(object_class, type);
  *count = clamp16(int32(*count) + 1);
}

// The count goes down first, so the minimum is compared with what is left. One object at most is
// requested here even if the shortfall is larger; the periodic pass makes up the rest.
void object_was_removed(int16 object_class, int16 type)
{
  check_class_and_type(object_class, type);
  int16* count = current_count(object_class, type);
  const object_frequency_definition& rule = rule_of(object_class, type);
  if (object_class == _object_is_monster) {
    *count = clamp16(int32(*count) - 1);
    if (monsters_in_play() && int32(rule.minimum_count) - *count > 0)
      add_objects(_object_is_monster, type, 1, false);
  } else {
    if (*count != 0)
      *count = clamp16(int32(*count) - 1);
    if (int32(rule.minimum_count) - *count >= 1)
      add_objects(_object_is_item, type, 1, false);
  }
}

// At the level's start saved places come first, with random ones as a fallback where the type
// allows them. In play, a type that may reappear at random goes straight to a random place, and
// other types have saved places alone. An object with no place found is dropped without notice, so
// fewer than count may appear.
void add_objects(int16 object_class, int16 type, int16 count, bool initial)
{
  vassert_msg(object_class == _object_is_item || object_class == _object_is_monster,
              "Assertion failed: object_class==_object_is_item || object_class==_object_is_monster");
  vassert(uint16(type) < MAXIMUM_OBJECT_TYPES);
  const bool random_ok = (rule_of(object_class, type).flags & _reappears_in_random_location) != 0;
  for (int16 n = 0; n < count; ++n) {
    object_location location = object_location();
    bool found = false;
    if (initial || !random_ok)
      found = find_saved_location(object_class, type, location);
    if (!found && random_ok)
      found = find_random_location(object_class, initial, location);
    if (!found)
      continue;

    if (object_class == _object_is_item) {
      new_item(location, type);
    } else {
      // Monsters added in play are set active at once, while those of the first population stay as
      // create_monster left them.
      const int16 monster_index = create_monster(location, type);
      if (monster_index != NONE && !initial)
        monster_set_active(monster_index);
    }
  }
}

// A random place is held to more than a saved one: more polygon types are barred, and the polygon
// must hold nothing of the kinds that block the class. A saved place may lie on a platform or
// teleporter and needs only its exact point to be clear of objects.
bool location_is_free(const object_location& location, int16 polygon_index, int16 object_class, bool ignore_view,
                      bool random)
{
  const polygon_data* polygon = polygon_data_at(polygon_index);
  switch (polygon->type) {
  // Items are refused here even at a saved place; monsters are refused only when the place is
  // random.
  case _polygon_is_item_impassable:
    if (object_class == _object_is_item || random)
      return false;
    break;
  case _polygon_is_monster_impassable:
  case _polygon_is_platform:
  case _polygon_is_teleporter:
    if (random)
      return false;
    break;
  default:
    break;
  }
  if (polygon->flags & POLYGON_IS_DETACHED)
    return false;

  const world_point2d at = {location.location.x, location.location.y};
  int32 distance = 0;
  if (!ignore_view && point_visible_to_players(dynamic_world->player_count, polygon_index, at, distance))
    return false;

  if (polygon->first_object == NONE)
    return true;
  return random ? !polygon_holds_owner_kind(polygon_index, object_class) : !object_stands_at(polygon_index, at);
}

// Ties stay with the start met first, and the random beginning decides which that is. When the
// team has no start, NONE is returned and location is left untouched.
int16 choose_player_start(int16 player_count, int16 team, object_location* location)
{
  vassert(location);
  const int16 start_count = get_player_start_location(team, 0, nullptr);
  const uint16 first = next_global_random();
  if (start_count < 1)
    return NONE;

  int16 best = NONE, examined = NONE;
  uint32 best_score = 0;
  object_location best_location = object_location(), examined_location = object_location();
  for (int16 i = 0; i < start_count; ++i) {
    // With 5 starts and a draw of 13 the order is 3, 4, 0, 1, 2.
    const int16 start = int16((first % uint16(start_count) + i) % start_count);
    object_location candidate = object_location();
    get_player_start_location(team, start, &candidate);
    examined = start;
    examined_location = candidate;
    if (!polygon_exists(candidate.polygon_index))
      continue;
    const world_point2d at = {candidate.location.x, candidate.location.y};
    int32 view = 0, near = 0;
    point_visible_to_players(player_count, candidate.polygon_index, at, view);
    nearest_monster_distance(candidate.polygon_index, at, near);
    // A distance of 0 in either measure keeps the start out of the scoring.
    if (view == 0 || near == 0)
      continue;
    // Distance from the players' eyes weighs twice as much as distance from monsters: 4000 and
    // 2000 give 5000, ahead of 3000 and 3000 with 4500. The unsigned sum has room for the largest
    // int32 distances.
    const uint32 score = uint32(view) + uint32(near) / 2;
    if (best == NONE || score > best_score) {
      best = start;
      best_score = score;
      best_location = candidate;
    }
  }
  // With no start scored the last one examined is taken, and its place is
  // given too.
  if (best == NONE) {
    best = examined;
    best_location = examined_location;
  }
  *location = best_location;
  return best;
}

// The types are worked out afresh from the rules on each call, so a release must come before
// placement_from_map reads another level; after that it would name the new level's types.
void mark_placed_monster_collections(bool load)
{
  for (int16 type = FIRST_PLACED_MONSTER_TYPE; type < NUMBER_OF_MONSTER_TYPES; ++type) {
    if (monster_type_may_appear(type))
      mark_monster_collections(type, load);
  }
}

// Uses the same test as the collections, so a monster type gets both its sounds and its shapes or
// neither.
void load_placed_monster_sounds()
{
  for (int16 type = FIRST_PLACED_MONSTER_TYPE; type < NUMBER_OF_MONSTER_TYPES; ++type) {
    if (monster_type_may_appear(type))
      load_monster_sounds(type);
  }
}
