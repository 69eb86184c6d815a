// Stand-in for the placement tables.
#include "placement.h"
#include "standin_records.h"

#include "map_constructors.h"

namespace {
object_frequency_definition monster_rules[MAXIMUM_OBJECT_TYPES];
object_frequency_definition item_rules[MAXIMUM_OBJECT_TYPES];
} // namespace

// Stands in for the placement tables: the rules are unpacked and kept.
void placement_from_map(const uint8* monsters, const uint8* items)
{
  unpack_object_frequency_definition(monsters, monster_rules, MAXIMUM_OBJECT_TYPES);
  unpack_object_frequency_definition(items, item_rules, MAXIMUM_OBJECT_TYPES);
}

const object_frequency_definition* pending_monster_placement() { return monster_rules; }
const object_frequency_definition* pending_item_placement() { return item_rules; }
