// Stand-ins for the placement of monsters and items.
#include "placement.h"

#include "map.h"
#include "map_constructors.h"
#include "objects.h"
#include "standin_hooks.h"

void (*standin_placement_read)(const uint8*, const uint8*) = nullptr;

namespace {
// Items first, as saved games store them.
object_frequency_definition placement_rules[2 * MAXIMUM_OBJECT_TYPES];
} // namespace

// Stands in for the placement tables until placement is built: the rules are
// kept, nothing is placed.
void placement_from_map(const uint8* monsters, const uint8* items)
{
  unpack_object_frequency_definition(items, placement_rules, MAXIMUM_OBJECT_TYPES);
  unpack_object_frequency_definition(monsters, placement_rules + MAXIMUM_OBJECT_TYPES, MAXIMUM_OBJECT_TYPES);
  if (standin_placement_read)
    standin_placement_read(monsters, items);
}

// Stands in for the rules saved games store until placement is built.
const object_frequency_definition* placement_table_data() { return placement_rules; }

// Stands in for the level's first population until placement is built.
void place_initial_objects() { report_standin_call("place_initial_objects", {}); }

// Stands in for choosing a player start: the team's first start (any
// start's for NONE), without scoring.
int16 choose_player_start(int16 player_count, int16 team, object_location* location)
{
  int16 start = 0;
  for (const map_object& placed : map_objects) {
    if (placed.type != _saved_player || (team != NONE && placed.index != team))
      continue;
    location->location = placed.location;
    location->polygon_index = placed.polygon_index;
    location->yaw = placed.facing;
    location->pitch = 0;
    location->flags = placed.flags;
    report_standin_call("choose_player_start", {player_count, team, start});
    return start;
  }
  report_standin_call("choose_player_start", {player_count, team, NONE});
  return NONE;
}

// Stands in for placement hearing that an object went.
void object_was_removed(int16 object_class, int16 object_type)
{
  report_standin_call("object_was_removed", {object_class, object_type});
}
