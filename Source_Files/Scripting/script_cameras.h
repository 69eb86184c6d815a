// The level script's cameras and camera paths: fixed cameras and paths built
// by instructions, and a camera gliding along a path, one step per drawn
// frame.
#ifndef CORVANE_SCRIPT_CAMERAS_H
#define CORVANE_SCRIPT_CAMERAS_H

#include "cstypes.h"

struct scripted_view;

// The most cameras (camera 0, the view at the set-up, included), paths, and
// points of one path a script may have.
const int16 MAXIMUM_SCRIPT_CAMERAS = 256;
const int16 MAXIMUM_SCRIPT_PATHS = 64;
const int16 MAXIMUM_PATH_POINTS = 256;

// Once per drawn frame, before the chase camera: true when a script camera
// shows the world; the view is then where it stands, and the weapons in
// hand are not shown.  False gives the view back to the player.
bool advance_script_camera(scripted_view& view);

// Whether a script camera showed on the last frame.
bool script_camera_active();
// The camera the script selected, 0 for the player's view.
int16 selected_script_camera();

#endif
