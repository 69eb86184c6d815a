// Placement of monsters and items: the level's rules for how many of each
// kind are placed at the start and kept up during play.
#ifndef CORVANE_PLACEMENT_H
#define CORVANE_PLACEMENT_H

#include "cstypes.h"

// Reads the level's rules: 64 monster rules and 64 item rules in their
// stored form.
void placement_from_map(const uint8* monsters, const uint8* items);

struct object_location;
struct object_frequency_definition;

// The 128 rules, items first, as saved games store them.
const object_frequency_definition* placement_table_data();
// The level's first population, once when a new level is entered.
void place_initial_objects();

// A start for a player's body: the team's starts (NONE: every start) scored
// by their distance from the first player_count players and from the
// monsters around; the chosen start index, or NONE (location untouched) when
// the map has none.
int16 choose_player_start(int16 player_count, int16 team, object_location* location);
// An object of the class (monster or item) and type left the world or was
// never made, so that it may appear again.
void object_was_removed(int16 object_class, int16 object_type);

#endif
