// The world tick, level entry and exit, and the small game rules that the
// world modules share.
#ifndef CORVANE_SOLENARI2_H
#define CORVANE_SOLENARI2_H

#include "cstypes.h"

struct damage_definition;

// Sets up the level just loaded; restoring is true for a resumed saved game.
// False when the network protocol could not start, the level then torn down
// again.
bool enter_level(bool restoring);
void leave_level();

// A body entered new_polygon: the polygon's type acts (triggers, platforms);
// player_index is NONE for a monster.
void handle_polygon_entry(int16 old_polygon_index, int16 new_polygon_index, int16 player_index);

// Empties the world's own action queues and forgets the last real flags and
// any prediction.
void reset_world_queues();
// The hit points one application of the damage takes (draws from the global
// random generator when the damage has a random part).
int16 damage_amount(const damage_definition& damage);
// The harm a harmful floor does to the monster (a player's body too)
// standing in the polygon this tick.
void apply_polygon_damage(int16 polygon_index, int16 monster_index);

// The level's mission: 0 not finished, 1 finished, 2 failed.
enum { _level_unfinished, _level_finished, _level_failed };
int16 level_completion_state();

#endif
