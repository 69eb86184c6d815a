// Player physics: the physics models, one tick of a player's movement from
// its action flags, and applying that movement to the body (walls, objects,
// polygons, camera and liquid).  Everything is 16.16 fixed point: a world
// distance becomes fixed by a shift left of 6, and a full turn is 0x2000000.
#ifndef CORVANE_PHYSICS_H
#define CORVANE_PHYSICS_H

#include <cstddef>

#include "cstypes.h"
#include "world.h"

struct physics_variables;
struct stored_layout;

const size_t SIZEOF_physics_constants = 104;

// The two records of the table: walking, and running (or swimming).
const int NUMBER_OF_PHYSICS_MODELS = 2;
enum { _model_game_walking, _model_game_running };

// One physics model: 26 words of 16.16 in stored order.
struct physics_constants {
  _fixed maximum_forward_velocity; // also the divisor of the step amplitude
  _fixed maximum_backward_velocity;
  _fixed maximum_perpendicular_velocity;
  _fixed acceleration;
  _fixed deceleration; // added to the acceleration when reversing
  _fixed spare_0;
  _fixed gravitational_acceleration;
  _fixed climbing_acceleration; // also the swim-up step and the rest threshold
  _fixed terminal_velocity;
  _fixed external_deceleration;
  _fixed angular_acceleration; // yaw and pitch
  _fixed angular_deceleration;
  _fixed maximum_angular_velocity;
  _fixed angular_recentering_velocity;
  _fixed fast_angular_velocity; // glancing
  _fixed fast_angular_maximum;
  _fixed maximum_elevation;
  _fixed external_angular_deceleration;
  _fixed step_delta;
  _fixed step_amplitude;
  _fixed spare_1;
  _fixed height;
  _fixed spare_2;
  _fixed camera_height; // below the top of the body
  _fixed spare_3;
  _fixed half_camera_separation;
};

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

// The highest floor rise a body climbs, in world units.
const world_distance MAXIMUM_PLAYER_STEP = 341;

// ---- The models ----

// The number of physics models in the table.
int16 get_number_of_physics_models();

// Whether a level's physics model (static_world) names a model: 0 or 1.
bool physics_model_is_valid(int16 model);

// The running record when the flags carry _af_run_swim, else the walking
// one.  The model must be valid (fatal otherwise); both use the same records.
const physics_constants* get_player_physics_constants(int16 model, uint32 action_flags);

// ---- One tick ----

// One tick of the player's movement from its flags, then the state applied
// to the body; a predicted tick tells nothing to the polygons and monsters.
void update_player_physics(int16 player_index, uint32 action_flags, bool predictive);

// Applies the physics state to the body: walls, objects, the body's move,
// camera, heights and liquid flags.  reset forgets the last supporting
// polygon; real lets the move be told to polygons and monsters.
void instantiate_physics_variables(const physics_constants* constants, physics_variables* variables,
                                   int16 player_index, bool reset, bool real);

// At body creation, revival and after a teleport: the state from the body's
// object, at rest.
void initialize_player_physics_variables(int16 player_index);

// An outside impulse on a player's body, in world units.
void accelerate_player(int16 monster_index, world_distance vertical_velocity, angle direction,
                       world_distance velocity);

// A platform moves the floor of polygon_index (still at its old height)
// under the body.
void adjust_player_for_polygon_height_change(int16 monster_index, int16 polygon_index,
                                             world_distance new_floor_height);

// The last move along the facing as a 16.16 fraction of the running
// maximum_forward_velocity.
_fixed player_forward_velocity_scale(int16 player_index);

// ---- The input side ----

// Packs absolute yaw, pitch and movement deltas (16.16) into the flags,
// where the keys leave room for them; reads the local player's turning.
uint32 encode_absolute_motion(uint32 action_flags, _fixed yaw, _fixed pitch, _fixed movement);

// ---- Offered, with no caller in the game ----

// Minus and plus the walking maximum_elevation.
void get_absolute_pitch_range(_fixed* minimum, _fixed* maximum);
// facing in 0 .. a full turn, elevation within a quarter turn either way
// (fatal otherwise); the elevation is held to maximum_elevation.
void set_player_facing_and_elevation(int16 player_index, _fixed facing, _fixed elevation);
// Two eye points half_camera_separation either side of the camera, with
// their polygons and facings.
void get_binocular_vision_origins(int16 player_index, world_coord3d* left, int16* left_polygon, angle* left_angle,
                                  world_coord3d* right, int16* right_polygon, angle* right_angle);

// ---- Stored form ----

// A stored table ('PXpx'): records back to back, big-endian.
extern const stored_layout physics_constants_layout;

// Why a stored table cannot be imported, or nullptr when it can: it must be
// whole records, at most get_number_of_physics_models() of them.  Nothing
// is read but its length.
const char* physics_constants_table_fault(const uint8* data, size_t length);

// Count stored models into the first entries of the table, or the first
// Count entries packed; Count is at most the table's size (fatal otherwise).
const uint8* unpack_physics_constants(const uint8* Stream, size_t Count);
uint8* pack_physics_constants(uint8* Stream, size_t Count);

#endif
