// Player physics: one tick of a player's movement from its action flags,
// applying it to the body, the impulses and floor moves others cause, the
// input side's absolute fields and the models' stored form.
//
// All of it is 32-bit integer arithmetic that wraps (the build has -fwrapv);
// a division written here truncates toward zero.  The only divisions by a
// value that comes from data go through divide_fixed, so that no physics
// model can make one trap.
#include "physics.h"

#include <cstring>

#include "csalerts.h"
#include "action_flags.h"
#include "map.h"
#include "map_geometry.h"
#include "media.h"
#include "monsters.h"
#include "objects.h"
#include "physics_models.h"
#include "player.h"
#include "solenari2.h"
#include "stored_record.h"
#include "world_services.h"

namespace {

// Also serves as a bit mask, FULL_TURN - 1, when physics_step wraps the direction. That works only
// while a full turn is a power of two.
const _fixed FULL_TURN = INTEGER_TO_FIXED(FULL_CIRCLE);

// A dead body lies this far (world units) below where it is tested and
// drawn, unless the chase camera shows it.
const world_distance DEAD_BODY_DROP = 512;
const _fixed DEAD_BODY_DROP_FIXED = WORLD_TO_FIXED(DEAD_BODY_DROP);

// Within these heights above the floor a body is on the ground for its action.
const _fixed GROUNDED_HEIGHT = 0x1000;
// physics_step has already lowered the floor by the drop when dz is measured, so the limit is
// raised by the same amount. A body still lying at the true floor then counts as grounded.
const _fixed DEAD_GROUNDED_HEIGHT = GROUNDED_HEIGHT + DEAD_BODY_DROP_FIXED;
// Within this distance of the floor a slow body comes to rest on it.
const _fixed REST_DISTANCE = 4096;

// Every key that keeps the view from recentring by itself.
const uint32 RECENTERING_BLOCKERS = _af_turn_left | _af_turn_right | _af_sidestep_modifier | _af_glance_left |
                                    _af_glance_right | _af_look_up | _af_look_down | _af_look_ahead |
                                    _af_look_modifier | _af_sidestep_left | _af_sidestep_right;
static_assert(RECENTERING_BLOCKERS == 0xC40E3E, "the keys that keep the view where it is");

// Drops the fraction before normalizing, so sums such as direction plus head_direction can be
// passed in unwrapped.
inline angle fixed_angle(_fixed f) { return NORMALIZE_ANGLE(FIXED_INTEGERAL_PART(f)); }

// a / b, with no trap: 0 for b = 0, and the wrapped quotient for the one
// quotient that does not fit.
inline int32 divide_fixed(int32 a, int32 b)
{
  if (b == 0)
    return 0;
  // INT32_MIN / -1 has no int32 result and can trap. Negating as unsigned gives 0x80000000 again,
  // which is INT32_MIN, the wrapped answer.
  if (b == -1)
    return int32(0u - uint32(a));
  return a / b;
}

// |a| < limit, without the wrap of |INT32_MIN|.
inline bool magnitude_below(int32 a, int32 limit) { return (a < 0 ? -int64(a) : int64(a)) < int64(limit); }

// INT32_MIN wraps to itself here and stays negative. Comparisons that must hold for that value go
// through magnitude_below, which widens first.
inline _fixed magnitude(int32 a) { return a < 0 ? -a : a; }

// Moves value towards zero by step, stopping at 0.
inline void decay_towards_zero(_fixed& value, _fixed step)
{
  // Expects a step that is not negative, since a negative one would push the value away from zero.
  // With value -5 and step 8 the sum is 3, past zero, so the result is 0.
  if (value < 0) {
    value += step;
    if (value > 0)
      value = 0;
  } else if (value > 0) {
    value -= step;
    if (value < 0)
      value = 0;
  }
}

// One speed under two opposite keys, each held alone: towards positive
// (up to positive_limit) or towards negative (down to -negative_limit),
// reversing with the deceleration added; neither (or both) lets it decay.
// With keys_need_range, a speed already outside its limits drops the keys.
void accelerate_speed(_fixed& speed, bool positive_key, bool negative_key, _fixed positive_limit,
                      _fixed negative_limit, _fixed acceleration, _fixed deceleration, bool keys_need_range = true)
{
  // A speed can be over its limit when the run key is released and the walking constants take
  // over. Dropping the keys sends it to the decay branch, so it slows step by step instead of
  // snapping down: with limit 100, speed 140 and deceleration 10 it becomes 130.
  if (keys_need_range && (speed < -negative_limit || speed > positive_limit))
    positive_key = negative_key = false;
  if (positive_key && !negative_key) {
    // Reversal brakes and accelerates in the same tick: from -10 with acceleration 5 and
    // deceleration 10 the speed becomes 5.
    speed += speed < 0 ? acceleration + deceleration : acceleration;
    if (speed > positive_limit)
      speed = positive_limit;
  } else if (negative_key && !positive_key) {
    speed -= speed <= 0 ? acceleration : acceleration + deceleration;
    if (speed < -negative_limit)
      speed = -negative_limit;
  } else {
    // Reached with no key, with both keys, or with keys dropped above. Opposite keys cancel out
    // rather than one of them winning.
    decay_towards_zero(speed, deceleration);
  }
}

// The result is signed so that callers can subtract the field's bias and get negative values.
inline int32 field_value(uint32 flags, int shift, uint32 mask) { return int32((flags >> shift) & mask); }

// physics_step, physics_action and instantiate_physics_variables must agree on this condition, or
// a dead body's height would be read against the wrong floor.
inline bool dead_body_dropped(const player_data* player) { return PLAYER_IS_DEAD(player) && !services().chase_cam_on(); }

player_data* player_record(int16 player_index) { return player_data_at(size_t(player_index)); }

// A dead body has no control over itself: it looks up while sliding
// backwards along its facing and down while sliding forwards.
uint32 dead_body_flags(const physics_constants* K, const physics_variables* V)
{
  // The returned flags replace the player's own, so without movement keys the body's own speeds
  // decay while it lies on the ground.
  const angle facing = fixed_angle(V->direction);
  const int32 c = cosine_table[facing], s = sine_table[facing];
  // The table values are scaled by TRIG_MAGNITUDE, so each product is divided by it. The sum is
  // the outside push plus the body's own forward speed; sideways speed is left out.
  const _fixed dx = V->external_velocity.x + c * V->velocity / TRIG_MAGNITUDE;
  const _fixed dy = V->external_velocity.y + s * V->velocity / TRIG_MAGNITUDE;
  // Projects the slide onto the facing. Facing along x, with a push of -500 and a forward speed of
  // 200, dx is -300 and so is the result, which makes the body look up.
  const _fixed along = (c * dx + s * dy) / TRIG_MAGNITUDE;
  // The dead zone holds on both sides: a slow slide either way counts as none.
  if (along == 0 || magnitude_below(along, K->maximum_forward_velocity / 16))
    return 0;
  return along < 0 ? _af_look_up : _af_look_down;
}

// Yaw, and the head's glance beside it.
void turn(const physics_constants* K, physics_variables* V, uint32 flags)
{
  // An absolute yaw sets the rate outright, with no acceleration or limit from the model. The
  // early return also leaves the head's glance as it was, neither growing nor springing back.
  if (flags & _af_absolute_yaw) {
    V->angular_velocity =
        INTEGER_TO_FIXED(field_value(flags, ABSOLUTE_YAW_SHIFT, ABSOLUTE_YAW_MASK) - ABSOLUTE_YAW_BIAS);
    return;
  }
  // Turning left is a negative rate.
  accelerate_speed(V->angular_velocity, (flags & _af_turn_right) != 0, (flags & _af_turn_left) != 0,
                   K->maximum_angular_velocity, K->maximum_angular_velocity, K->angular_acceleration,
                   K->angular_deceleration);

  // The glance turns the head and not the body: it is added to the facing in
  // instantiate_physics_variables, while movement follows direction alone.
  switch (flags & (_af_glance_left | _af_glance_right)) {
  case _af_glance_right:
    V->head_direction += K->fast_angular_velocity;
    if (V->head_direction > K->fast_angular_maximum)
      V->head_direction = K->fast_angular_maximum;
    break;
  case _af_glance_left:
    V->head_direction -= K->fast_angular_velocity;
    if (V->head_direction < -K->fast_angular_maximum)
      V->head_direction = -K->fast_angular_maximum;
    break;
  // With no glance key the head swings back at the speed it went out.
  case 0:
    decay_towards_zero(V->head_direction, K->fast_angular_velocity);
    break;
  // Both glance keys together hold the head where it is.
  default:
    break;
  }
}

// The pitch rate; returns the flags with the look keys recentring put in.
uint32 pitch(const physics_constants* K, physics_variables* V, const player_data* player, uint32 flags)
{
  // Returning here skips the recentring code, so a recentring already under way stays pending.
  // raise_view makes the same exception.
  if (flags & _af_absolute_pitch) {
    V->vertical_angular_velocity =
        INTEGER_TO_FIXED(field_value(flags, ABSOLUTE_PITCH_SHIFT, ABSOLUTE_PITCH_MASK) - ABSOLUTE_PITCH_BIAS);
    return flags;
  }
  // The flag latches: one tick of the look-ahead key is enough, and recentring goes on until
  // raise_view ends it.
  if (flags & _af_look_ahead)
    V->flags |= _recentering;
  if (V->flags & _recentering) {
    // While recentring, the player's look keys give way to the one that leads to the horizon. At
    // elevation 0 this picks looking down, which raise_view also accepts as having arrived.
    flags &= ~(_af_look_up | _af_look_down);
    flags |= V->elevation < 0 ? _af_look_up : _af_look_down;
  }
  // Running or backing away at full speed with the view left alone brings it
  // back to the horizon.
  if (!(player->flags & _player_no_auto_recenter) && !(flags & RECENTERING_BLOCKERS) &&
      (V->velocity == K->maximum_forward_velocity || V->velocity == -K->maximum_backward_velocity))
    decay_towards_zero(V->elevation, K->angular_recentering_velocity);

  // A dead body's view tilts at an eighth of the normal rate at most. The false passed below keeps
  // the keys working above the limit, so a rate of 500 left over from life is cut straight to a
  // limit of 100 if the slide tilts the view the same way.
  const _fixed limit = PLAYER_IS_DEAD(player) ? K->maximum_angular_velocity / 8 : K->maximum_angular_velocity;
  // Looking up is a positive rate.
  accelerate_speed(V->vertical_angular_velocity, (flags & _af_look_up) != 0, (flags & _af_look_down) != 0, limit,
                   limit, K->angular_acceleration, K->angular_deceleration, false);
  // raise_view needs the substituted look keys to tell from which side the horizon was crossed.
  return flags;
}

// Forward, sideways and vertical speed while the feet have a hold.
void walk(const physics_constants* K, physics_variables* V, uint32 flags, _fixed dz)
{
  if (flags & _af_absolute_position) {
    const int32 v = field_value(flags, ABSOLUTE_POSITION_SHIFT, ABSOLUTE_POSITION_MASK) - ABSOLUTE_POSITION_BIAS;
    // The field is a signed count of 64ths of the top speed, with a separate top speed for backing
    // away. A value of 32 gives half speed. The shift rounds downwards, so with a maximum of 100 a
    // value of 1 gives 1 and -1 gives -2.
    V->velocity = ((v < 0 ? K->maximum_backward_velocity : K->maximum_forward_velocity) * v) >> 6;
  } else {
    accelerate_speed(V->velocity, (flags & _af_move_forward) != 0, (flags & _af_move_backward) != 0,
                     K->maximum_forward_velocity, K->maximum_backward_velocity, K->acceleration, K->deceleration);
  }
  // Sidestepping is driven by keys even when the forward speed came from the absolute field.
  accelerate_speed(V->perpendicular_velocity, (flags & _af_sidestep_right) != 0, (flags & _af_sidestep_left) != 0,
                   K->maximum_perpendicular_velocity, K->maximum_perpendicular_velocity, K->acceleration,
                   K->deceleration);

  // Sunk into the floor (a step up, or a floor that rose): climb out.
  if (dz < 0) {
    // Adds up tick by tick, so the climb gathers speed. settle_vertical cuts that speed to a
    // quarter once the body is out of the floor.
    V->external_velocity.z += K->climbing_acceleration;
    if (V->external_velocity.z > K->terminal_velocity)
      V->external_velocity.z = K->terminal_velocity;
  }
}

void fall(const physics_constants* K, physics_variables* V)
{
  _fixed gravity = K->gravitational_acceleration;
  _fixed terminal = K->terminal_velocity;
  if (static_world->environment_flags & _environment_low_gravity)
    gravity >>= 1;
  // Low gravity and liquid combine: a gravity of 80 becomes 40 with one and 20 with both. Liquid
  // alone halves the terminal speed.
  if (V->flags & _feet_below_media) {
    gravity >>= 1;
    terminal >>= 1;
  }
  V->external_velocity.z -= gravity;
  // The limit also acts on speed gained earlier: a body falling at 900 that enters liquid with a
  // terminal speed of 1000 is cut to 500 at once.
  if (V->external_velocity.z < -terminal)
    V->external_velocity.z = -terminal;
}

// The elevation after this tick's pitch rate; recentring ends where it
// crosses the horizon.
void raise_view(const physics_constants* K, physics_variables* V, uint32 flags)
{
  // The limits come before the recentring test, so that test sees the elevation the view will
  // really have.
  V->elevation += V->vertical_angular_velocity;
  if (V->elevation > K->maximum_elevation)
    V->elevation = K->maximum_elevation;
  if (V->elevation < -K->maximum_elevation)
    V->elevation = -K->maximum_elevation;
  if ((V->flags & _recentering) && !(flags & _af_absolute_pitch)) {
    const bool up = (flags & _af_look_up) != 0, down = (flags & _af_look_down) != 0;
    // Arrival means the view is now on the side its look key was heading for. From 30 with a rate
    // of -50 it reaches -20 while looking down, so it is set to exactly 0 and the rate is stopped,
    // or the view would drift on past the horizon.
    if ((V->elevation > 0 && up) || (V->elevation <= 0 && down) || (V->elevation == 0 && up)) {
      V->flags &= ~_recentering;
      V->elevation = 0;
      V->vertical_angular_velocity = 0;
    }
  }
}

// Leaving the floor, hitting the ceiling, landing and coming to rest.  The
// position is still the one before this tick's move.
void settle_vertical(const physics_constants* K, physics_variables* V)
{
  // A reference, so each change below goes straight into the velocity that physics_step adds to
  // the position afterwards.
  _fixed& u = V->external_velocity.z;
  bool landing_test = true;
  if (u > 0) {
    bool goes_on = true;
    // old_flags holds the state from the tick before. Below the floor then and not now means the
    // body has just climbed out.
    if ((V->old_flags & _below_ground) && !(V->flags & _below_ground)) {
      // Climbing out of the floor does not throw the body into the air.
      u >>= 2;
      // A speed of 3 shifts down to 0; there is then no rise left to test against the ceiling.
      goes_on = u >= 1;
    }
    if (goes_on) {
      // Rising with room overhead rules out a landing.
      if (V->position.z + V->actor_height < V->ceiling_height) {
        landing_test = false;
      } else {
        // Bounces off the ceiling at half speed and moves the body down until it fits. The landing
        // test still follows, so a body standing on the floor under a ceiling that touches it goes
        // from 400 to -200 and then to 100.
        u = -(u / 2);
        V->position.z = V->ceiling_height - V->actor_height;
      }
    }
  }
  // A fall that has reached the floor bounces back at half speed, -300 becoming 150. A body
  // already sunk in the tick before is exempt, so its speed is not flipped again while it climbs
  // out.
  if (landing_test && u < 0 && !(V->old_flags & _below_ground) && !(V->flags & _above_ground))
    u = -(u / 2);

  // Ends the bouncing: both the speed and the distance must be strictly below their limits.
  // Clearing both flags marks the body as exactly on the floor, so the next tick sees neither a
  // landing nor a climb.
  if (magnitude_below(u, K->climbing_acceleration) &&
      magnitude_below(V->floor_height - V->position.z, REST_DISTANCE)) {
    V->flags &= ~(_below_ground | _above_ground);
    u = 0;
    V->position.z = V->floor_height;
  }
}

void decay_external_velocity(const physics_constants* K, physics_variables* V, _fixed dz)
{
  // Off the ground an outside push fades at a quarter of the rate, so a body thrown into the air
  // carries further.
  const _fixed deceleration = dz > 0 ? K->external_deceleration >> 2 : K->external_deceleration;
  // Squares of 16-bit values fit in int32, and the sum of two of them fits in uint32.
  const int32 x = int16(V->external_velocity.x), y = int16(V->external_velocity.y);
  const int32 m = integer_sqrt(uint32(x * x) + uint32(y * y));
  // Stops the push outright once a tick's deceleration covers what is left; otherwise it would
  // reverse. The test for m being 0 also guards the divisions below.
  if (m == 0 || int64(m) <= (deceleration < 0 ? -int64(deceleration) : int64(deceleration))) {
    V->external_velocity.x = 0;
    V->external_velocity.y = 0;
  } else {
    // Both parts shrink in proportion, which keeps the direction. For 300 and 400 the length is
    // 500, so a deceleration of 50 takes off 30 and 40 and leaves 270 and 360, a length of 450.
    V->external_velocity.x -= V->external_velocity.x * deceleration / m;
    V->external_velocity.y -= V->external_velocity.y * deceleration / m;
  }
  decay_towards_zero(V->external_angular_velocity, K->external_angular_deceleration);
}

// The rise and fall of the camera with each step.
void advance_step(const physics_constants* K, physics_variables* V, _fixed dz)
{
  // Cleared at the start of each call, so the flag stands for a single tick per step.
  V->flags &= ~_step_completed;
  _fixed amplitude = magnitude(V->velocity) > magnitude(V->perpendicular_velocity) ? magnitude(V->velocity)
                                                                                    : magnitude(V->perpendicular_velocity);
  // Shifting before dividing makes the quotient a fixed-point share of the top speed: half speed
  // gives one half. The top speed is that of the current gait, so a full walk and a full run both
  // give one.
  amplitude = INTEGER_TO_FIXED(amplitude);
  if (K->maximum_forward_velocity != 0)
    amplitude = divide_fixed(amplitude, K->maximum_forward_velocity);
  V->step_amplitude = amplitude;

  // Off the ground the phase stands still, so the stride resumes where it left off on landing.
  if (dz < 0)
    return;
  if (V->velocity != 0 || V->perpendicular_velocity != 0) {
    V->step_phase += K->step_delta;
    // The phase runs from 0 to 0xFFFF and keeps its remainder when it wraps: 0xF000 plus 0x1800 is
    // 0x10800, which becomes 0x800 and completes a step.
    if (V->step_phase > 0xFFFF) {
      V->step_phase -= 0x10000;
      V->flags |= _step_completed;
    }
  } else if (V->step_phase != 0) {
    // At rest the phase runs to the nearer end of the cycle, back to 0 from the first half or
    // onwards from the second. No step is reported for this.
    if (V->step_phase <= 0x8000) {
      V->step_phase -= K->step_delta;
      if (V->step_phase < 0)
        V->step_phase = 0;
    } else {
      V->step_phase += K->step_delta;
      if (V->step_phase > 0xFFFF)
        V->step_phase = 0;
    }
  }
}

int16 physics_action(const player_data* player, const physics_variables* V, uint32 flags, _fixed dz)
{
  // Height is tested first, so a body in the air is airborne whatever its speeds. dz is the height
  // from the start of the tick, before the move.
  if (dz >= (dead_body_dropped(player) ? DEAD_GROUNDED_HEIGHT : GROUNDED_HEIGHT))
    return _player_airborne;
  // Turning on the spot has an angular velocity and so counts as walking or running, not as
  // standing.
  if (V->angular_velocity == 0 && V->velocity == 0 && V->perpendicular_velocity == 0) {
    const bool pushed =
        V->external_velocity.x != 0 || V->external_velocity.y != 0 || V->external_velocity.z != 0;
    return pushed ? _player_sliding : _player_stationary;
  }
  return (flags & _af_run_swim) ? _player_running : _player_walking;
}

// One tick of the model on the variables.
void physics_step(const physics_constants* K, physics_variables* V, player_data* player, uint32 flags)
{
  if (PLAYER_IS_DEAD(player)) {
    // From here on the player's keys have no effect on the step; the slide alone decides where a
    // dead body looks.
    flags = dead_body_flags(K, V);
    if (!services().chase_cam_on())
      V->floor_height -= DEAD_BODY_DROP_FIXED;
  }
  // Measured once, before anything moves, and used for the whole tick so that walking, falling,
  // decay and the final action agree about the ground.
  const _fixed dz = V->position.z - V->floor_height;

  // The modifiers turn turning into sidestepping and moving into looking.
  if ((flags & (_af_turn_left | _af_turn_right)) && (flags & _af_sidestep_modifier) &&
      !(flags & _af_absolute_yaw)) {
    if (flags & _af_turn_left)
      flags |= _af_sidestep_left;
    if (flags & _af_turn_right)
      flags |= _af_sidestep_right;
    // With the turn keys gone, turn() lets any remaining angular velocity decay while the body
    // sidesteps.
    flags &= ~(_af_turn_left | _af_turn_right);
  }
  if ((flags & (_af_move_forward | _af_move_backward)) && (flags & _af_look_modifier) &&
      !(flags & _af_absolute_position)) {
    if (flags & _af_move_forward)
      flags |= _af_look_up;
    if (flags & _af_move_backward)
      flags |= _af_look_down;
    // The absolute pitch is dropped too, since pitch() would otherwise obey that field and ignore
    // the look keys just set.
    flags &= ~(_af_move_forward | _af_move_backward | _af_absolute_pitch);
  }

  turn(K, V, flags);
  flags = pitch(K, V, player, flags);

  // On the ground the body walks, in the air it falls, and with its head under liquid off the
  // floor it does both. In plain air walk() is skipped, so forward and sideways speeds are carried
  // through a jump unchanged.
  const bool walking = dz <= 0 || (V->flags & _head_below_media);
  if (walking)
    walk(K, V, flags, dz);
  if (!walking || dz > 0)
    fall(K, V);
  // The limit is tested before adding, so the speed can end up to one acceleration above it: with
  // an acceleration of 5, a speed of 49 still becomes 54, and 50 gets no more.
  if ((flags & _af_swim_upward) && (V->flags & _head_below_media) &&
      V->external_velocity.z < 10 * K->climbing_acceleration)
    V->external_velocity.z += K->climbing_acceleration;

  raise_view(K, V, flags);

  V->last_direction = V->direction;
  // Kept within one turn: the same as adding or taking away a full turn.
  V->direction = (V->direction + V->angular_velocity) & (FULL_TURN - 1);

  // Must be copied before the ground flags are recomputed, because settle_vertical compares the
  // two to spot landings and climbs.
  V->old_flags = V->flags;
  V->flags &= ~(_below_ground | _above_ground);
  if (V->position.z < V->floor_height)
    V->flags |= _below_ground;
  if (V->position.z > V->floor_height)
    V->flags |= _above_ground;

  settle_vertical(K, V);

  // The move uses the outside push as it was before this tick's decay.
  const _fixed pushed_x = V->external_velocity.x, pushed_y = V->external_velocity.y;
  decay_external_velocity(K, V, dz);

  // Taken after settling but before the move, so player_forward_velocity_scale can measure the
  // distance really covered.
  V->last_position = V->position;
  V->position.z += V->external_velocity.z;
  const angle facing = fixed_angle(V->direction);
  const int32 c = cosine_table[facing], s = sine_table[facing];
  // Uses the direction after this tick's turn. Facing along x, a forward speed of 100 moves x by
  // 100 and a sideways speed of 40 moves y by 40. Walls are ignored until
  // instantiate_physics_variables runs.
  V->position.y += (s * V->velocity + c * V->perpendicular_velocity) / TRIG_MAGNITUDE + pushed_y;
  V->position.x += (c * V->velocity - s * V->perpendicular_velocity) / TRIG_MAGNITUDE + pushed_x;

  advance_step(K, V, dz);
  V->action = physics_action(player, V, flags, dz);
}

} // namespace

