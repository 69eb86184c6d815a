// Stand-in for the placement tables that level loading fills; it goes when
// placement arrives.  The stand-in keeps the rules it was given.
#ifndef CORVANE_PENDING_PLACEMENT_SERVICES_H
#define CORVANE_PENDING_PLACEMENT_SERVICES_H

#include "map.h"

// Stands in for reading the placement rules: 64 monster rules and 64 item
// rules in their stored form.
void placement_from_map(const uint8* monsters, const uint8* items);

// The rules last read, unpacked.
const object_frequency_definition* pending_monster_placement();
const object_frequency_definition* pending_item_placement();

#endif
