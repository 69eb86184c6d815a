// Stand-in for the placement tables.
#include "placement.h"
#include "standin_hooks.h"

void (*standin_placement_read)(const uint8*, const uint8*) = nullptr;

// Stands in for the placement tables: nothing is placed.
void placement_from_map(const uint8* monsters, const uint8* items)
{
  if (standin_placement_read)
    standin_placement_read(monsters, items);
}

// Stands in for keeping the counts up: nothing is placed.
void recreate_objects() { standin_step("recreate_objects"); }

// Stand in for the placed monsters' collections and sounds: none is placed.
void mark_placed_monster_collections(bool load) { standin_step("mark_placed_monster_collections", load); }
void load_placed_monster_sounds() { standin_step("load_placed_monster_sounds"); }