// ---- The models ----

int16 get_number_of_physics_models() { return NUMBER_OF_PHYSICS_MODELS; }

// Must accept the same numbers as the switch in get_player_physics_constants, which asserts on
// others.
bool physics_model_is_valid(int16 model) { return model == 0 || model == 1; }

// Both valid models use the same pair of constants, and the run key picks between them. Passing 0
// as flags asks for the walking set, as callers outside the tick do.
const physics_constants* get_player_physics_constants(int16 model, uint32 action_flags)
{
  switch (model) {
  case 0:
  case 1:
    return &physics_models[(action_flags & _af_run_swim) ? _model_game_running : _model_game_walking];
  default:
    assertion_failure(CS_FILE, __LINE__, "Assertion failed: false");
  }
}

// ---- One tick ----

void update_player_physics(int16 player_index, uint32 action_flags, bool predictive)
{
  player_data* player = player_record(player_index);
  const physics_constants* constants = get_player_physics_constants(static_world->physics_model, action_flags);
  // The step changes the variables with no regard to walls; the call after it holds the result to
  // the map and writes corrections back, so the order matters.
  physics_step(constants, &player->variables, player, action_flags);
  // A predictive tick still moves the body and its variables, but leaves out polygon entry,
  // bumping monsters and telling them their target moved.
  instantiate_physics_variables(constants, &player->variables, player_index, false, !predictive);
}

