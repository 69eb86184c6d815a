// Player physics: the physics models, one tick of a player's movement from
// its action flags, and applying that movement to the body (walls, objects,
// polygons, camera and liquid).  Everything is 16.16 fixed point: a world
// distance becomes fixed by a shift left of 6, and a full turn is 0x2000000.
#ifndef CORVANE_PHYSICS_H
#define CORVANE_PHYSICS_H

#include <cstddef>

#include "cstypes.h"
#include "world.h"

const size_t SIZEOF_physics_constants = 104;

// Physics flags of physics_variables.
const uint16 _step_completed = 0x0400;
const uint16 _head_below_media = 0x0800;
const uint16 _feet_below_media = 0x1000;
const uint16 _below_ground = 0x2000;
const uint16 _above_ground = 0x4000;
const uint16 _recentering = 0x8000;

// The physics action of physics_variables.
enum {
  _player_stationary,
  _player_walking,
  _player_running,
  _player_sliding, // moved by outside forces only
  _player_airborne
};

// Bit 31 of a tick's flags: swim upward.  Only the players' update sets it,
// in place of _af_run_swim while the player swims.
const uint32 _af_swim_upward = 0x80000000;

// ---- The models ----

// The number of physics models in the table.
int16 get_number_of_physics_models();

// ---- One tick ----

// One tick of the player's movement from its flags, then the state applied
// to the body; a predicted tick tells nothing to the polygons and monsters.
void update_player_physics(int16 player_index, uint32 action_flags, bool predictive);

// At body creation, revival and after a teleport: the state from the body's
// object, at rest.
void initialize_player_physics_variables(int16 player_index);

// An outside impulse on a player's body, in world units.
void accelerate_player(int16 monster_index, world_distance vertical_velocity, angle direction,
                       world_distance velocity);

// ---- Stored form ----

// Count stored models into the first entries of the table.
const uint8* unpack_physics_constants(const uint8* Stream, size_t Count);

#endif
