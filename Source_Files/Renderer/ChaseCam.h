// The chase camera: the viewed player seen from behind, on a damped spring,
// kept inside the map.  It moves in the world tick, so every machine and
// every film replay computes the same camera.
#ifndef CORVANE_CHASECAM_H
#define CORVANE_CHASECAM_H

#include "world.h"

// Whether the preferences let the chase camera be used at all.
bool chase_cam_allowed();
// The game permits it, it is allowed, and it is switched on.
bool chase_cam_on();
// When permitted and allowed: switches it and returns the new state;
// otherwise false and nothing changes.
bool chase_cam_set_on(bool on);
// When allowed and on, its next tick places it afresh without the spring;
// whether it did.
bool chase_cam_request_reset();
// At the start of a level: a reset, and on as the preferences say.
void chase_cam_start_level();
// When allowed and on, moves it to the other side of the player (the
// preference keeps the new side).
void chase_cam_swap_side();
// When allowed and on, where the camera is; false otherwise.
bool chase_cam_where(world_coord3d& position, int16& polygon_index, angle& yaw, angle& pitch);
// One world tick of the camera; nothing when it is not allowed or not on.
void chase_cam_tick();

// One coordinate of the spring: ideal, previous and second previous values,
// the result rounded half away from zero and kept in 16 bits.
int16 chase_cam_spring(float damping, float spring, int16 ideal, int16 previous, int16 second_previous);

#endif