// Carries the variables over to the map object, player and monster, and brings back what the map
// imposes: a corrected position, floor and ceiling heights, and the liquid flags. The next
// physics_step works from those. With real false, the events that affect others are held back.
void instantiate_physics_variables(const physics_constants* constants, physics_variables* variables,
                                   int16 player_index, bool reset, bool real)
{
  player_data* player = player_record(player_index);
  const int16 monster_index = player->monster_index;
  monster_data* monster = get_monster_data(monster_index);
  const int16 object_index = monster->object_index;
  object_data* legs = get_object_data(object_index);
  const bool dropped = dead_body_dropped(player);

  world_coord3d location = {FIXED_TO_WORLD(variables->position.x), FIXED_TO_WORLD(variables->position.y),
                            FIXED_TO_WORLD(variables->position.z)};
  // Wall and object tests run at the body's undropped height; the drop is put back before the
  // object is moved.
  if (dropped)
    location.z = world_distance(location.z + DEAD_BODY_DROP);

  // The polygon reached last tick is entered now: this tick's wall test
  // below finds the next one.
  if (reset) {
    // With no last polygon, the first real tick that follows reports entry into the one the body
    // starts in.
    player->last_supporting_polygon_index = NONE;
  } else {
    if (real && player->last_supporting_polygon_index != player->supporting_polygon_index)
      handle_polygon_entry(player->last_supporting_polygon_index, player->supporting_polygon_index, player_index);
    player->last_supporting_polygon_index = player->supporting_polygon_index;
  }

  world_distance floor_height = 0, ceiling_height = 0;
  int16 supporting_polygon = NONE;
  bool clipped = clip_movement_against_walls(legs->polygon, legs->location, location, MAXIMUM_PLAYER_STEP,
                                             FIXED_TO_WORLD(variables->actor_height), floor_height, ceiling_height,
                                             supporting_polygon);
  player->supporting_polygon_index = supporting_polygon;

  // The lowest possible height, so that with no object underfoot the map's floor wins the
  // comparison further down.
  world_distance object_floor = INT16_MIN;
  const int16 obstacle_index = find_monster_above(monster_index, location, object_floor);
  if (obstacle_index != NONE) {
    const object_data* obstacle = get_object_data(obstacle_index);
    switch (GET_OBJECT_OWNER(obstacle)) {
    case _object_is_monster:
      // For a monster's object, permutation holds the monster's index.
      if (real)
        monster_bumped(monster_index, obstacle->permutation);
      break;
    case _object_is_scenery:
      break;
    default:
      vassert(false);
    }
    // An obstacle cancels the sideways part of the move and keeps the height. Marking the move as
    // clipped makes the variables follow.
    location.x = legs->location.x;
    location.y = legs->location.y;
    clipped = true;
  }

  if (dropped)
    location.z = world_distance(location.z - DEAD_BODY_DROP);
  // Must be read before translate_object, which can change the object's polygon.
  const int16 old_polygon = legs->polygon;
  const world_coord3d intended = location;
  translate_object(object_index, location, NONE);
  if (real && legs->polygon != old_polygon)
    monster_target_moved(monster_index, old_polygon);
  // A walk that left the map put the body at its polygon's centre.
  if (location.x != intended.x || location.y != intended.y)
    clipped = true;
  // Fixed-point positions are finer than world units. Writing back only a corrected position keeps
  // the fraction, so slow movement adds up over ticks instead of being rounded away.
  if (clipped) {
    variables->position.x = WORLD_TO_FIXED(location.x);
    variables->position.y = WORLD_TO_FIXED(location.y);
    variables->position.z = WORLD_TO_FIXED(location.z);
  }

  const world_distance floor = object_floor > floor_height ? object_floor : floor_height;
  // The step phase picks a place in the sine table, 0x8000 giving entry 128, and the model's
  // amplitude scales it. The product with step_amplitude, the share of top speed, makes a slow
  // walk sway less.
  const _fixed sway =
      services().chase_cam_on()
          ? 0
          : (variables->step_amplitude *
             (sine_table[NORMALIZE_ANGLE(variables->step_phase >> 8)] * constants->step_amplitude / TRIG_MAGNITUDE)) >>
                FIXED_FRACTIONAL_BITS;
  // Copied before the height is held to the floor, so a dead player's view sinks with the dropped
  // body while the body's own location stays on the floor.
  player->camera_location = location;
  if (PLAYER_IS_DEAD(player) && location.z < floor)
    location.z = floor;
  player->location = location;
  legs->location.z = location.z;
  // camera_height is measured down from the top of the body: an actor 800 high with a camera
  // height of 200 sees from 600 above its feet, plus the sway.
  player->camera_location.z = world_distance(
      player->camera_location.z + FIXED_TO_WORLD(sway + variables->actor_height - constants->camera_height));

  player->camera_polygon_index = legs->polygon;
  // The legs point where the body moves; the player's facing and the object riding on the legs add
  // the head's glance.
  legs->facing = fixed_angle(variables->direction);
  player->facing = fixed_angle(variables->direction + variables->head_direction);
  if (legs->parasitic_object != NONE)
    get_object_data(legs->parasitic_object)->facing = player->facing;
  player->elevation = fixed_angle(variables->elevation);

  // Overwritten on every call, so the lowering that physics_step does for a dead body does not
  // build up from tick to tick.
  variables->floor_height = WORLD_TO_FIXED(floor);
  variables->ceiling_height = WORLD_TO_FIXED(ceiling_height);

  const polygon_data* polygon = polygon_data_at(legs->polygon);
  const media_data* media = media_data_at(size_t(polygon->media_index));
  // Without liquid the height is the lowest value there is, and since nothing is less than it both
  // flags stay clear.
  const world_distance media_height = media ? media->height : world_distance(INT16_MIN);
  variables->flags &= ~(_feet_below_media | _head_below_media);
  // Feet are judged by the body's location and head by the camera. The next tick reads these flags
  // for buoyancy, swimming and whether walk() runs in liquid.
  if (player->location.z < media_height)
    variables->flags |= _feet_below_media;
  if (player->camera_location.z < media_height)
    variables->flags |= _head_below_media;

  monster->sound_location = player->camera_location;
  monster->sound_polygon_index = player->camera_polygon_index;
}

