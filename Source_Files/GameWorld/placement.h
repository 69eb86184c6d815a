// Placement of monsters and items: the level's rules for how many of each
// kind are placed at the start and kept up during play.
#ifndef CORVANE_PLACEMENT_H
#define CORVANE_PLACEMENT_H

#include "cstypes.h"

// Reads the level's rules: 64 monster rules and 64 item rules in their
// stored form.
void placement_from_map(const uint8* monsters, const uint8* items);

// Once per world tick: keeps the counts up.
void recreate_objects();
// The collections (load, or release) and the sounds of every monster type
// the rules can place in the level.
void mark_placed_monster_collections(bool load);
void load_placed_monster_sounds();

#endif
