// The chase camera: a view from behind and above the viewed player.
#ifndef CORVANE_CHASECAM_H
#define CORVANE_CHASECAM_H

// Whether the chase camera is active.
bool chase_cam_on();
// One world tick of the camera.
void chase_cam_tick();

#endif
