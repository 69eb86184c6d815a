// The world tick, level entry and exit, and the small game rules that the
// world modules share.
//
// world_tick moves the game's queued action flags into the world's own
// queues, runs as many ticks of 1/30 s as the flags and (outside prediction)
// the input or network clock allow, each updating every kind of world object
// in one fixed order, and for a network player then predicts the players
// ahead; a prediction is undone before the next real tick.
#ifndef CORVANE_SOLENARI2_H
#define CORVANE_SOLENARI2_H

#include "cstypes.h"
#include "damage_definition.h"

// What one call of world_tick did: whether the world changed (a real or a
// predicted tick ran) and how many real ticks ran (0 after a level change or
// the end of the game).
struct world_tick_result {
  bool changed;
  int16 ticks;
};

// Once at program start, after the configuration is read.
void start_world_subsystems();

// Empties the world's queues and forgets the prediction without undoing it
// (the whole world is rebuilt whenever the game's queues are reset).
void reset_world_queues();
// True exactly when this machine's user is a network player.
void set_world_prediction(bool enabled);

// Sets up the level just loaded; restoring is true for a resumed saved game.
// False when the network protocol could not start, the level then torn down
// again.
bool enter_level(bool restoring);
void leave_level();

world_tick_result world_tick();

// Predicted ticks now applied to the world (0 while it holds real state).
uint32 world_predicted_tick_count();

struct damage_definition;

// A body entered new_polygon: the polygon's type acts (triggers, platforms);
// player_index is NONE for a monster.  old_polygon_index is not used.
void handle_polygon_entry(int16 old_polygon_index, int16 new_polygon_index, int16 player_index);

// The hit points one application of the damage takes (draws the global
// generator when the damage has a random part).
int16 damage_amount(const damage_definition& definition);

// A harmful floor under the body: lava every 16 ticks to a body standing on
// it, goo every 8 ticks at any height.
void apply_polygon_damage(int16 polygon_index, int16 monster_index);

// The mission's state.
enum {
  _level_unfinished,
  _level_finished,
  _level_failed
};
int16 level_completion_state();

#endif