void initialize_player_physics_variables(int16 player_index)
{
  player_data* player = player_record(player_index);
  const object_data* body = get_object_data(player->object_index);
  physics_variables* V = &player->variables;
  const physics_constants* walking = get_player_physics_constants(static_world->physics_model, 0);

  // Fills the record with a nonzero pattern before the fields are set one by one. The floor and
  // ceiling heights are not set here; they come from the call at the end.
  memset(V, 0x80, sizeof(*V));
  V->position.x = WORLD_TO_FIXED(body->location.x);
  V->position.y = WORLD_TO_FIXED(body->location.y);
  V->position.z = WORLD_TO_FIXED(body->location.z);
  V->last_position = V->position;
  V->head_direction = 0;
  V->elevation = 0;
  V->spare_0 = 0;
  V->angular_velocity = 0;
  V->vertical_angular_velocity = 0;
  V->external_angular_velocity = 0;
  V->velocity = 0;
  V->perpendicular_velocity = 0;
  V->external_velocity.x = V->external_velocity.y = V->external_velocity.z = 0;
  V->step_phase = 0;
  V->step_amplitude = 0;
  V->action = _player_stationary;
  V->flags = 0;
  V->old_flags = 0;
  V->direction = V->last_direction = V->spare_1 = INTEGER_TO_FIXED(body->facing);
  // Has to be set before the call below, which uses it for the wall test and the camera height.
  V->actor_height = walking->height;
  instantiate_physics_variables(walking, V, player_index, true, true);
}

