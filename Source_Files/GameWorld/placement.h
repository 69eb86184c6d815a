// Placement of monsters and items: the level's rules for how many of each
// type are placed when the level starts and kept up during play, the counts
// of what exists, and where a player appears.
#ifndef CORVANE_PLACEMENT_H
#define CORVANE_PLACEMENT_H

#include "map.h"

struct object_location;
struct object_frequency_definition;

// The periodic pass runs on every tick count that is a multiple of this.
const int32 PLACEMENT_PERIOD = 451;

// Reads the level's rules: 64 monster rules and 64 item rules in their
// stored form (both must be given).
void placement_from_map(const uint8* monsters, const uint8* items);
// The 128 rules, items first, as saved games store them.
const object_frequency_definition* placement_table_data();

// The level's first population, once when a new level is entered.
void place_initial_objects();
// Every world tick: on the periodic ticks, tops up and adds random extras.
void recreate_objects();

// Counting what exists; a removal below the minimum is replaced at once.
void object_was_created(int16 object_class, int16 type);
void object_was_removed(int16 object_class, int16 type);

// Places count objects of the type by the rules.
void add_objects(int16 object_class, int16 type, int16 count, bool initial);
// Whether an object of the class may be placed at the location in the
// polygon: saved locations (random false) or random ones.
bool location_is_free(const object_location& location, int16 polygon_index, int16 object_class, bool ignore_view,
                      bool random);

// The start location of the team (-1: any) farthest from the eyes of the
// first player_count players and from monsters, written into location; its
// index, or -1 when the team has none.
int16 choose_player_start(int16 player_count, int16 team, object_location* location);

// The collections (load, or release) and the sounds of every monster type
// the rules can place in the level.
void mark_placed_monster_collections(bool load);
void load_placed_monster_sounds();

#endif
