// The chase camera: a view from behind and above the viewed player.
#ifndef CORVANE_CHASECAM_H
#define CORVANE_CHASECAM_H

// Whether the chase camera may exist at all (a preference).
bool chase_cam_allowed();
// Whether the chase camera is active.
bool chase_cam_on();
// When the chase camera is on, its next tick places it afresh.
void chase_cam_request_reset();
// One world tick of the camera.
void chase_cam_tick();
// At the start of a game: a reset asked for, and the camera active as the
// preferences say.
void chase_cam_start_level();

// Declared ahead of its module.
void chase_cam_switch_sides();
void chase_cam_set_active(bool on);

#endif