void accelerate_player(int16 monster_index, world_distance vertical_velocity, angle direction,
                       world_distance velocity)
{
  physics_variables* V = &player_record(player_of_monster(monster_index))->variables;
  const physics_constants* walking = get_player_physics_constants(static_world->physics_model, 0);
  V->external_velocity.z += WORLD_TO_FIXED(vertical_velocity);
  // Only the vertical part is limited here, in both directions. The horizontal push accumulates
  // over several calls and fades through decay_external_velocity.
  if (V->external_velocity.z > walking->terminal_velocity)
    V->external_velocity.z = walking->terminal_velocity;
  if (V->external_velocity.z < -walking->terminal_velocity)
    V->external_velocity.z = -walking->terminal_velocity;
  // The tables are indexed directly, so the angle must be brought into range first.
  direction = NORMALIZE_ANGLE(direction);
  V->external_velocity.x += int32(cosine_table[direction]) * velocity / 16;
  V->external_velocity.y += int32(sine_table[direction]) * velocity / 16;
}

void adjust_player_for_polygon_height_change(int16 monster_index, int16 polygon_index,
                                             world_distance new_floor_height)
{
  player_data* player = player_record(player_of_monster(monster_index));
  physics_variables* V = &player->variables;
  if (polygon_index != player->supporting_polygon_index)
    return;
  // A body above the floor is not carried along. The comparison uses the height still stored in
  // the polygon: for a floor going from 100 to 50, a body at 100 follows it down, but would be
  // left behind if the polygon had been changed first.
  if (FIXED_TO_WORLD(V->position.z) > polygon_data_at(polygon_index)->floor_height)
    return;
  // Moving both together keeps dz at 0, so the next tick sees neither a fall nor a climb.
  V->position.z = V->floor_height = WORLD_TO_FIXED(new_floor_height);
  if (PLAYER_IS_DEAD(player))
    V->external_velocity.z = 0;
}

