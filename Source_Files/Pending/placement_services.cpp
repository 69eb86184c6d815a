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