_fixed player_forward_velocity_scale(int16 player_index)
{
  const physics_variables* V = &player_record(player_index)->variables;
  const physics_constants* running = &physics_models[_model_game_running];
  // Uses the distance really travelled, not the velocity, so a player held up by a wall scores
  // low.
  const _fixed dx = V->position.x - V->last_position.x, dy = V->position.y - V->last_position.y;
  const angle facing = fixed_angle(V->direction);
  const _fixed along = (dx * cosine_table[facing] + dy * sine_table[facing]) / TRIG_MAGNITUDE;
  // Always measured against the running top speed, even for a walker. Half that speed forwards
  // gives one half, moving backwards gives a negative scale, and a top speed of 0 gives 0.
  return divide_fixed(INTEGER_TO_FIXED(along), running->maximum_forward_velocity);
}

// ---- The input side ----

namespace {

// bits = v held to 0..mask, at shift, with the field's flag set.
uint32 put_field(uint32 flags, int32 v, int shift, uint32 mask, uint32 flag)
{
  // Held to the range first, since extra bits would spill into neighbouring flags: with a mask of
  // 127, 200 becomes 127 and -3 becomes 0. Old bits of the field are cleared before the new ones
  // go in.
  if (v < 0)
    v = 0;
  if (v > int32(mask))
    v = int32(mask);
  return (flags & ~(mask << shift)) | (uint32(v) << shift) | flag;
}

} // namespace

uint32 encode_absolute_motion(uint32 action_flags, _fixed yaw, _fixed pitch, _fixed movement)
{
  const physics_variables* V = local_player ? &local_player->variables : nullptr;
  // A rate left over from the last tick has to be stopped. With yaw 0 and the body still turning,
  // the field is sent holding just the bias, which turn() reads as a rate of 0. Without a local
  // player both rates count as 0.
  const _fixed turning = V ? V->angular_velocity : 0;
  const _fixed looking = V ? V->vertical_angular_velocity : 0;

  // A small positive move still counts as one unit, as a small negative one does.
  if ((yaw != 0 || turning != 0) &&
      !(action_flags & (_af_turn_left | _af_turn_right | _af_glance_left | _af_glance_right))) {
    // One unit is 512: 1200 gives 2, 300 gives 1 and -300 gives -1, because the shift rounds
    // downwards. Turn or glance keys take precedence and suppress the field.
    const int32 v = (yaw >= 1 && yaw <= 511 ? 1 : (yaw >> 9)) + ABSOLUTE_YAW_BIAS;
    action_flags = put_field(action_flags, v, ABSOLUTE_YAW_SHIFT, ABSOLUTE_YAW_MASK, _af_absolute_yaw);
  }
  if ((pitch != 0 || looking != 0) && !(action_flags & (_af_look_up | _af_look_down | _af_look_ahead))) {
    // Works as for yaw, in units of 2048: 3000 gives 1.
    const int32 v = (pitch >= 1 && pitch <= 2047 ? 1 : (pitch >> 11)) + ABSOLUTE_PITCH_BIAS;
    action_flags = put_field(action_flags, v, ABSOLUTE_PITCH_SHIFT, ABSOLUTE_PITCH_MASK, _af_absolute_pitch);
  }
  if (movement != 0 && !(action_flags & (_af_move_forward | _af_move_backward))) {
    // 16384 gives 32 units, which walk() turns into half the top speed. With no movement the field
    // is left out, and the speed decays in the normal way.
    const int32 v = (movement >> 9) + ABSOLUTE_POSITION_BIAS;
    action_flags =
        put_field(action_flags, v, ABSOLUTE_POSITION_SHIFT, ABSOLUTE_POSITION_MASK, _af_absolute_position);
  }
  return action_flags;
}

// ---- Offered, with no caller in the game ----

void get_absolute_pitch_range(_fixed* minimum, _fixed* maximum)
{
  const physics_constants* walking = get_player_physics_constants(static_world->physics_model, 0);
  *minimum = -walking->maximum_elevation;
  *maximum = walking->maximum_elevation;
}

void set_player_facing_and_elevation(int16 player_index, _fixed facing, _fixed elevation)
{
  vassert_msg(elevation >= -INTEGER_TO_FIXED(QUARTER_CIRCLE) && elevation <= INTEGER_TO_FIXED(QUARTER_CIRCLE),
              "Assertion failed: elevation>=-INTEGER_TO_FIXED(QUARTER_CIRCLE)&&elevation<=INTEGER_TO_FIXED(QUARTER_CIRCLE)");
  // Facing must already lie within one turn; it is checked, not wrapped.
  vassert_msg(facing >= 0 && facing < INTEGER_TO_FIXED(FULL_CIRCLE),
              "Assertion failed: facing>=0&&facing<INTEGER_TO_FIXED(FULL_CIRCLE)");
  physics_variables* V = &player_record(player_index)->variables;
  const physics_constants* walking = get_player_physics_constants(static_world->physics_model, 0);
  // The assertion allows a quarter turn either way, but the model may allow less, so the elevation
  // is then quietly held to its limit.
  if (elevation > walking->maximum_elevation)
    elevation = walking->maximum_elevation;
  if (elevation < -walking->maximum_elevation)
    elevation = -walking->maximum_elevation;
  V->direction = facing;
  V->elevation = elevation;
  // Stops the pitch rate, which would otherwise carry the view off the new elevation on the next
  // tick.
  V->vertical_angular_velocity = 0;
  // Not a real move, so no events are raised, but the camera, facing and object are brought up to
  // date at once.
  instantiate_physics_variables(walking, V, player_index, false, false);
}

void get_binocular_vision_origins(int16 player_index, world_coord3d* left, int16* left_polygon, angle* left_angle,
                                  world_coord3d* right, int16* right_polygon, angle* right_angle)
{
  const player_data* player = player_record(player_index);
  const physics_constants* walking = get_player_physics_constants(static_world->physics_model, 0);
  const world_distance separation = FIXED_TO_WORLD(walking->half_camera_separation);
  const world_point2d camera = {player->camera_location.x, player->camera_location.y};

  world_point2d eye = camera;
  // Left is a quarter turn in the negative direction, matching turn(). The eye may lie across a
  // polygon's edge, so its polygon is searched for from the camera's own. Each eye is then angled
  // one unit inwards.
  move_point2d(eye, separation, NORMALIZE_ANGLE(player->facing - QUARTER_CIRCLE));
  *left = {eye.x, eye.y, player->camera_location.z};
  *left_polygon = find_destination_polygon(camera, eye, player->camera_polygon_index);
  *left_angle = NORMALIZE_ANGLE(player->facing + 1);

  // move_point2d shifted the point in place, so it starts again from the camera for the other
  // side.
  eye = camera;
  move_point2d(eye, separation, NORMALIZE_ANGLE(player->facing + QUARTER_CIRCLE));
  *right = {eye.x, eye.y, player->camera_location.z};
  *right_polygon = find_destination_polygon(camera, eye, player->camera_polygon_index);
  *right_angle = NORMALIZE_ANGLE(player->facing - 1);
}

// ---- Stored form ----

namespace {

// The order here is the order of the fields in a stored record, so moving an entry changes the
// format. The spare fields are listed as well, which keeps their place and carries their values
// through loading and saving.
constexpr stored_field physics_constants_fields[] = {
    STORED_INTEGER(physics_constants, maximum_forward_velocity),
    STORED_INTEGER(physics_constants, maximum_backward_velocity),
    STORED_INTEGER(physics_constants, maximum_perpendicular_velocity),
    STORED_INTEGER(physics_constants, acceleration),
    STORED_INTEGER(physics_constants, deceleration),
    STORED_INTEGER(physics_constants, spare_0),
    STORED_INTEGER(physics_constants, gravitational_acceleration),
    STORED_INTEGER(physics_constants, climbing_acceleration),
    STORED_INTEGER(physics_constants, terminal_velocity),
    STORED_INTEGER(physics_constants, external_deceleration),
    STORED_INTEGER(physics_constants, angular_acceleration),
    STORED_INTEGER(physics_constants, angular_deceleration),
    STORED_INTEGER(physics_constants, maximum_angular_velocity),
    STORED_INTEGER(physics_constants, angular_recentering_velocity),
    STORED_INTEGER(physics_constants, fast_angular_velocity),
    STORED_INTEGER(physics_constants, fast_angular_maximum),
    STORED_INTEGER(physics_constants, maximum_elevation),
    STORED_INTEGER(physics_constants, external_angular_deceleration),
    STORED_INTEGER(physics_constants, step_delta),
    STORED_INTEGER(physics_constants, step_amplitude),
    STORED_INTEGER(physics_constants, spare_1),
    STORED_INTEGER(physics_constants, height),
    STORED_INTEGER(physics_constants, spare_2),
    STORED_INTEGER(physics_constants, camera_height),
    STORED_INTEGER(physics_constants, spare_3),
    STORED_INTEGER(physics_constants, half_camera_separation),
};

} // namespace

STORED_LAYOUT(physics_constants);

// Returns null when the table can be used, or else the reason it cannot. Callers can test data
// this way first, as unpack_physics_constants asserts on too many records instead of reporting
// them.
const char* physics_constants_table_fault(const uint8* data, size_t length)
{
  // An empty table is acceptable even without a data pointer, which is why this comes before the
  // null test.
  if (length == 0)
    return nullptr;
  if (!data)
    return "the physics models' table has no data";
  if (length % SIZEOF_physics_constants != 0)
    return "the physics models' table is not a whole number of records";
  // Compares whole records, which the remainder test above has established. Fewer records than
  // models is allowed.
  if (length / SIZEOF_physics_constants > size_t(get_number_of_physics_models()))
    return "the physics models' table holds more records than there are models";
  return nullptr;
}

const uint8* unpack_physics_constants(const uint8* Stream, size_t Count)
{
  vassert(Count <= size_t(NUMBER_OF_PHYSICS_MODELS));
  // Records go straight into the array that get_player_physics_constants points into, so new
  // values take effect from the next tick.
  const uint8* S = unpack_records(physics_constants_layout, Stream, physics_models, Count);
  STORED_LENGTH_CHECK(vassert, physics_constants);
  return S;
}

uint8* pack_physics_constants(uint8* Stream, size_t Count)
{
  vassert(Count <= size_t(NUMBER_OF_PHYSICS_MODELS));
  // The caller's buffer must have room for Count whole records; nothing here knows its size.
  uint8* S = pack_records(physics_constants_layout, Stream, physics_models, Count);
  STORED_LENGTH_CHECK(vassert, physics_constants);
  return S;
}
